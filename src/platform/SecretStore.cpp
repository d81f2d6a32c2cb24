#include "platform/SecretStore.h"

#include "platform/Registry.h"
#include "platform/RegularFile.h"
#include "platform/SafeFile.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusReply>
#include <QDBusVariant>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <climits>
#include <memory>
#include <qt6keychain/keychain.h>

namespace {

const QString kService = QStringLiteral("corvane");

// Jobs whose caller stopped waiting. Each lives until its own answer arrives
// (the store writes that answer into the job); meanwhile the store is not asked
// again: QtKeychain runs its jobs one at a time, so a new one would only queue
// behind it, and every queued one could bring its own unlock prompt later.
int g_unanswered = 0;

// A call to the store that may answer after its caller stopped waiting.
struct Pending {
    bool arrived = false;
    QEventLoop *waiting = nullptr;  // null once the caller stopped waiting
};

// What a job said, kept apart from the job and from the caller's wait.
struct Answer : Pending {
    QKeychain::Error error = QKeychain::NoError;
    QString errorString;
    QString text;
};

// Waits, with the program's timers still running, for `done` or `timeoutMs`.
void waitFor(QEventLoop &loop, const bool &done, int timeoutMs) {
    if (done)
        return;
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

const QString kNoAnswer = QStringLiteral("le trousseau ne répond pas");

// The answer of a pending call has arrived: its caller stops waiting, or, when
// it gave up, the call no longer counts as unanswered, and once none does the
// store is said to answer again.
void answerArrived(Pending &pending) {
    pending.arrived = true;
    if (pending.waiting)
        pending.waiting->quit();
    else if (--g_unanswered == 0)
        SecretStore::announceAnsweringAgain();
}

// Waits for a pending call's answer; false when none came in time, the call
// then counting as unanswered until its answer arrives.
bool waitForAnswer(Pending &pending, int timeoutMs) {
    QEventLoop loop;
    pending.waiting = &loop;
    waitFor(loop, pending.arrived, timeoutMs);
    pending.waiting = nullptr;
    if (!pending.arrived)
        ++g_unanswered;
    return pending.arrived;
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
        answer->error = j->error();
        answer->errorString = j->errorString();
        if (auto *read = qobject_cast<QKeychain::ReadPasswordJob *>(j))
            answer->text = read->textData();
        answerArrived(*answer);
    });
    job->start();
    if (!waitForAnswer(*answer, timeoutMs)) {
        if (error)
            *error = kNoAnswer;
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

// The reply to a question asked of the Secret Service, however late it comes.
struct Reply : Pending {
    QDBusMessage message;
};

// Sends `m`, its answer awaited without a limit: however late it comes, it
// lands in the reply and counts as a pending call's answer.
std::shared_ptr<Reply> askWithoutLimit(const QDBusMessage &m) {
    auto reply = std::make_shared<Reply>();
    auto *watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(m, INT_MAX));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [reply, watcher] {
        reply->message = watcher->reply();
        watcher->deleteLater();
        answerArrived(*reply);
    });
    return reply;
}

// Asks the name of the default collection: a question that never brings a
// prompt (a locked keyring answers it too).
std::shared_ptr<Reply> askDefaultCollection() {
    QDBusMessage m = QDBusMessage::createMethodCall(kSecrets, kServicePath, kServiceInterface,
                                                    QStringLiteral("ReadAlias"));
    m.setArguments({QStringLiteral("default")});
    return askWithoutLimit(m);
}

// After a call the store left unanswered (a stopped keyring): one question
// behind it counts as a call still waiting, as a silent job does, so the run's
// next calls do not wait again, and its answer says the store answers again.
void watchForAnswer() {
    if (!QDBusConnection::sessionBus().isConnected())
        return;
    askDefaultCollection();
    ++g_unanswered;
}

// An unlock prompt shown to the user. It is the user's: when the wait ends
// before the user has answered, it stays open (withdrawing it from under the
// keyring breaks the keyring), and the next call waits on it again rather than
// bring a second one. Lives until its answer arrives.
class OpenPrompt : public QObject {
    Q_OBJECT
public:
    explicit OpenPrompt(const QString &path) : path_(path) {
        QDBusConnection::sessionBus().connect(kSecrets, path_, kPromptInterface, QStringLiteral("Completed"), this,
                                              SLOT(onCompleted(bool,QDBusVariant)));
    }
    ~OpenPrompt() override {
        QDBusConnection::sessionBus().disconnect(kSecrets, path_, kPromptInterface, QStringLiteral("Completed"),
                                                 this, SLOT(onCompleted(bool,QDBusVariant)));
    }
    bool completed = false;
    bool dismissed = false;
    QEventLoop *waiting = nullptr;  // the call that waits on it, if any

public Q_SLOTS:
    void onCompleted(bool wasDismissed, const QDBusVariant &);

private:
    QString path_;
};

