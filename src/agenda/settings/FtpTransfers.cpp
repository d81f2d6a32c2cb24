/*
 * Runs FTP transfers one after another from a queue and reports on them through log lines and a
 * status text. A request is wrapped in a Job of three functions: open fills in the account, start
 * hands the work to Inet1, and done runs once the transfer has ended. Control goes from enqueue to
 * startSoon and startNext, then from Inet1's finished signal to transferEnded, which runs done and
 * plans the next start. The flags running_ and following_ keep two jobs from overlapping. The
 * connection test is two such jobs: an upload whose follow-up queues the download.
 */
#include "agenda/settings/FtpTransfers.h"

#include "agenda/engine/EvAgenda.h"
#include "agenda/engine/PasswordStore.h"
#include "agenda/engine/Windows1252.h"
#include "agenda/settings/FtpMirror.h"
#include "platform/Clock.h"
#include "platform/DataRoot.h"
#include "platform/Dialogs.h"
#include "platform/RegularFile.h"
#include "platform/SafeFile.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QTimer>
#include <memory>
#include <optional>

namespace {

// Overrides shared by the whole program and read by OpenFtpConnection when a job opens its
// account. An empty account function and an empty pace leave the normal sources and limits in
// force.
struct Hooks {
    std::function<FtpTransfers::Account()> account;
    int timeoutSeconds = 60;
    // OpenFtpConnection copies just the four stall and pace fields out of it; a host, user or
    // password set here has no effect.
    std::optional<FtpAccount> pace;  // tests: the stall and pace limits
};
// Built on the first call, so the static setters work before shared() has made the object.
Hooks &hooks() {
    static Hooks h;
    return h;
}

// A code without a text gives an empty string, which Inet1_StateChanged takes as nothing to log.
QString stateLine(int code) {
    switch (code) {
    case FtpTransfer::ResolvingHost:
        return QStringLiteral("Recherche l'adresse IP de l'ordinateur hôte.");
    case FtpTransfer::HostResolved:
        return QStringLiteral("L'adresse IP de l'ordinateur hôte spécifié.");
    case FtpTransfer::Connecting:
        return QStringLiteral("En cours de connexion avec l'ordinateur hôte.");
    case FtpTransfer::Connected:
        return QStringLiteral("La connexion avec l'ordinateur hôte est réussie.");
    case FtpTransfer::Disconnected:
        return QStringLiteral("La déconnexion avec l'ordinateur hôte est réussie.");
    case FtpTransfer::Failed:
        return QStringLiteral("Erreur inconnue - (inet ftp transfert)");
    case FtpTransfer::ResponseCompleted:
        return QStringLiteral("Transfert effectué");
    default:
        return QString();
    }
}

// The test file is six short lines: a server that sends far more than that
// (or never stops) is not sending it back, and cannot fill the disk.
constexpr qint64 kMaxTestFileBytes = 64 * 1024;

// A path the way the transfer commands join them: the folder and the name.
QString joined(const QString &folder, const QString &name) {
    // Folder "C:\data" and name "a.dat" give "C:/data/a.dat". An empty folder gives the bare name,
    // with no slash in front.
    QString f = folder;
    f.replace('\\', '/');
    if (!f.isEmpty() && !f.endsWith('/'))
        f += '/';
    return f + name;
}

}  // namespace

// Takes precedence over the tab's account and the mirror's settings; an empty function brings
// those back.
void FtpTransfers::setAccountSource(std::function<Account()> source) { hooks().account = std::move(source); }
void FtpTransfers::setTimeoutForTests(int seconds) { hooks().timeoutSeconds = seconds; }
void FtpTransfers::setPaceForTests(int stallSeconds, qint64 minimumBytesPerSecond, int windowSeconds,
                                   int horizonSeconds) {
    FtpAccount pace;
    pace.stallSeconds = stallSeconds;
    pace.minimumBytesPerSecond = minimumBytesPerSecond;
    pace.paceWindowSeconds = windowSeconds;
    pace.paceHorizonSeconds = horizonSeconds;
    hooks().pace = pace;
}
// Creates the shared object if nobody has asked for it yet, since resetForTests goes through
// shared().
void FtpTransfers::resetHooks() {
    hooks() = Hooks{};
    resetForTests();
}

