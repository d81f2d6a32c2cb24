#include "agenda/settings/FtpMirror.h"

#include "agenda/engine/AgendaEngine.h"
#include "agenda/engine/AgendaSession.h"
#include "agenda/engine/BackupCopies.h"
#include "agenda/engine/EvAgenda.h"
#include "agenda/engine/FtpPreferences.h"
#include "agenda/engine/PasswordStore.h"
#include "agenda/settings/PasswordMessages.h"
#include "agenda/engine/Windows1252.h"
#include "agenda/settings/TransferGuard.h"
#include "agenda/settings/FtpTransfers.h"
#include "common/fonctionsTrov.h"
#include "platform/DataRoot.h"
#include "platform/Dialogs.h"
#include "platform/RegularFile.h"
#include "platform/SafeFile.h"
#include "platform/SecretStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QTimer>
#include <optional>
#include <utility>
#include <vector>

using fonctionsTrov::NomHorodate;
using fonctionsTrov::nomSauvegarde;


namespace {

const QString kDashes = QString(45, '-');
const QString kBoxTitle = QStringLiteral("Corvane : Téléchargement ftp");
const QString kReactivate = QStringLiteral("Fonction ftp désactivée provisoirement\njusqu'au prochain démarrage de "
                                           "Corvane\n(Recochez 'activer la sauvegarde ftp' dans la fenêtre "
                                           "'Paramètres ftp' pour réactiver)");

// The start (the logo's check, then the first reading of the settings) is one
// action for the keyring: a locked one is asked once.
std::optional<modEncodeDecode::KeyringAction> &startAction() {
    static std::optional<modEncodeDecode::KeyringAction> a;
    return a;
}

// Ends the start's action once the start has run. A keyring read inside the start
// waits in a local event loop (its unlock prompt), where this would otherwise run
// too early and split the start in two actions, two prompts.
void endStartActionLater(int afterMs = 0) {
    QTimer::singleShot(afterMs, &FtpMirror::instance(), [] {
        if (startAction() && modEncodeDecode::openKeyringActions() > 1)
            return endStartActionLater(100);
        startAction().reset();
    });
}

// A password typed while the keyring did not answer is stored once it answers
// again, when no other keyring action runs. Still no answer: it waits for the
// next one without a box each time.
void storeOwedPasswordWhenFree() {
    if (!modEncodeDecode::storeOwed())
        return;
    if (modEncodeDecode::openKeyringActions() > 0) {
        QTimer::singleShot(100, &FtpMirror::instance(), storeOwedPasswordWhenFree);
        return;
    }
    const modEncodeDecode::PasswordResult r = modEncodeDecode::storeOwedPassword();
    if (!modEncodeDecode::storeOwed())
        PasswordMessages::show(r);
}

struct State {
    std::function<void(int)> animation;
    std::function<void(int)> picture;
    bool uploading = false;
    quint64 writes = 0;          // writes of agenda.dat since the program started
    bool lastDownloadOk = false; // the last readFichFtp put the remote agenda in place
    std::vector<std::function<void()>> afterUpload;  // run when the running upload has ended
};
State &state() {
    static State s;
    return s;
}

FtpMirror &mirror() { return FtpMirror::instance(); }

// The mirror's switch: 0 off, 1 on, 2 grey (provisionally off).
int mirrorSwitch() { return FtpMirror::instance().preferences().chkFtp; }
bool showTransfers() { return FtpMirror::instance().preferences().chkShow == 1; }

// Clicks off while code fills controls, given back on every way out.
using ClicksHeld = AgendaSession::ClicksHeld;

FtpTransfers &transfers() { return FtpTransfers::shared(); }

void wantTransferWindow(bool show) { Q_EMIT FtpMirror::instance().transferWindowWanted(show); }

void log(const QString &text, bool withoutDate = false) {
    transfers();  // made first, so that it keeps every line of the log
    Q_EMIT FtpMirror::instance().logLine(text, withoutDate);
}

QString agendaFolder() { return DataRoot::path("agenda"); }

void showDownloadError() {
    Dialogs::msgBox(QStringLiteral("Erreur dans vos paramètres ftp\n\nVous n'êtes peut-être pas connecté(e)\nou le "
                                   "fichier /") +
                        mirror().nomAgendaFtp() +
                        QStringLiteral("\nn'est pas disponible sur le serveur ftp\n\nTravail sur le fichier Local de "
                                       "votre disque dur\n\n") +
                        kReactivate,
                    Msg::OkOnly | Msg::Critical, kBoxTitle);
}

// The server offered TLS and it failed: said plainly, since the generic
// "paramètres" box would send the user elsewhere.
void showTlsRefused(const QString &after) {
    Dialogs::msgBox(QStringLiteral("La connexion chiffrée (TLS) proposée par le serveur ftp a échoué.\n\nLe transfert "
                                   "est arrêté : votre mot de passe n'est jamais envoyé en clair.") +
                        after,
                    Msg::OkOnly | Msg::Critical, kBoxTitle);
}

// A downloaded file that cannot be the agenda: why, in one sentence; empty when it can.
QString unusableDownload(const QByteArray &bytes) {
    const QString name = QStringLiteral("/") + mirror().nomAgendaFtp();
    if (bytes.isEmpty() || bytes.size() % EvAgenda::kLength != 0)
        return QStringLiteral("Le fichier ") + name + QStringLiteral(" n'est pas un fichier agenda (") +
               QString::number(bytes.size()) + QStringLiteral(" octets).");
    qint64 dropped = 0;
    if (AgendaRecords::verified(bytes, &dropped).isEmpty())
        return QStringLiteral("Le fichier ") + name + QStringLiteral(" ne contient aucun événement valide.");
    return QString();
}

void showDownloadStop() {
    Dialogs::msgBox(QStringLiteral("Arrêt Utilisateur\n\nTravail sur le fichier Local de votre disque dur\n\n") +
                        kReactivate,
                    Msg::OkOnly | Msg::Information, kBoxTitle);
}

// Sends agenda.dat as `target`; `then` hears how it ended (an error with the reason logged).
void sendCopy(const QString &target, const std::function<void(FtpMirror::Status)> &then) {
    // Its own scratch name: the load's verification uses agenda.tmp and removes it.
    const QString copy = DataRoot::path(QStringLiteral("agenda/") + FtpMirror::kUploadCopy);
    const AgendaEngine::Contents agenda = AgendaEngine::shared().contents();
    QString why;
    // The copy is what travels, so a write of agenda.dat during the transfer does not disturb it.
    if (!agenda.ok || !agenda.exists || !SafeFile::writeWhole(copy, agenda.bytes, &why)) {
        Dialogs::msgBox(QStringLiteral("Erreur dans UlFileFtp\n") +
                        (why.isEmpty() ? QStringLiteral("agenda.dat illisible") : why));
        then(FtpMirror::Status::Error);
        return;
    }
    if (showTransfers())
        wantTransferWindow(true);
    FtpMirror::instance().trayAnimation(5);
    transfers().LastStatusFtp.clear();
    Q_EMIT FtpMirror::instance().transferStarted(true);
    log(kDashes);
    log(QStringLiteral("Upload de ") + AgendaEngine::dataFile() + QStringLiteral(" ->"));
    log(QStringLiteral("www/") + target, true);
    transfers().UpLoadFtp(QStringLiteral("/"), target, agendaFolder(), FtpMirror::kUploadCopy,
                [copy, then](FtpMirror::Status status, const FtpTransfer::Result &result) {
                    using Status = FtpMirror::Status;
                    if (status == Status::Error && result.tlsRefused) {
                        showTlsRefused(QString());
                    } else if (status == Status::Error) {
                        Dialogs::msgBox(QStringLiteral("Erreur dans vos paramètres ftp\n\nImpossible d'Uploader sur le "
                                                       "serveur ftp !\n\nVous n'êtes peut-être pas connecté(e)\nou "
                                                       "revoyez vos paramètres ftp"),
                                        Msg::OkOnly | Msg::Critical, kBoxTitle);
                    } else if (status == Status::Cancelled) {
                        Dialogs::msgBox(QStringLiteral("Arrêt Utilisateur"), Msg::OkOnly | Msg::Information, kBoxTitle);
                    } else {
                        log(QStringLiteral("UpLoad Ok"));
                    }
                    FtpMirror::instance().trayAnimation(0);
                    log(kDashes);
                    Q_EMIT FtpMirror::instance().transferFinished(true, status);
                    if (status == Status::Ok)
                        wantTransferWindow(false);
                    QFile::remove(copy);
                    then(status);
                });
}

}  // namespace

