#include "agenda/engine/PasswordStore.h"
#include "platform/SecretStore.h"
#include "support/FakeSecretService.h"
#include "support/TestEnv.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

// The desktop's secret store as it answers when its keyring is locked: through a
// Secret Service of the test's own, on a private session bus that each case
// starts (the case runs again, in a child of this program, inside that bus).

using namespace modEncodeDecode;

namespace {

class KeyringAnswers : public CorvaneTest {
protected:
    void TearDown() override {
        SecretStore::onAnsweringAgain(nullptr);
        SecretStore::setWaitForTests(0);
        SecretStore::setBackend(secretStore.get());
        resetForTests();
        CorvaneTest::TearDown();
    }
    // True in the child, where the case runs; in the parent, runs the child and checks it passed.
    bool insidePrivateBus() {
        if (qEnvironmentVariableIsSet("CORVANE_PRIVATE_BUS")) {
            QString why;
            started = service.start(&why);
            EXPECT_TRUE(started) << why.toStdString();
            return started;
        }
        const QString runSession = QStandardPaths::findExecutable("dbus-run-session");
        EXPECT_FALSE(runSession.isEmpty()) << "dbus-run-session missing (scripts/deps.sh installs it)";
        if (runSession.isEmpty())
            return false;
        const auto *info = ::testing::UnitTest::GetInstance()->current_test_info();
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("CORVANE_PRIVATE_BUS", "1");
        env.remove("DBUS_SESSION_BUS_ADDRESS");
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(runSession, {"--", QCoreApplication::applicationFilePath(),
                                 QStringLiteral("--gtest_filter=%1.%2").arg(info->test_suite_name(), info->name())});
        EXPECT_TRUE(child.waitForFinished(60000));
        const QString out = QString::fromUtf8(child.readAll());
        EXPECT_EQ(child.exitCode(), 0) << out.toStdString();
        EXPECT_TRUE(out.contains("[  PASSED  ] 1 test")) << out.toStdString();
        return false;
    }
    // Runs the event loop until `done` or `ms` have passed.
    static void waitUntil(const std::function<bool()> &done, int ms) {
        QDeadlineTimer deadline(ms);
        while (!done() && !deadline.hasExpired())
            pumpEvents(10);
    }
    FakeSecretService service;
    bool started = false;
};

}  // namespace

// A read whose answer comes after the wait has ended: the read says the store did
// not answer, the store is not asked again meanwhile, and the late answer lands
// in a job that still lives (run under AddressSanitizer, a job freed too early
// shows as a use after free).
TEST_F(KeyringAnswers, ALateAnswerLandsInAJobThatStillLives) {
    if (!insidePrivateBus())
        return;
    service.addItem("ftp/controleMp", "corvane", "-123456");
    // The unlock's own calls are answered at once; a wait of a second leaves them
    // room on a loaded machine, so that it is the job that goes unanswered.
    service.firstSessionDelayMs = 4000;
    KeychainSecrets keyring(1000);
    QString value, error;
    EXPECT_EQ(keyring.read("ftp/controleMp", &value, &error), SecretBackend::Result::NoAnswer);
    EXPECT_EQ(error, "le trousseau ne répond pas");
    EXPECT_EQ(service.sessionsAnswered, 0);

    // While that answer is on its way, a second read fails at once without asking.
    error.clear();
    EXPECT_EQ(keyring.read("ftp/controleMp", &value, &error), SecretBackend::Result::NoAnswer);
    EXPECT_EQ(error, "le trousseau attend encore une réponse");
    EXPECT_EQ(service.sessionsOpened, 1);

    // The late answer arrives, finishes its own job and is dropped.
    waitUntil([&] { return service.sessionsAnswered >= 1; }, 10000);
    ASSERT_GE(service.sessionsAnswered, 1);
    pumpEvents(500);
    value.clear();
    EXPECT_EQ(keyring.read("ftp/controleMp", &value, &error), SecretBackend::Result::Found) << error.toStdString();
    EXPECT_EQ(value, "-123456");
}