// The object is never deleted, so its destructor does not run during static destruction, when the
// Qt application may already be gone.
FtpTransfers &FtpTransfers::shared() {
    static FtpTransfers *t = new FtpTransfers();
    return *t;
}

// The mirror is connected here and not in makeWorker: resetForTests calls makeWorker again, and
// each mirror line would then be logged twice.
FtpTransfers::FtpTransfers() {
    makeWorker();
    // The mirror's log lines join the transfers' own.
    connect(&FtpMirror::instance(), &FtpMirror::logLine, this, &FtpTransfers::ajouteList);
}

// Creates Inet1 and connects it. The connections die with that object, so a new worker starts with
// one set of them. The former Inet1 must be deleted beforehand, as the pointer is simply
// overwritten.
void FtpTransfers::makeWorker() {
    Inet1 = new FtpTransfer(this);
    connect(Inet1, &FtpTransfer::stateChanged, this, &FtpTransfers::Inet1_StateChanged);
    connect(Inet1, &FtpTransfer::finished, this, [this](const FtpTransfer::Result &r) {
        // A result that arrives while no job is running is dropped, its log lines included.
        if (!running_)
            return;
        // These notes are logged before transferEnded, because the job's follow-up writes lines of
        // its own and may queue another transfer.
        if (r.tlsUnverified)
            ajouteList(QStringLiteral("Connexion chiffrée (TLS) sans vérification : le certificat du serveur ftp ne "
                                      "peut pas être vérifié (certificat auto-signé ou d'une autorité inconnue)"));
        // The first reason that holds is given: the encrypted data connection failed, the first
        // attempt failed before any data connection, or else the server refused to encrypt it.
        if (r.fileInClear)
            ajouteList(QStringLiteral("Connexion chiffrée (TLS) pour l'identification et les commandes seulement : le "
                                      "fichier lui-même circule en clair (") +
                       (r.encryptedDataFailed
                            ? QStringLiteral("le serveur ftp accepte le chiffrement de la connexion de données, mais "
                                             "la connexion de données chiffrée a échoué)")
                        : r.failedBeforeData
                            ? QStringLiteral("le serveur ftp accepte le chiffrement de la connexion de données, mais "
                                             "le premier essai, tout chiffré, a échoué avant d'ouvrir la connexion "
                                             "de données)")
                            : QStringLiteral("le serveur ftp refuse le chiffrement de la connexion de données)")));
        // A failure logs its error text and not the missing TLS; a cancelled transfer logs
        // neither.
        if (r.outcome == FtpTransfer::Outcome::Error && !r.error.isEmpty())
            ajouteList(QStringLiteral("Erreur : ") + r.error);
        else if (r.outcome == FtpTransfer::Outcome::Ok && !r.tls)
            ajouteList(QStringLiteral("Connexion non chiffrée : le serveur ftp ne propose pas TLS"));
        transferEnded(r);
    });
}

void FtpTransfers::resetForTests() {
    FtpTransfers &t = shared();
    // Its destructor stops a transfer still running and waits for its thread.
    delete t.Inet1;
    t.queue_.clear();
    t.current_ = Job{};
    // A start planned earlier still fires after this reset. startNext then finds an empty queue or
    // a running job and returns, or starts a job queued since.
    t.running_ = t.following_ = t.startPlanned_ = t.stopPressed_ = t.stopOffered_ = false;
    t.chainAt_ = 0;
    t.lines_.clear();
    t.status_.clear();
    t.LastStatusFtp.clear();
    t.makeWorker();
}

// Emits on each call, even when the value has not changed.
void FtpTransfers::setStopOffered(bool offered) {
    stopOffered_ = offered;
    Q_EMIT stopOfferedChanged(offered);
}