OpenPrompt *g_openPrompt = nullptr;

void OpenPrompt::onCompleted(bool wasDismissed, const QDBusVariant &) {
    if (completed)
        return;
    completed = true;
    dismissed = wasDismissed;
    if (waiting) {
        waiting->quit();
        return;
    }
    // Answered after the wait: a late unlock serves the next call.
    if (g_openPrompt == this)
        g_openPrompt = nullptr;
    deleteLater();
    if (!wasDismissed)
        SecretStore::announceAnsweringAgain();
}

// What the open prompt came to, once waited on: Done once unlocked, Failed when
// dismissed, NoAnswer while it is still open (it then stays open).
SecretBackend::Result promptOutcome(QString *error) {
    OpenPrompt *prompt = g_openPrompt;
    if (!prompt->completed) {
        if (error)
            *error = QStringLiteral("le trousseau n'a pas encore répondu");
        return SecretBackend::Result::NoAnswer;
    }
    g_openPrompt = nullptr;
    const bool dismissed = prompt->dismissed;
    prompt->deleteLater();
    if (dismissed) {
        if (error)
            *error = QStringLiteral("déverrouillage du trousseau refusé");
        return SecretBackend::Result::Failed;
    }
    return SecretBackend::Result::Done;
}

// Waits on the prompt left open by an earlier call, as long as a call waits.
SecretBackend::Result waitOnPrompt(int timeoutMs, QString *error) {
    OpenPrompt *prompt = g_openPrompt;
    if (prompt->waiting)
        return promptOutcome(error);  // a call further out already waits on it
    QEventLoop loop;
    prompt->waiting = &loop;
    waitFor(loop, prompt->completed, timeoutMs);
    prompt->waiting = nullptr;
    return promptOutcome(error);
}

// No answer within the wait: said so, and the store watched for its return.
SecretBackend::Result noAnswer(QString *error) {
    watchForAnswer();
    if (error)
        *error = kNoAnswer;
    return SecretBackend::Result::NoAnswer;
}

}  // namespace

KeychainSecrets::KeychainSecrets(int timeoutMs) : timeoutMs_(timeoutMs) {}

SecretBackend::Result KeychainSecrets::unlock(QString *error) {
    static const QMetaType registered = qDBusRegisterMetaType<QMap<QString, QString>>();
    Q_UNUSED(registered);
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return Result::Done;  // nothing to unlock here; the job will say what is wrong
    if (g_openPrompt)
        return waitOnPrompt(timeoutMs_, error);
    // What holds our values: the default collection, and items of ours elsewhere.
    QList<QDBusObjectPath> locked;
    const QDBusMessage alias = serviceCall(QStringLiteral("ReadAlias"), {QStringLiteral("default")}, timeoutMs_);
    if (unanswered(alias))
        return noAnswer(error);
    if (alias.type() != QDBusMessage::ReplyMessage)
        return Result::Done;  // no Secret Service of this kind: the job asks the store its own way
    const QDBusObjectPath collection = qdbus_cast<QDBusObjectPath>(alias.arguments().value(0));
    if (collection.path().size() > 1) {
        QDBusMessage get = QDBusMessage::createMethodCall(kSecrets, collection.path(),
                                                          QStringLiteral("org.freedesktop.DBus.Properties"),
                                                          QStringLiteral("Get"));
        get.setArguments({QStringLiteral("org.freedesktop.Secret.Collection"), QStringLiteral("Locked")});
        const QDBusMessage r = callAndWait(get, timeoutMs_);
        if (unanswered(r))
            return noAnswer(error);
        if (r.type() == QDBusMessage::ReplyMessage &&
            qdbus_cast<QDBusVariant>(r.arguments().value(0)).variant().toBool())
            locked << collection;
    }
    QMap<QString, QString> ours{{QStringLiteral("server"), kService}};
    const QDBusMessage search = serviceCall(QStringLiteral("SearchItems"), {QVariant::fromValue(ours)}, timeoutMs_);
    if (unanswered(search))
        return noAnswer(error);
    if (search.type() == QDBusMessage::ReplyMessage)
        for (const QDBusObjectPath &item : pathsOf(search.arguments().value(1)))
            if (!locked.contains(item))
                locked << item;
    if (locked.isEmpty())
        return Result::Done;

    const QDBusMessage unlocked =
        serviceCall(QStringLiteral("Unlock"), {QVariant::fromValue(locked)}, timeoutMs_);
    if (unanswered(unlocked))
        return noAnswer(error);
    if (unlocked.type() != QDBusMessage::ReplyMessage) {
        if (error)
            *error = unlocked.errorMessage();
        return Result::Failed;
    }
    const QString prompt = qdbus_cast<QDBusObjectPath>(unlocked.arguments().value(1)).path();
    if (prompt.size() <= 1)
        return Result::Done;  // unlocked without asking the user
    // One prompt; the user's answer, or the end of the wait, decides. Its answer
    // is this call's from the moment it is asked for, even while that request runs.
    auto *open = new OpenPrompt(prompt);
    g_openPrompt = open;
    QEventLoop loop;
    open->waiting = &loop;
    QDBusMessage show = QDBusMessage::createMethodCall(kSecrets, prompt, kPromptInterface, QStringLiteral("Prompt"));
    show.setArguments({QString()});
    const QDBusMessage shown = callAndWait(show, timeoutMs_);
    if (shown.type() != QDBusMessage::ReplyMessage && !open->completed) {
        // Never shown: nothing is left open.
        g_openPrompt = nullptr;
        delete open;
        if (unanswered(shown))
            return noAnswer(error);
        if (error)
            *error = shown.errorMessage();
        return Result::Failed;
    }
    waitFor(loop, open->completed, timeoutMs_);
    open->waiting = nullptr;
    return promptOutcome(error);
}