QString cleanRemoteName(const QString &item) {
    QString s = item;
    const qsizetype dot = s.lastIndexOf('.');
    if (dot >= 0)
        s = s.left(dot);
    s = s.toLower();
    QString kept;
    for (const char c : Windows1252::encode(s)) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '\'' ||
                        c == '@' || c == '!';
        if (ok)
            kept += QLatin1Char(c);
    }
    kept += QStringLiteral(".dat");
    if (!kept.startsWith(QStringLiteral("agenda_")))
        kept.prepend(QStringLiteral("agenda_"));
    return kept;
}

// --- The mirror object.

FtpMirror::FtpMirror() {
    TimerUpload = new QTimer(this);
    TimerUpload->setInterval(1000);
    connect(TimerUpload, &QTimer::timeout, this, &FtpMirror::TimerUpload_Timer);
}

FtpMirror &FtpMirror::instance() {
    static FtpMirror *m = new FtpMirror();
    return *m;
}

void FtpMirror::setTrayHooks(std::function<void(int)> animation, std::function<void(int)> picture) {
    state().animation = std::move(animation);
    state().picture = std::move(picture);
}

void FtpMirror::resetForTests() {
    startAction().reset();
    instance().TimerUpload->stop();
    const auto animation = state().animation;
    const auto picture = state().picture;
    state() = State{};
    state().animation = animation;
    state().picture = picture;
    instance().prefs_ = FtpPreferences{};
    instance().known_ = false;
    instance().agendaChoice_.reset();
    instance().remoteList_.reset();
    instance().replacements_.reset();
    instance().indexAgendaFtp_ = 0;
    instance().ftpDesactive_ = false;
    instance().compteurUpload_ = 0;
    instance().agendaChange_ = false;
    instance().nomAgendaFtp_.clear();
    nomSauvegarde.clear();
    FtpTransfers::resetForTests();
}