void FtpTransfers::ajouteList(const QString &It, bool NotTimeDate) {
    QString line;
    if (NotTimeDate) {
        line = " " + It;
    } else {
        // One reading of the clock serves both date and time, so the two cannot fall on either
        // side of midnight.
        const QDateTime now = Clock::now();
        // French, like every date of the program, whatever the system's language.
        const QLocale loc(QLocale::French, QLocale::France);
        line = loc.toString(now.date(), QLocale::ShortFormat) + " " + loc.toString(now.time(), QLocale::ShortFormat) +
               " " + It;
    }
    // Stored before the signal, so a slot that reads lines() already finds the new line there.
    lines_ << line;
    Q_EMIT lineAdded(line);
}

// Leaves LastStatusFtp alone: status_ also passes through texts such as "ftp close ok", while
// LastStatusFtp holds an outcome.
void FtpTransfers::setStatus(const QString &text) {
    status_ = text;
    Q_EMIT statusChanged(text);
}

// Called by Inet1's signal, and directly by startNext when a start is refused, so both failures
// read alike. The status set here is provisional: transferEnded writes over it, and the job's
// follow-up may do so again.
void FtpTransfers::Inet1_StateChanged(int code) {
    const QString line = stateLine(code);
    if (!line.isEmpty())
        ajouteList(line);
    if (code == FtpTransfer::Failed) {
        // A stop asked by the user stays a stop.
        if (!stopPressed_)
            LastStatusFtp = QStringLiteral("Erreur");
        setStatus(QStringLiteral("Erreur"));
    } else if (code == FtpTransfer::ResponseCompleted) {
        setStatus(QStringLiteral(" Transfert effectué avec succès"));
    }
}

void FtpTransfers::stop() {
    setStopOffered(false);
    // Set before the cancel, so transferEnded counts the transfer as Cancelled whatever outcome it
    // reports. Jobs still in the queue stay there and run in their turn.
    stopPressed_ = true;
    LastStatusFtp = QStringLiteral("Cancel");
    setStatus(QStringLiteral("Cancel"));
    Inet1->cancel();
}

// Fills *account but connects to nothing itself. The account comes from the test hook if there is
// one, else from `typed`, else from the mirror's settings. False means the password prompt was
// cancelled; host and user are filled in by then.
bool FtpTransfers::OpenFtpConnection(FtpAccount *account, const std::function<Account()> &typed) {
    Account a;
    if (hooks().account) {
        a = hooks().account();
    } else if (typed) {
        a = typed();
    } else {
        // The mirror's transfers use the validated settings.
        const FtpPreferences &p = FtpMirror::instance().preferences();
        a.host = p.host;
        a.user = p.user;
        a.remember = p.chkMp == 1;
    }
    account->host = a.host.trimmed();
    account->user = a.user.trimmed();
    // The test tries the account as it stands on the tab, a password just typed
    // included; the transfers of the mirror use the validated one.
    const bool typedOnTab = typed && a.remember && !a.typedPassword.isEmpty();
    // Asked only when the password is not remembered. Remembered with none in
    // memory, the login goes with the empty password: an account without one
    // relies on it, and a refused login is reported as such.
    if (!a.remember && motDePasseFtp.isEmpty()) {
        const QString entered = Dialogs::passwordBox(QStringLiteral("Entrez le mot de passe"),
                                                   QStringLiteral("Corvane : Connection ftp à ") + account->user);
        // The box reports a cancel through this text. motDePasseFtp then stays empty, so the next
        // transfer asks again.
        if (entered == QLatin1String("CancelUserPassWord"))
            return false;
        // Asked once per run: kept, encoded, until the program ends.
        motDePasseFtp = modEncodeDecode::Encode(entered);
    }
    // The password in memory is kept encoded and decoded here. The typed one replaces it when the
    // caller gave `typed`, remember is ticked and the box is not empty.
    account->password = typedOnTab ? a.typedPassword : modEncodeDecode::Decode(motDePasseFtp);
    account->timeoutSeconds = hooks().timeoutSeconds;
    // Without the hook these fields keep the defaults of FtpAccount.
    if (const std::optional<FtpAccount> &pace = hooks().pace) {
        account->stallSeconds = pace->stallSeconds;
        account->minimumBytesPerSecond = pace->minimumBytesPerSecond;
        account->paceWindowSeconds = pace->paceWindowSeconds;
        account->paceHorizonSeconds = pace->paceHorizonSeconds;
    }
    setStatus(QStringLiteral("ftp close ok"));
    return true;
}