SecretBackend::Result KeychainSecrets::read(const QString &name, QString *value, QString *error) {
    return readValue(name, value, error, true);
}

SecretBackend::Result KeychainSecrets::readValue(const QString &name, QString *value, QString *error,
                                                 bool unlockFirst) {
    if (stillWaiting(error))
        return Result::NoAnswer;
    if (unlockFirst) {
        const Result unlocked = unlock(error);
        if (unlocked != Result::Done)
            return unlocked;
    }
    auto *job = new QKeychain::ReadPasswordJob(kService);
    job->setKey(name);
    const auto answer = runJob(job, timeoutMs_, error);
    if (!answer)
        return Result::NoAnswer;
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

SecretBackend::Result KeychainSecrets::write(const QString &name, const QString &value, QString *error) {
    if (stillWaiting(error))
        return Result::NoAnswer;
    if (const Result unlocked = unlock(error); unlocked != Result::Done)
        return unlocked;
    auto *job = new QKeychain::WritePasswordJob(kService);
    job->setKey(name);
    job->setTextData(value);
    const auto answer = runJob(job, timeoutMs_, error);
    if (!answer)
        return Result::NoAnswer;
    if (answer->error != QKeychain::NoError) {
        if (error)
            *error = answer->errorString;
        return Result::Failed;
    }
    return Result::Done;
}

SecretBackend::Result KeychainSecrets::remove(const QString &name, QString *error) {
    if (stillWaiting(error))
        return Result::NoAnswer;
    if (const Result unlocked = unlock(error); unlocked != Result::Done)
        return unlocked;
    auto *job = new QKeychain::DeletePasswordJob(kService);
    job->setKey(name);
    const auto answer = runJob(job, timeoutMs_, error);
    if (!answer)
        return Result::NoAnswer;
    if (answer->error != QKeychain::NoError && answer->error != QKeychain::EntryNotFound) {
        if (error)
            *error = answer->errorString;
        return Result::Failed;
    }
    return Result::Done;
}

// The Secret Service's answer to the question that never brings a prompt. Left
// unanswered within the wait, it counts as a call still waiting, as a job does:
// the run's next call does not wait a second time, and its late answer is announced.
QDBusMessage askWithoutPrompt(int timeoutMs) {
    const auto reply = askDefaultCollection();
    return waitForAnswer(*reply, timeoutMs) ? reply->message : QDBusMessage();
}

bool KeychainSecrets::answersWithoutError() {
    // An error of its own (a keyring running but unable to serve) leaves the
    // run to the file; a reply, or none within the wait, keeps it.
    const QDBusMessage answer = askWithoutPrompt(timeoutMs_);
    return answer.type() != QDBusMessage::ErrorMessage || unanswered(answer);
}

KeychainSecrets::Start KeychainSecrets::startOnDemand() {
    // The bus is asked to start it, and answers for it. A start that fails (its
    // program missing or ending at once) leaves no keyring to ask.
    QDBusMessage start = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
                                                        QStringLiteral("/org/freedesktop/DBus"),
                                                        QStringLiteral("org.freedesktop.DBus"),
                                                        QStringLiteral("StartServiceByName"));
    start.setArguments({kSecrets, 0u});
    // A start left unanswered within the wait is the run's one wait, as a silent
    // keyring's call is: the calls after it do not wait again, and the bus's late
    // answer (started at last, or given up) is announced.
    const auto reply = askWithoutLimit(start);
    if (!waitForAnswer(*reply, timeoutMs_))
        return Start::Unanswered;
    const QDBusMessage &started = reply->message;
    if (unanswered(started))
        return Start::Unanswered;
    return started.type() == QDBusMessage::ReplyMessage ? Start::Started : Start::Failed;
}