void FtpMirror::trayAnimation(int idIcon) {
    if (state().animation)
        state().animation(idIcon);
}

void FtpMirror::trayPicture(int opt) {
    if (state().picture)
        state().picture(opt);
}

void FtpMirror::loadPreferences() {
    if (const auto r = FtpPreferencesFile::read()) {
        known_ = true;
        if (r->chkFtp)
            prefs_.chkFtp = *r->chkFtp;
        if (r->host)
            prefs_.host = *r->host;
        if (r->user)
            prefs_.user = *r->user;
        if (r->chkMp)
            prefs_.chkMp = *r->chkMp;
        if (r->names) {
            prefs_.names = *r->names;
            prefs_.index = 0;
        }
        if (r->index)
            prefs_.index = *r->index;
        if (r->chkShow)
            prefs_.chkShow = *r->chkShow;
    }
    Q_EMIT stateChanged();
}

void FtpMirror::applyPreferences(const FtpPreferences &p) {
    prefs_ = p;
    known_ = true;
    QString why;
    if (!FtpPreferencesFile::write(prefs_, &why))
        Dialogs::reportError(why, QStringLiteral("WritePreferences"));
    Q_EMIT stateChanged();
}

QString FtpMirror::selectedName() const { return prefs_.names.value(prefs_.index); }