// Sets the text and nothing more; the connection itself is Inet1's business.
void FtpTransfers::CloseFtpConnection() { setStatus(QStringLiteral("ftp close ok")); }

void FtpTransfers::enqueue(Job job) {
    // With A and B waiting, a follow-up that queues X and then Y gives X, Y, A, B: chainAt_ goes
    // from 0 to 1 to 2, and transferEnded puts it back to 0.
    if (following_)
        queue_.insert(queue_.begin() + std::ptrdiff_t(std::min(chainAt_++, queue_.size())), std::move(job));
    else
        queue_.push_back(std::move(job));
    startSoon();
}

void FtpTransfers::startSoon() {
    // Never inside the caller: it goes on with its own work first.
    if (running_ || following_ || queue_.empty() || startPlanned_)
        return;
    // One planned start is enough however many jobs are queued before the event loop turns, since
    // the end of each job plans the next.
    startPlanned_ = true;
    QTimer::singleShot(0, this, [this] {
        startPlanned_ = false;
        startNext();
    });
}

void FtpTransfers::startNext() {
    // Tested again, because things may have changed between the planning and the timer.
    if (running_ || following_ || queue_.empty())
        return;
    current_ = std::move(queue_.front());
    queue_.pop_front();
    // Raised before open(), whose password box may let other code queue transfers while it waits;
    // startSoon must then see a job under way.
    running_ = true;
    // A stop concerns the transfer it was pressed against and must not cancel this one.
    stopPressed_ = false;
    FtpAccount account;
    if (!current_.open(&account)) {
        // The password prompt was cancelled: nothing is sent.
        FtpTransfer::Result cancelled;
        cancelled.outcome = FtpTransfer::Outcome::Cancelled;
        // Ended like any other job, so that done runs and the queue moves on.
        transferEnded(cancelled);
        return;
    }
    if (!current_.start(account)) {
        // A refused start is concluded here. Without this, running_ would stay true and block the
        // queue, and done would never run.
        const FtpTransfer::Result refused = Inet1->lastResult();
        ajouteList(QStringLiteral("Erreur : ") + refused.error);
        Inet1_StateChanged(FtpTransfer::Failed);
        transferEnded(refused);
    }
    // Otherwise Inet1's end brings transferEnded.
}

void FtpTransfers::transferEnded(const FtpTransfer::Result &r) {
    if (!running_)
        return;
    // Lowered first, so a second end reported for the same job finds nothing to do.
    running_ = false;
    // Held in a local while done runs, which keeps its captures alive until the call returns.
    const Job job = std::move(current_);
    current_ = Job{};
    // Comes before done, so that an outcome text set by done is the one that stays on the status
    // line.
    CloseFtpConnection();
    Status status = Status::Ok;
    // A stop wins over the reported outcome: a transfer that ended Ok just as the user pressed it
    // still counts as Cancelled.
    if (stopPressed_ || r.outcome == FtpTransfer::Outcome::Cancelled)
        status = Status::Cancelled;
    else if (r.outcome == FtpTransfer::Outcome::Error)
        status = Status::Error;
    // While this is true nothing starts, enqueue places new jobs at the front, and
    // transferRunning() still answers yes.
    following_ = true;
    chainAt_ = 0;
    if (job.done)
        job.done(status, r);
    // Lowered before startSoon, which would otherwise return without planning anything.
    following_ = false;
    startSoon();
}

void FtpTransfers::showOutcome(Status status, const QString &doneText) {
    const QString text = status == Status::Cancelled ? QStringLiteral("Cancel")
                         : status == Status::Error   ? QStringLiteral("Erreur")
                                                     : doneText;
    LastStatusFtp = text;
    setStatus(text);
}