// A locked keyring: one unlock prompt per read. Dismissed, the read is refused
// (never "not found", though the value is there); unlocked, the value is read
// and the next read asks nothing.
TEST_F(KeyringAnswers, ALockedKeyringPromptsOnceAndADismissalIsARefusal) {
    if (!insidePrivateBus())
        return;
    service.addItem("ftp/controleMp", "corvane", "-123456");
    service.locked = true;
    KeychainSecrets keyring(5000);
    const struct {
        const char *what;
        bool dismiss;
        SecretBackend::Result result;
        QString value;
        int prompts;  // in all, so far
    } cases[] = {
        {"dismissed", true, SecretBackend::Result::Failed, "", 1},
        {"dismissed again", true, SecretBackend::Result::Failed, "", 2},
        {"unlocked", false, SecretBackend::Result::Found, "-123456", 3},
        {"already unlocked", false, SecretBackend::Result::Found, "-123456", 3},
    };
    for (const auto &c : cases) {
        service.dismissPrompts = c.dismiss;
        QString value, error;
        EXPECT_EQ(keyring.read("ftp/controleMp", &value, &error), c.result) << c.what;
        EXPECT_EQ(value, c.value) << c.what;
        EXPECT_EQ(service.promptsShown, c.prompts) << c.what;
        if (c.dismiss) {
            EXPECT_EQ(error, "déverrouillage du trousseau refusé") << c.what;
        }
    }
}

// The start's restore on a locked keyring: one prompt for the whole restore. Its
// dismissal is named as the keyring's refusal, a prompt still open at the end of
// the wait as a keyring that has not answered, never as a missing password.
TEST_F(KeyringAnswers, TheRestoreOnALockedKeyringAsksOnceAndNamesTheRefusal) {
    if (!insidePrivateBus())
        return;
    // A password stored as any run stores it; its values then live in the keyring.
    resetForTests();
    InitImagePassWord();
    motDePasseFtp = Encode("cle-du-serveur");
    ASSERT_TRUE(writeMp());
    for (auto it = secretStore->values.cbegin(); it != secretStore->values.cend(); ++it)
        service.addItem(it.key(), "corvane", it.value().toUtf8());
    const struct {
        const char *what;
        bool dismiss;
        int answerMs;  // how long the user takes over the prompt
        bool ok;
        QString password;
        QList<Notice::Kind> notices;
        QString text;
    } cases[] = {
        {"dismissed", true, 50, false, "", {Notice::Kind::KeyringRefused}, kKeyringRefusedMessage + kKeyringReadText},
        {"left open", false, 1500, false, "", {Notice::Kind::KeyringNoAnswer},
         kKeyringNoAnswerMessage + kKeyringNoAnswerReadText},
        {"unlocked", false, 50, true, "cle-du-serveur", {}, ""},
    };
    for (const auto &c : cases) {
        resetForTests();  // a new run: nothing in memory
        service.locked = true;
        service.dismissPrompts = c.dismiss;
        service.promptAnswerMs = c.answerMs;
        service.promptsShown = 0;
        KeychainSecrets keyring(500);
        SecretStore::setBackend(&keyring);
        const PasswordResult r = readMp();
        EXPECT_EQ(r.ok, c.ok) << c.what;
        EXPECT_EQ(Decode(motDePasseFtp), c.password) << c.what;
        QList<Notice::Kind> kinds;
        for (const Notice &n : r.notices)
            kinds << n.kind;
        EXPECT_EQ(kinds, c.notices) << c.what;
        if (!r.notices.isEmpty()) {
            EXPECT_EQ(r.notices.first().text, c.text) << c.what;
        }
        EXPECT_EQ(service.promptsShown, 1) << c.what;
        // A prompt left open has its answer before the next run.
        waitUntil([this] { return !service.locked; }, c.dismiss ? 0 : 3000);
        pumpEvents(100);
        SecretStore::setBackend(secretStore.get());
    }
}

// A keyring that does not answer (a stopped daemon) is still the store of the
// run: the session's bus says a Secret Service is there. Its reads say it did
// not answer, never "missing"; nothing goes to the file; once it answers again
// the listener hears it and the same store serves.
TEST_F(KeyringAnswers, AKeyringThatDoesNotAnswerIsStillTheStoreOfTheRun) {
    if (!insidePrivateBus())
        return;
    service.addItem("ftp/controleMp", "corvane", "-123456");
    service.silent = true;
    int heard = 0;
    SecretStore::onAnsweringAgain([&heard] { ++heard; });
    SecretStore::setWaitForTests(300);
    SecretStore::setBackend(nullptr);
    // On the bus, silent: kept. The choice's one question goes unanswered, and
    // the calls after it neither ask nor wait again.
    EXPECT_EQ(SecretStore::backend().where(), "keyring");
    QString value, error;
    EXPECT_EQ(SecretStore::backend().read("ftp/controleMp", &value, &error), SecretBackend::Result::NoAnswer);
    EXPECT_EQ(error, "le trousseau attend encore une réponse");
    EXPECT_EQ(SecretStore::backend().write("ftp/autre", "1", &error), SecretBackend::Result::NoAnswer);
    EXPECT_EQ(service.heldCalls(), 1);
    EXPECT_FALSE(QFile::exists(SecretStore::fallbackFolder() + "/secrets.txt"));
    EXPECT_EQ(heard, 0);

    service.resume();
    waitUntil([&heard] { return heard > 0; }, 5000);
    EXPECT_EQ(heard, 1);
    EXPECT_EQ(SecretStore::backend().where(), "keyring");
    value.clear();
    EXPECT_EQ(SecretStore::backend().read("ftp/controleMp", &value, &error), SecretBackend::Result::Found)
        << error.toStdString();
    EXPECT_EQ(value, "-123456");
}