void FtpMirror::setSwitchState(int value) { prefs_.chkFtp = value; }

void FtpMirror::setShowTransfers(bool show) { prefs_.chkShow = show ? 1 : 0; }

void FtpMirror::setCommandsEnabled(Commands which, bool on) {
    if (which.testFlag(AgendaChoice))
        agendaChoice_ = on;
    if (which.testFlag(RemoteList))
        remoteList_ = on;
    if (which.testFlag(Replacements))
        replacements_ = on;
    Q_EMIT commandsEnabledChanged(which, on);
}

std::optional<bool> FtpMirror::commandEnabled(Command c) const {
    switch (c) {
    case AgendaChoice:
        return agendaChoice_;
    case RemoteList:
        return remoteList_;
    case Replacements:
        return replacements_;
    }
    return std::nullopt;
}

QString FtpMirror::pendingFile() { return DataRoot::path("agenda/ftpEnvoiEnAttente.txt"); }

namespace {
// The mirror keeps a few one-line notes (an agenda's name) beside the agenda.
QString readNameNote(const QString &path) {
    QFile f(path);
    if (!RegularFile::openForReading(f))
        return QString();
    QByteArray line = f.readLine();
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    return Windows1252::decode(line);
}

bool writeNameNote(const QString &path, const QString &name) {
    if (readNameNote(path) == name)
        return true;
    QDir().mkpath(agendaFolder());
    return SafeFile::writeWhole(path, Windows1252::encode(name) + "\r\n");
}
}  // namespace

QString FtpMirror::pendingUploadName() { return readNameNote(pendingFile()); }

bool FtpMirror::setPendingUpload(const QString &name) { return writeNameNote(pendingFile(), name); }

void FtpMirror::clearPendingUpload() { QFile::remove(pendingFile()); }

namespace {
QString heldFile() { return DataRoot::path("agenda/ftpAgendaLocal.txt"); }
}  // namespace

QString FtpMirror::heldAgendaName() { return readNameNote(heldFile()); }

void FtpMirror::setHeldAgendaName(const QString &name) { writeNameNote(heldFile(), name); }

void FtpMirror::TimerUpload_Timer() {
    ++compteurUpload_;
    // Past 30 the upload is being tried again each second: the caption stays at 0.
    Q_EMIT countdownTick(std::max(0, 31 - compteurUpload_));
    trayPicture(compteurUpload_ % 2 == 1 ? 7 : 0);
    if (compteurUpload_ >= 30)
        fonctionsTrov::UlFileFtp();
}

// --- fonctionsTrov's FTP procedures.