// For use in a download's `then`: showOutcome has already written "DownLoad Ok" by that time, and
// this replaces it.
void FtpTransfers::refuseDownloadedFile() {
    LastStatusFtp = QStringLiteral("Erreur");
    setStatus(LastStatusFtp);
}

void FtpTransfers::DownLoadFtp(const QString &RemotePath, const QString &RemoteFile, const QString &LocalPath,
                         const QString &LocalFile, Continuation then, bool agendaRecords, qint64 maxBytes) {
    const QString local = joined(LocalPath, LocalFile);
    Job job;
    job.open = [this](FtpAccount *account) { return OpenFtpConnection(account); };
    // Captured by value, because the job may run long after the caller has returned.
    job.start = [this, RemotePath, RemoteFile, local, maxBytes](const FtpAccount &account) {
        return Inet1->startGet(account, RemotePath, RemoteFile, local, maxBytes);
    };
    job.done = [this, RemoteFile, local, agendaRecords, then](Status status, const FtpTransfer::Result &r) {
        // Success only with the file there and, for an agenda, made of whole records.
        if (status == Status::Ok && !QFile::exists(local)) {
            status = Status::Error;
        } else if (status == Status::Ok && agendaRecords) {
            const qint64 size = QFileInfo(local).size();
            // With 274-byte records, 548 bytes are two records and pass; 550 leaves a remainder of
            // 2 and is refused, as is an empty file.
            if (size == 0 || size % EvAgenda::kLength != 0) {
                ajouteList(QStringLiteral("Erreur : le fichier distant /%1 est vide ou n'est pas un agenda (%2 octets)")
                               .arg(RemoteFile)
                               .arg(size));
                QFile::remove(local);
                // Only `status` tells of this refusal; the Result handed to `then` keeps the
                // outcome of the transfer itself.
                status = Status::Error;
            }
        }
        showOutcome(status, QStringLiteral("DownLoad Ok"));
        if (then)
            then(status, r);
    };
    enqueue(std::move(job));
}

// Just the path is kept until the job's turn comes, so the local file must stay in place and
// unchanged until then.
void FtpTransfers::UpLoadFtp(const QString &RemotePath, const QString &RemoteFile, const QString &LocalPath,
                       const QString &LocalFile, Continuation then) {
    const QString local = joined(LocalPath, LocalFile);
    Job job;
    job.open = [this](FtpAccount *account) { return OpenFtpConnection(account); };
    job.start = [this, RemotePath, RemoteFile, local](const FtpAccount &account) {
        return Inet1->startPut(account, local, RemotePath, RemoteFile);
    };
    job.done = [this, then](Status status, const FtpTransfer::Result &r) {
        showOutcome(status, QStringLiteral("UpLoad Ok"));
        if (then)
            then(status, r);
    };
    enqueue(std::move(job));
}

// Walks the length of `first` only. "abc" against "abcd" is true, "abcd" against "abc" is false,
// and an empty `first` matches anything, which is why compareTestFiles checks for that separately.
bool FtpTransfers::compareFichiers(const QByteArray &first, const QByteArray &second) {
    for (qsizetype i = 0; i < first.size(); ++i) {
        if (i >= second.size())
            return false;
        // Read as unsigned: in a signed char an accented letter such as 0xE9 would be negative and
        // pass for 5 or less.
        const int a = quint8(first.at(i)), b = quint8(second.at(i));
        if (a != b)
            return a <= 5 && b <= 5;
    }
    return true;
}

