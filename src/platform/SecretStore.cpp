#include "platform/SecretStore.h"

#include "platform/Registry.h"
#include "platform/RegularFile.h"
#include "platform/SafeFile.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <memory>
#include <qt6keychain/keychain.h>

namespace {

const QString kService = QStringLiteral("corvane");

// Jobs whose caller stopped waiting. Each lives until its own answer arrives
// (the store writes that answer into the job); meanwhile the store is not asked
// again: QtKeychain runs its jobs one at a time, so a new one would only queue
// behind it, and every queued one could bring its own unlock prompt later.
int g_unanswered = 0;

// What a job said, kept apart from the job and from the caller's wait.
struct Answer {
    bool arrived = false;
    QKeychain::Error error = QKeychain::NoError;
    QString errorString;
    QString text;
    QEventLoop *waiting = nullptr;  // null once the caller stopped waiting
};

// Waits, with the program's timers still running, for `done` or `timeoutMs`.
void waitFor(QEventLoop &loop, const bool &done, int timeoutMs) {
    if (done)
        return;
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

// True, with the reason, while an earlier job still waits for its answer.
bool stillWaiting(QString *error) {
    if (g_unanswered == 0)
        return false;
    if (error)
        *error = QStringLiteral("le trousseau attend encore une réponse");
    return true;
}

// Runs one keychain job (made with new) to its end; the job deletes itself once
// it has answered, however late. Null, with the reason, when the store does not
// answer in time.
template <class JobType>
std::shared_ptr<Answer> runJob(JobType *job, int timeoutMs, QString *error) {
    auto answer = std::make_shared<Answer>();
    job->setAutoDelete(true);
    job->setInsecureFallback(false);
    QObject::connect(job, &QKeychain::Job::finished, job, [answer](QKeychain::Job *j) {
        answer->arrived = true;
        answer->error = j->error();
        answer->errorString = j->errorString();
        if (auto *read = qobject_cast<QKeychain::ReadPasswordJob *>(j))
            answer->text = read->textData();
        if (answer->waiting)
            answer->waiting->quit();
        else
            --g_unanswered;  // a late answer: nobody waits for it any more
    });
    QEventLoop loop;
    answer->waiting = &loop;
    job->start();
    waitFor(loop, answer->arrived, timeoutMs);
    answer->waiting = nullptr;
    if (!answer->arrived) {
        ++g_unanswered;
        if (error)
            *error = QStringLiteral("le trousseau ne répond pas");
        return nullptr;
    }
    return answer;
}

// --- The unlock, asked of the Secret Service itself.
// A locked keyring answers a read whose unlock prompt was dismissed as "not
// found"; asked here first, the prompt shows once and a dismissal is a refusal.

const QString kSecrets = QStringLiteral("org.freedesktop.secrets");
const QString kServicePath = QStringLiteral("/org/freedesktop/secrets");
const QString kServiceInterface = QStringLiteral("org.freedesktop.Secret.Service");
const QString kPromptInterface = QStringLiteral("org.freedesktop.Secret.Prompt");

// One call, answered within `timeoutMs` or not at all (an invalid message).
QDBusMessage callAndWait(const QDBusMessage &call, int timeoutMs) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    QDBusPendingCallWatcher watcher(bus.asyncCall(call, timeoutMs));
    QEventLoop loop;
    bool done = watcher.isFinished();
    QObject::connect(&watcher, &QDBusPendingCallWatcher::finished, &loop, [&] {
        done = true;
        loop.quit();
    });
    waitFor(loop, done, timeoutMs);
    return done ? watcher.reply() : QDBusMessage();
}

QDBusMessage serviceCall(const QString &method, const QList<QVariant> &args, int timeoutMs) {
    QDBusMessage m = QDBusMessage::createMethodCall(kSecrets, kServicePath, kServiceInterface, method);
    m.setArguments(args);
    return callAndWait(m, timeoutMs);
}

// No answer in time (as against an answer that says no).
bool unanswered(const QDBusMessage &m) {
    return m.type() == QDBusMessage::InvalidMessage ||
           (m.type() == QDBusMessage::ErrorMessage && m.errorName() == QLatin1String("org.freedesktop.DBus.Error.NoReply"));
}

QList<QDBusObjectPath> pathsOf(const QVariant &v) {
    return qdbus_cast<QList<QDBusObjectPath>>(v);
}

// Receives the prompt's end.
class PromptWatch : public QObject {
    Q_OBJECT
public:
    QEventLoop loop;
    bool completed = false;
    bool dismissed = false;
public Q_SLOTS:
    void onCompleted(bool wasDismissed, const QDBusVariant &) {
        completed = true;
        dismissed = wasDismissed;
        loop.quit();
    }
};

}  // namespace