namespace fonctionsTrov {

void ProgrammeUpload() {
    mirror().restartCountdown();
    if (mirrorSwitch() == 1 && !mirror().ftpDesactive()) {
        ActiveCommandesFtp(false);
        FtpMirror::instance().TimerUpload->start();
    }
}

void UlFileFtp(const QString &target, const std::function<void()> &then) {
    State &st = state();
    const AgendaSession &session = AgendaSession::shared();
    const QString name = target.isEmpty() ? mirror().nomAgendaFtp() : target;
    // Nothing is sent while agenda.dat may be half-way through a change or an edit or alert is open,
    // nor while another transfer runs or waits. No remote name validated yet (the mirror was
    // switched on, "Valider" not pressed): the countdown keeps trying until there is one.
    if (st.uploading || !session.clicksEnabled() || session.pendingChanges() ||
        session.appointmentQuestionOpen() || session.alertShowing() ||
        transfers().transferRunning() || name.isEmpty()) {
        if (then)
            then();
        return;
    }
    st.uploading = true;
    const quint64 writesBefore = st.writes;
    sendCopy(name, [name, writesBefore, then](FtpMirror::Status status) {
        State &st = state();
        st.uploading = false;
        const bool writtenMeanwhile = st.writes != writesBefore;
        // A change made while the copy travelled has restarted the countdown: it stays on for that change.
        if (!writtenMeanwhile) {
            FtpMirror::instance().TimerUpload->stop();
            ActiveCommandesFtp(true);
        }
        if (status == FtpMirror::Status::Ok) {
            if (!writtenMeanwhile && FtpMirror::pendingUploadName() == name)
                FtpMirror::clearPendingUpload();
            if (!writtenMeanwhile)
                FtpMirror::setHeldAgendaName(name);
            MajTitres(QStringLiteral("Save ftp ok !"));
        } else {
            MajTitres(QString());
        }
        if (then)
            then();
        // Those who waited for this upload's end (the quit).
        for (const std::function<void()> &waiter : std::exchange(st.afterUpload, {}))
            waiter();
    });
}

void FtpDesactive(bool flag) {
    mirror().setFtpDesactive(flag);
    // Grey is the look of a mirror that is on but held back: a mirror that was off stays off.
    if (!flag)
        FtpMirror::instance().setSwitchState(1);
    else if (mirrorSwitch() != 0)
        FtpMirror::instance().setSwitchState(2);
    FtpMirror::instance().setCommandsEnabled(FtpMirror::AgendaChoice, !flag);
    Q_EMIT FtpMirror::instance().stateChanged();
}

void ActiveCommandesFtp(bool flag) {
    FtpMirror::instance().setCommandsEnabled(
        FtpMirror::AgendaChoice | FtpMirror::RemoteList | FtpMirror::Replacements, flag);
}

void MajTitres(const QString &texte) {
    const int sw = mirrorSwitch();
    QString status = sw == 0 ? QStringLiteral(" [sauvegarde Locale") : QStringLiteral(" [sauvegarde ftp");
    if (sw == 2 || mirror().ftpDesactive())
        status += QStringLiteral(" provisoirement désactivée");
    status += QStringLiteral("] ") + texte;
    // Each agenda window builds its own caption from these.
    AgendaSession::shared().setCaptions(mirror().nomAgendaFtp(), status);
}

}  // namespace fonctionsTrov

// --- The editor's and the settings window's FTP procedures.