// The unlock prompt belongs to the user: when the wait ends with it still open,
// it stays open (never withdrawn), the read says the keyring has not answered
// yet, a read meanwhile brings no second prompt, and the user's late unlock
// serves the next read.
TEST_F(KeyringAnswers, AnUnlockPromptLeftOpenStaysOpenAndALateUnlockServesTheNextRead) {
    if (!insidePrivateBus())
        return;
    service.addItem("ftp/controleMp", "corvane", "-123456");
    service.locked = true;
    service.dismissPrompts = false;
    service.promptAnswerMs = 1500;
    int heard = 0;
    SecretStore::onAnsweringAgain([&heard] { ++heard; });
    KeychainSecrets keyring(300);
    for (const char *when : {"first wait", "asked again while it is open"}) {
        QString value, error;
        EXPECT_EQ(keyring.read("ftp/controleMp", &value, &error), SecretBackend::Result::NoAnswer) << when;
        EXPECT_EQ(error, "le trousseau n'a pas encore répondu") << when;
        EXPECT_EQ(service.promptsShown, 1) << when;
        EXPECT_EQ(service.calls.count("Service.Unlock"), 1) << when;
        EXPECT_FALSE(service.calls.contains("Prompt.Dismiss")) << when;
        EXPECT_TRUE(service.locked) << when;
    }
    // The user unlocks, later.
    waitUntil([this] { return !service.locked; }, 5000);
    waitUntil([&heard] { return heard > 0; }, 2000);
    EXPECT_EQ(heard, 1);
    QString value, error;
    EXPECT_EQ(keyring.read("ftp/controleMp", &value, &error), SecretBackend::Result::Found) << error.toStdString();
    EXPECT_EQ(value, "-123456");
    EXPECT_EQ(service.promptsShown, 1);
    EXPECT_FALSE(service.calls.contains("Prompt.Dismiss"));
}

// A keyring that falls silent under an unlock (a stopped daemon) costs one wait,
// as a silent job does: the calls after it neither ask nor wait until it answers
// again, and its return is heard once.
TEST_F(KeyringAnswers, AKeyringSilentUnderTheUnlockCostsOneWait) {
    if (!insidePrivateBus())
        return;
    service.addItem("ftp/controleMp", "corvane", "-123456");
    service.silent = true;
    int heard = 0;
    SecretStore::onAnsweringAgain([&heard] { ++heard; });
    KeychainSecrets keyring(300);
    QString value, error;
    EXPECT_EQ(keyring.read("ftp/controleMp", &value, &error), SecretBackend::Result::NoAnswer);
    EXPECT_EQ(error, "le trousseau ne répond pas");
    const int held = service.heldCalls();
    for (const char *what : {"write", "remove"}) {
        error.clear();
        const SecretBackend::Result r = QByteArray(what) == "write" ? keyring.write("ftp/autre", "1", &error)
                                                                     : keyring.remove("ftp/autre", &error);
        EXPECT_EQ(r, SecretBackend::Result::NoAnswer) << what;
        EXPECT_EQ(error, "le trousseau attend encore une réponse") << what;
        EXPECT_EQ(service.heldCalls(), held) << what;
    }
    EXPECT_EQ(heard, 0);

    service.resume();
    waitUntil([&heard] { return heard > 0; }, 5000);
    pumpEvents(100);
    EXPECT_EQ(heard, 1);
    value.clear();
    EXPECT_EQ(keyring.read("ftp/controleMp", &value, &error), SecretBackend::Result::Found) << error.toStdString();
    EXPECT_EQ(value, "-123456");
}