// Writes the test file, queues the upload and returns. The download and the comparison follow from
// the upload's done, whatever its outcome.
void FtpTransfers::test(std::function<Account()> typed, std::function<void(bool passed)> then) {
    setStopOffered(true);
    stopPressed_ = false;
    ajouteList(QStringLiteral("------------TEST : début ----------------"));
    ajouteList(QStringLiteral("Creation d'un fichier test -> TestFtp.txt "));
    const QString testFile = DataRoot::path("TestFtp.txt");
    const QString backFile = DataRoot::path("TestFtpDownLoad.txt");

    const QDateTime now = Clock::now();
    const QLocale loc(QLocale::French, QLocale::France);
    const QStringList lines{QStringLiteral("Corvane - ftp"),
                            QStringLiteral("Creation d'un fichier test"),
                            QString(27, '-'),
                            QStringLiteral("Fichier créé le ") + loc.toString(now.date(), QLocale::ShortFormat) +
                                QStringLiteral(" à ") + loc.toString(now.time(), QLocale::ShortFormat),
                            QStringLiteral("Ceci est le fichier test !!!"),
                            QStringLiteral("Fin de fichier")};
    QByteArray content;
    for (const QString &l : lines)
        content += Windows1252::encode(l) + "\r\n";
    // Removed first, so a failed write does not leave an older file to be sent. The test goes on
    // in that case and fails in compareTestFiles, where its own content is empty.
    QFile::remove(testFile);
    QString why;
    if (!SafeFile::writeWhole(testFile, content, &why))
        ajouteList(QStringLiteral("Erreur : ") + why);

    ajouteList(QStringLiteral("Envoi du fichier test (dans la racine du serveur ftp)"));
    // One account for both transfers; the test goes on whatever the password prompt answers.
    auto account = std::make_shared<FtpAccount>();
    Job put;
    put.open = [this, account, typed](FtpAccount *a) {
        // Without `typed` a blank account is passed rather than no function, since no function
        // would select the mirror's settings.
        OpenFtpConnection(account.get(), typed ? typed : [] { return Account{}; });
        *a = *account;
        return true;
    };
    put.start = [this, testFile](const FtpAccount &a) {
        return Inet1->startPut(a, testFile, QStringLiteral("/"), QStringLiteral("test_Corvane.txt"));
    };
    put.done = [this, account, testFile, backFile, then](Status, const FtpTransfer::Result &sent) {
        ajouteList(QStringLiteral("Téléchargement du fichier test (DownLoad)"));
        // A download that fails must not leave an earlier copy behind to be compared.
        QFile::remove(backFile);
        // A copy fetched back after a refused upload is an older test file, not this one.
        const bool sentOk = sent.outcome == FtpTransfer::Outcome::Ok;
        Job get;
        // Reuses the account filled in for the upload, so the password is not asked a second time.
        get.open = [account](FtpAccount *a) {
            *a = *account;
            return true;
        };
        get.start = [this, backFile](const FtpAccount &a) {
            return Inet1->startGet(a, QStringLiteral("/"), QStringLiteral("test_Corvane.txt"), backFile,
                                   kMaxTestFileBytes);
        };
        get.done = [this, sentOk, testFile, backFile, then](Status, const FtpTransfer::Result &) {
            compareTestFiles(sentOk, testFile, backFile, then);
        };
        // Queued from inside a follow-up, so the download goes ahead of other waiting jobs.
        enqueue(std::move(get));
    };
    enqueue(std::move(put));
}

void FtpTransfers::compareTestFiles(bool sentOk, const QString &testFile, const QString &backFile,
                              const std::function<void(bool)> &then) {
    ajouteList(QStringLiteral("Comparaison des 2 fichiers"));
    // A file that cannot be opened leaves its array empty and the test fails: an empty `mine` is
    // refused outright, and an empty `back` ends before `mine` does.
    QByteArray mine, back;
    if (QFile f(testFile); RegularFile::openForReading(f))
        mine = f.readAll();
    if (QFile f(backFile); RegularFile::openForReading(f))
        back = f.readAll();
    const bool passed = sentOk && !mine.isEmpty() && compareFichiers(mine, back);
    if (passed) {
        ajouteList(QStringLiteral("Les deux fichiers sont identiques, Test réalisé avec SUCCES !"));
        LastStatusFtp = QStringLiteral("Test réussi !");
    } else {
        ajouteList(QStringLiteral("Les fichiers ne sont pas identiques. Le test a échoué"));
        LastStatusFtp = QStringLiteral("Test échoué !");
    }
    setStopOffered(false);
    ajouteList(QStringLiteral("------------TEST : fin ----------------"));
    if (then)
        then(passed);
}