namespace AgendaFtp {

using namespace fonctionsTrov;

void showChoiceChanged(bool show) {
    FtpMirror &m = FtpMirror::instance();
    m.setShowTransfers(show);
    // Without settings yet, the file starts from what the tab shows.
    if (!m.hasPreferences())
        WritePreferences();
    else
        m.applyPreferences(m.preferences());
}

void install() {
    // "Stop !" is offered while a transfer of the mirror runs; the captions follow its countdown.
    static bool stopButton = false;
    if (!stopButton) {
        stopButton = true;
        FtpMirror &m = FtpMirror::instance();
        QObject::connect(&m, &FtpMirror::transferStarted, &transfers(), [](bool) { transfers().setStopOffered(true); });
        QObject::connect(&m, &FtpMirror::transferFinished, &transfers(),
                         [](bool, FtpMirror::Status) { transfers().setStopOffered(false); });
    }
    static bool captions = false;
    if (!captions) {
        captions = true;
        QObject::connect(&FtpMirror::instance(), &FtpMirror::countdownTick, &FtpMirror::instance(), [](int left) {
            MajTitres(QStringLiteral("UL dans ") + QString::number(left) + QStringLiteral("s"));
        });
    }
    // Every change the user makes to agenda.dat, whoever asked the engine for it.
    static QPointer<AgendaEngine> engine;
    if (engine != &AgendaEngine::shared()) {
        engine = &AgendaEngine::shared();
        QObject::connect(engine, &AgendaEngine::changed, &FtpMirror::instance(), [](AgendaEngine::Change c) {
            if (AgendaEngine::sendsToMirror(c))
                agendaWritten();
        });
    }
    // The restore and the archive import replace agenda.dat whole: not while an upload waits or runs.
    TransferGuard::setProbe([]() -> QString {
        if (FtpMirror::instance().TimerUpload->isActive() || transfers().transferRunning())
            return QStringLiteral("Un envoi ftp de l'agenda est en attente ou en cours.\nRéessayez quand il sera "
                                  "terminé.");
        return QString();
    });
    SecretStore::onAnsweringAgain(storeOwedPasswordWhenFree);
    if (!startAction()) {
        startAction().emplace();
        // The start's load runs right after this, in the same turn of the event loop.
        endStartActionLater();
    }
    PasswordMessages::show(modEncodeDecode::InitImagePassWord());
}

bool restored(const std::function<void()> &load) {
    // Nothing may fetch the server's agenda over what the user just put in place,
    // whatever the switch shows: the reload reads the switch from the settings file.
    const bool before = mirror().ftpDesactive();
    mirror().setFtpDesactive(true);
    load();
    mirror().setFtpDesactive(before);
    if (mirrorSwitch() == 0 && !mirror().ftpDesactive())
        return false;
    // A restore is a change like any other: owed to the server, so the next start
    // asks before the server's copy replaces it.
    const QString inUse = mirror().nomAgendaFtp();
    FtpMirror::setPendingUpload(inUse.isEmpty() ? QStringLiteral("agenda.dat") : inUse);
    FtpDesactive(true);
    MajTitres(QString());
    return true;
}

void withoutDownload(const std::function<void()> &load) {
    // Only a mirror that is on has anything to hold back; an off switch stays plainly off.
    const bool before = mirror().ftpDesactive();
    const bool counting = FtpMirror::instance().TimerUpload->isActive();
    if (mirrorSwitch() == 1)
        mirror().setFtpDesactive(true);
    load();
    mirror().setFtpDesactive(before);
    // The reload's reading of the settings stops a countdown; the write before it still goes up.
    if (counting)
        ProgrammeUpload();
}

namespace {

// The remote agenda in use, after a dated safety copy of the local one; `done`
// runs when it has taken agenda.dat's place or was refused (agenda.dat untouched).
void fetchRemoteAgenda(const std::function<void()> &done) {
    if (showTransfers())
        wantTransferWindow(true);
    // The copy is named after the agenda the local file holds, even when the
    // change to another agenda was made in an earlier run.
    if (const QString held = FtpMirror::heldAgendaName(); nomSauvegarde.isEmpty() && !held.isEmpty())
        nomSauvegarde = held;
    // A remote name never builds a path outside agenda/sauvegardes.
    const QString backup = BackupCopies::nomDeFichierSur(NomHorodate(mirror().nomAgendaFtp()));
    log(kDashes);
    log(QStringLiteral("sauvegarde du fichier local agenda.dat -> "));
    log(QStringLiteral("         /agenda/sauvegardes/") + backup, true);
    const QString folder = DataRoot::path("agenda/sauvegardes");
    QDir().mkpath(folder);
    {
        const AgendaEngine::Contents agenda = AgendaEngine::shared().contents();
        QString why;
        if (!agenda.ok || !SafeFile::writeWhole(folder + "/" + backup, agenda.bytes, &why)) {
            // No download without the safety copy.
            log(QStringLiteral("Erreur : ") + (why.isEmpty() ? QStringLiteral("agenda.dat illisible") : why));
            FtpDesactive(true);
            return done();
        }
    }
    log(QStringLiteral("sauvegarde ok"));
    log(QStringLiteral("Téléchargement de ") + mirror().nomAgendaFtp());
    FtpMirror::instance().trayAnimation(1);
    transfers().LastStatusFtp.clear();
    Q_EMIT FtpMirror::instance().transferStarted(false);
    const QString downloaded = DataRoot::path("agenda/agendaTmp.dat");
    QFile::remove(downloaded);
    transfers().DownLoadFtp(
        QStringLiteral("/"), mirror().nomAgendaFtp(), agendaFolder(), QStringLiteral("agendaTmp.dat"),
        [downloaded, done](FtpMirror::Status status, const FtpTransfer::Result &result) {
            using Status = FtpMirror::Status;
            // What arrived must be an agenda before it takes the local file's place.
            QByteArray bytes;
            QString unusable;
            if (status == Status::Ok) {
                QFile in(downloaded);
                if (RegularFile::openForReading(in))
                    bytes = in.readAll();
                unusable = unusableDownload(bytes);
                if (!unusable.isEmpty()) {
                    log(QStringLiteral("Erreur : ") + unusable);
                    transfers().refuseDownloadedFile();
                    status = Status::Error;
                }
            } else if (status == Status::Error && result.fileRefused) {
                unusable = QStringLiteral("Le fichier /") + mirror().nomAgendaFtp() +
                           (result.sizeUnchecked ? QStringLiteral(" a été reçu, mais sa taille n'a pas pu être vérifiée : ")
                                                 : QStringLiteral(" n'a pas été reçu en entier : ")) +
                           result.error + QStringLiteral(".");
            }
            QFile::remove(downloaded);
            if (status == Status::Error) {
                if (result.tlsRefused)
                    showTlsRefused(QStringLiteral("\n\nTravail sur le fichier Local de votre disque dur\n\n") +
                                   kReactivate);
                else if (!unusable.isEmpty())
                    Dialogs::msgBox(unusable + QStringLiteral("\n\nIl ne remplace pas votre agenda.\n\nTravail sur "
                                                              "le fichier Local de votre disque dur\n\n") +
                                        kReactivate,
                                    Msg::OkOnly | Msg::Critical, kBoxTitle);
                else
                    showDownloadError();
                FtpDesactive(true);
                MontrerOngletFtp();
            } else if (status == Status::Cancelled) {
                showDownloadStop();
                FtpDesactive(true);
            } else {
                log(QStringLiteral("DownLoad Ok"));
            }
            FtpMirror::instance().trayAnimation(0);
            log(kDashes);
            Q_EMIT FtpMirror::instance().transferFinished(false, status);
            if (status != Status::Ok)
                return done();
            wantTransferWindow(false);
            // The downloaded agenda takes the local file's place in one step, through its owner.
            QString why;
            if (!AgendaEngine::shared().replaceDataFile(QString(), bytes, &why)) {
                log(QStringLiteral("Erreur : agenda.dat n'a pas pu être remplacé ") + why);
                transfers().refuseDownloadedFile();
                FtpDesactive(true);
                return done();
            }
            FtpMirror::clearPendingUpload();
            FtpMirror::setHeldAgendaName(mirror().nomAgendaFtp());
            state().lastDownloadOk = true;
            done();
        },
        true, FtpMirror::kMaxAgendaBytes);
}

}  // namespace

void ReadPreferences(const std::function<void()> &then) {
    // Clicks stay off until the download, when there is one, has ended.
    auto held = std::make_shared<std::optional<ClicksHeld>>(std::in_place);
    bool onInFile = false;
    {
        modEncodeDecode::KeyringAction keyring;
        struct EndOfStart {
            ~EndOfStart() { startAction().reset(); }
        } endOfStart;
        FtpMirror &m = FtpMirror::instance();
        // The tab, the planner's list and the transfer window follow the mirror's settings.
        m.loadPreferences();
        mirror().setIndexAgendaFtp(m.preferences().index);
        onInFile = m.preferences().chkFtp == 1;
        if (m.preferences().chkMp == 1) {
            if (PasswordMessages::show(modEncodeDecode::readMp())) {
                Q_EMIT m.passwordRestored();
            } else {
                MontrerOngletFtp();
                FtpDesactive(true);
            }
        }
    }
    mirror().setNomAgendaFtp(QStringLiteral("agenda.dat"));
    // A mirror held back only because its password could not be read still works
    // on the chosen remote agenda: its re-activation, uploads and pending changes name it.
    if (onInFile)
        mirror().setNomAgendaFtp(FtpMirror::instance().selectedName());
    state().lastDownloadOk = false;
    const auto finish = [held, then] {
        MajTitres(QString());
        EnableButtons(mirrorSwitch() == 1);
        held->reset();
        if (then)
            then();
    };
    if (mirrorSwitch() == 1) {
        mirror().setNomAgendaFtp(FtpMirror::instance().selectedName());
        readFichFtp(finish);
    } else {
        finish();
    }
}

void readFichFtp(const std::function<void()> &then) {
    const auto done = [then] {
        if (then)
            then();
    };
    state().lastDownloadOk = false;
    if (mirror().ftpDesactive())
        return done();

    // Local changes that the server never received are not replaced without asking.
    const QString pending = FtpMirror::pendingUploadName();
    if (!pending.isEmpty()) {
        const Msg::Answer a = Dialogs::msgBox(
            QStringLiteral("Votre agenda local contient des modifications qui n'ont pas été envoyées sur le serveur "
                           "ftp (") +
                pending +
                QStringLiteral(").\n\nOui : envoyer maintenant votre agenda local sur le serveur\nNon : le remplacer "
                               "par l'agenda du serveur (une sauvegarde en sera faite)\nAnnuler : travailler sur le "
                               "fichier local (ftp désactivé provisoirement)"),
            Msg::YesNoCancel | Msg::Question, kBoxTitle);
        if (a == Msg::Cancel) {
            FtpDesactive(true);
            return done();
        }
        if (a == Msg::Yes) {
            // Mine goes up first; the load goes on when it has ended.
            sendCopy(pending, [pending, done](FtpMirror::Status status) {
                if (status != FtpMirror::Status::Ok) {
                    FtpDesactive(true);
                    return done();
                }
                FtpMirror::clearPendingUpload();
                FtpMirror::setHeldAgendaName(pending);
                if (pending == mirror().nomAgendaFtp()) {
                    // The server now holds this very file: nothing to fetch.
                    state().lastDownloadOk = true;
                    return done();
                }
                fetchRemoteAgenda(done);
            });
            return;
        }
    }
    fetchRemoteAgenda(done);
}

void agendaWritten() {
    ++state().writes;
    const int sw = mirrorSwitch();
    const QString inUse = mirror().nomAgendaFtp();
    if (sw != 0 || mirror().ftpDesactive())
        FtpMirror::setPendingUpload(inUse.isEmpty() ? QStringLiteral("agenda.dat") : inUse);
    ProgrammeUpload();
}

void EnableButtons(bool Flags) {
    FtpMirror &m = FtpMirror::instance();
    Q_EMIT m.settingsEditableChanged(Flags);
    m.setCommandsEnabled(FtpMirror::AgendaChoice | FtpMirror::RemoteList, Flags);
    // A countdown stopped here sends nothing: what it had locked is given back.
    if (m.TimerUpload->isActive()) {
        m.TimerUpload->stop();
        m.setCommandsEnabled(FtpMirror::Replacements, true);
    }
    m.trayAnimation(0);
}

void MontrerOngletFtp() { Q_EMIT FtpMirror::instance().settingsTabWanted(); }

void uploadBeforeQuit(const std::function<void()> &then) {
    // An upload under way ends first; a change made meanwhile still goes.
    if (state().uploading) {
        state().afterUpload.push_back([then] { uploadBeforeQuit(then); });
        return;
    }
    if (FtpMirror::instance().TimerUpload->isActive())
        UlFileFtp(QString(), then);
    else
        then();
}

bool lastDownloadSucceeded() { return state().lastDownloadOk; }

}  // namespace AgendaFtp