bool KeychainSecrets::available() {
    // No session bus at all: nothing to ask.
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS") &&
        (runtime.isEmpty() || !QFileInfo::exists(runtime + "/bus")))
        return false;
    // A Secret Service running, or one the bus starts on demand, is the store of
    // this session even while it does not answer (stopped, busy): the bus itself
    // says it is there, so such a keyring never sends the run to the file. One
    // that answers with an error of its own, or that cannot be started, does.
    if (QDBusConnectionInterface *bus = QDBusConnection::sessionBus().interface()) {
        const QDBusReply<bool> running = bus->isServiceRegistered(kSecrets);
        if (running.isValid() && running.value())
            return answersWithoutError();
        const QDBusReply<QStringList> startable = bus->activatableServiceNames();
        if (startable.isValid() && startable.value().contains(kSecrets)) {
            switch (startOnDemand()) {
            case Start::Started:
                return answersWithoutError();
            case Start::Unanswered:
                return true;  // a keyring slow to come, kept as a silent one is
            case Start::Failed:
                break;  // perhaps another kind of store, asked below
            }
        }
    }
    // Another kind of store: a read of a name that is never written; one that
    // answers says "not found". Asked without unlocking: a locked keyring still
    // answers, and its prompt belongs to the first action that needs a value.
    QString value, error;
    const Result r = readValue(QStringLiteral("presence"), &value, &error, false);
    return r == Result::Found || r == Result::Missing;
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
            *error = RegularFile::standsInTheWay(kind) ? RegularFile::whatItIs(kind) : f.errorString();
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

SecretBackend::Result FileSecrets::write(const QString &name, const QString &value, QString *error) {
    if (name.contains('=') || name.contains('\n') || value.contains('\n') || value.contains('\r')) {
        if (error)
            *error = QStringLiteral("valeur non enregistrable");
        return Result::Failed;
    }
    QMap<QString, QString> values;
    if (!load(&values, error))
        return Result::Failed;
    values.insert(name, value);
    return save(values, error) ? Result::Done : Result::Failed;
}

SecretBackend::Result FileSecrets::remove(const QString &name, QString *error) {
    QMap<QString, QString> values;
    if (!load(&values, error))
        return Result::Failed;
    if (values.remove(name) == 0)
        return Result::Done;
    return save(values, error) ? Result::Done : Result::Failed;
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
    if (silent) {
        if (error)
            *error = kNoAnswer;
        return Result::NoAnswer;
    }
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

SecretBackend::Result FakeSecrets::write(const QString &name, const QString &value, QString *error) {
    ++writes;
    ++asks;
    answerLater(answerAfterMs);
    if (silent) {
        if (error)
            *error = kNoAnswer;
        return Result::NoAnswer;
    }
    if (failWrites || locked) {
        if (error)
            *error = QStringLiteral("écriture refusée");
        return Result::Failed;
    }
    values.insert(name, value);
    return Result::Done;
}

SecretBackend::Result FakeSecrets::remove(const QString &name, QString *) {
    if (silent)
        return Result::NoAnswer;
    values.remove(name);
    return Result::Done;
}

// --- Choice of the back end.

namespace SecretStore {

namespace {
SecretBackend *g_set = nullptr;
std::unique_ptr<SecretBackend> g_chosen;
int g_waitMs = 0;
std::function<void()> g_answeringAgain;
}  // namespace

void setWaitForTests(int ms) { g_waitMs = ms; }

void onAnsweringAgain(std::function<void()> f) { g_answeringAgain = std::move(f); }

void announceAnsweringAgain() {
    // Never inside the call that heard it: the listener may ask the store itself.
    QTimer::singleShot(0, QCoreApplication::instance(), [] {
        if (g_answeringAgain)
            g_answeringAgain();
    });
}

QString fallbackFolder() { return QFileInfo(Registry::fileName(Registry::Scope::User)).absolutePath() + "/secrets"; }

SecretBackend &backend() {
    if (g_set)
        return *g_set;
    if (!g_chosen) {
        // Asked once per run.
        auto keychain = g_waitMs > 0 ? std::make_unique<KeychainSecrets>(g_waitMs) : std::make_unique<KeychainSecrets>();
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