KeychainSecrets::KeychainSecrets(int timeoutMs) : timeoutMs_(timeoutMs) {}

bool KeychainSecrets::unlock(QString *error) {
    static const QMetaType registered = qDBusRegisterMetaType<QMap<QString, QString>>();
    Q_UNUSED(registered);
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return true;  // nothing to unlock here; the job will say what is wrong
    // What holds our values: the default collection, and items of ours elsewhere.
    QList<QDBusObjectPath> locked;
    const QDBusMessage alias = serviceCall(QStringLiteral("ReadAlias"), {QStringLiteral("default")}, timeoutMs_);
    if (unanswered(alias)) {
        if (error)
            *error = QStringLiteral("le trousseau ne répond pas");
        return false;
    }
    if (alias.type() != QDBusMessage::ReplyMessage)
        return true;  // no Secret Service of this kind: the job asks the store its own way
    const QDBusObjectPath collection = qdbus_cast<QDBusObjectPath>(alias.arguments().value(0));
    if (collection.path().size() > 1) {
        QDBusMessage get = QDBusMessage::createMethodCall(kSecrets, collection.path(),
                                                          QStringLiteral("org.freedesktop.DBus.Properties"),
                                                          QStringLiteral("Get"));
        get.setArguments({QStringLiteral("org.freedesktop.Secret.Collection"), QStringLiteral("Locked")});
        const QDBusMessage r = callAndWait(get, timeoutMs_);
        if (r.type() == QDBusMessage::ReplyMessage &&
            qdbus_cast<QDBusVariant>(r.arguments().value(0)).variant().toBool())
            locked << collection;
    }
    QMap<QString, QString> ours{{QStringLiteral("server"), kService}};
    const QDBusMessage search = serviceCall(QStringLiteral("SearchItems"), {QVariant::fromValue(ours)}, timeoutMs_);
    if (search.type() == QDBusMessage::ReplyMessage)
        for (const QDBusObjectPath &item : pathsOf(search.arguments().value(1)))
            if (!locked.contains(item))
                locked << item;
    if (locked.isEmpty())
        return true;

    const QDBusMessage unlocked =
        serviceCall(QStringLiteral("Unlock"), {QVariant::fromValue(locked)}, timeoutMs_);
    if (unlocked.type() != QDBusMessage::ReplyMessage) {
        if (error)
            *error = unanswered(unlocked) ? QStringLiteral("le trousseau ne répond pas") : unlocked.errorMessage();
        return false;
    }
    const QString prompt = qdbus_cast<QDBusObjectPath>(unlocked.arguments().value(1)).path();
    if (prompt.size() <= 1)
        return true;  // unlocked without asking the user
    // One prompt; the user's answer, or the end of the wait, decides.
    PromptWatch watch;
    bus.connect(kSecrets, prompt, kPromptInterface, QStringLiteral("Completed"), &watch,
                SLOT(onCompleted(bool,QDBusVariant)));
    QDBusMessage show = QDBusMessage::createMethodCall(kSecrets, prompt, kPromptInterface, QStringLiteral("Prompt"));
    show.setArguments({QString()});
    const QDBusMessage shown = callAndWait(show, timeoutMs_);
    if (shown.type() == QDBusMessage::ReplyMessage)
        waitFor(watch.loop, watch.completed, timeoutMs_);
    bus.disconnect(kSecrets, prompt, kPromptInterface, QStringLiteral("Completed"), &watch,
                   SLOT(onCompleted(bool,QDBusVariant)));
    if (!watch.completed) {
        // Given up: the prompt goes away rather than answer nobody.
        bus.asyncCall(QDBusMessage::createMethodCall(kSecrets, prompt, kPromptInterface, QStringLiteral("Dismiss")));
        if (error)
            *error = QStringLiteral("le trousseau ne répond pas");
        return false;
    }
    if (watch.dismissed) {
        if (error)
            *error = QStringLiteral("déverrouillage du trousseau refusé");
        return false;
    }
    return true;
}

SecretBackend::Result KeychainSecrets::read(const QString &name, QString *value, QString *error) {
    return readValue(name, value, error, true);
}

SecretBackend::Result KeychainSecrets::readValue(const QString &name, QString *value, QString *error,
                                                 bool unlockFirst) {
    if (stillWaiting(error) || (unlockFirst && !unlock(error)))
        return Result::Failed;
    auto *job = new QKeychain::ReadPasswordJob(kService);
    job->setKey(name);
    const auto answer = runJob(job, timeoutMs_, error);
    if (!answer)
        return Result::Failed;
    if (answer->error == QKeychain::EntryNotFound)
        return Result::Missing;
    if (answer->error != QKeychain::NoError) {
        if (error)
            *error = answer->errorString;
        return Result::Failed;
    }
    *value = answer->text;
    return Result::Found;
}

bool KeychainSecrets::write(const QString &name, const QString &value, QString *error) {
    if (stillWaiting(error) || !unlock(error))
        return false;
    auto *job = new QKeychain::WritePasswordJob(kService);
    job->setKey(name);
    job->setTextData(value);
    const auto answer = runJob(job, timeoutMs_, error);
    if (!answer)
        return false;
    if (answer->error != QKeychain::NoError) {
        if (error)
            *error = answer->errorString;
        return false;
    }
    return true;
}

bool KeychainSecrets::remove(const QString &name, QString *error) {
    if (stillWaiting(error) || !unlock(error))
        return false;
    auto *job = new QKeychain::DeletePasswordJob(kService);
    job->setKey(name);
    const auto answer = runJob(job, timeoutMs_, error);
    if (!answer)
        return false;
    if (answer->error != QKeychain::NoError && answer->error != QKeychain::EntryNotFound) {
        if (error)
            *error = answer->errorString;
        return false;
    }
    return true;
}

bool KeychainSecrets::available() {
    // No session bus at all: nothing to ask.
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS") &&
        (runtime.isEmpty() || !QFileInfo::exists(runtime + "/bus")))
        return false;
    // A read of a name that is never written: a store that answers says "not found".
    // Asked without unlocking: a locked keyring still answers, and its prompt
    // belongs to the first action that needs a value.
    QString value, error;
    return readValue(QStringLiteral("presence"), &value, &error, false) != Result::Failed;
}

// --- File fallback.

FileSecrets::FileSecrets(const QString &folder) : folder_(folder) {}

bool FileSecrets::load(QMap<QString, QString> *values, QString *error) const {
    QFile f(fileName());
    if (!f.exists())
        return true;
    RegularFile::Kind kind;
    if (!RegularFile::openForReading(f, &kind)) {
        if (error)
            *error = RegularFile::whatItIs(kind).isEmpty() ? f.errorString() : RegularFile::whatItIs(kind);
        return false;
    }
    // One "name=value" a line; values are printable text without line breaks.
    for (const QByteArray &line : f.readAll().split('\n')) {
        const QString l = QString::fromUtf8(line).remove('\r');
        const qsizetype eq = l.indexOf('=');
        if (eq > 0)
            values->insert(l.left(eq), l.mid(eq + 1));
    }
    return true;
}

bool FileSecrets::save(const QMap<QString, QString> &values, QString *error) const {
    // The folder is the user's alone, so the file is never readable by others, not
    // even for the moment the safe rewrite's temporary copy exists.
    if (!QDir().mkpath(folder_) ||
        !QFile::setPermissions(folder_, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner)) {
        if (error)
            *error = QStringLiteral("dossier %1 inutilisable").arg(folder_);
        return false;
    }
    QByteArray bytes;
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        bytes += (it.key() + '=' + it.value()).toUtf8() + '\n';
    if (!SafeFile::writeWhole(fileName(), bytes, error))
        return false;
    QFile::setPermissions(fileName(), QFile::ReadOwner | QFile::WriteOwner);
    return true;
}

SecretBackend::Result FileSecrets::read(const QString &name, QString *value, QString *error) {
    QMap<QString, QString> values;
    if (!load(&values, error))
        return Result::Failed;
    if (!values.contains(name))
        return Result::Missing;
    *value = values.value(name);
    return Result::Found;
}

bool FileSecrets::write(const QString &name, const QString &value, QString *error) {
    if (name.contains('=') || name.contains('\n') || value.contains('\n') || value.contains('\r')) {
        if (error)
            *error = QStringLiteral("valeur non enregistrable");
        return false;
    }
    QMap<QString, QString> values;
    if (!load(&values, error))
        return false;
    values.insert(name, value);
    return save(values, error);
}

bool FileSecrets::remove(const QString &name, QString *error) {
    QMap<QString, QString> values;
    if (!load(&values, error))
        return false;
    if (values.remove(name) == 0)
        return true;
    return save(values, error);
}

// --- Fake.

FakeSecrets::FakeSecrets() : previous_(SecretStore::installed()) { SecretStore::setBackend(this); }

FakeSecrets::~FakeSecrets() { SecretStore::setBackend(previous_); }

namespace {
void answerLater(int ms) {
    if (ms <= 0)
        return;
    QEventLoop loop;
    const bool never = false;
    waitFor(loop, never, ms);
}
}  // namespace

SecretBackend::Result FakeSecrets::read(const QString &name, QString *value, QString *error) {
    ++asks;
    answerLater(answerAfterMs);
    if (locked) {
        if (error)
            *error = QStringLiteral("trousseau verrouillé");
        return Result::Failed;
    }
    if (!values.contains(name))
        return Result::Missing;
    *value = values.value(name);
    return Result::Found;
}

bool FakeSecrets::write(const QString &name, const QString &value, QString *error) {
    ++writes;
    ++asks;
    answerLater(answerAfterMs);
    if (failWrites || locked) {
        if (error)
            *error = QStringLiteral("écriture refusée");
        return false;
    }
    values.insert(name, value);
    return true;
}

bool FakeSecrets::remove(const QString &name, QString *) {
    values.remove(name);
    return true;
}

// --- Choice of the back end.

namespace SecretStore {

namespace {
SecretBackend *g_set = nullptr;
std::unique_ptr<SecretBackend> g_chosen;
}  // namespace

QString fallbackFolder() { return QFileInfo(Registry::fileName(Registry::Scope::User)).absolutePath() + "/secrets"; }

SecretBackend &backend() {
    if (g_set)
        return *g_set;
    if (!g_chosen) {
        auto keychain = std::make_unique<KeychainSecrets>();  // asked once per run
        if (keychain->available())
            g_chosen = std::move(keychain);
        else
            g_chosen = std::make_unique<FileSecrets>(fallbackFolder());
    }
    return *g_chosen;
}

SecretBackend *installed() { return g_set; }

void setBackend(SecretBackend *b) {
    g_set = b;
    g_chosen.reset();
}

}  // namespace SecretStore

#include "SecretStore.moc"
