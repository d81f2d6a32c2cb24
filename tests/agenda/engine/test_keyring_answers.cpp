#include "agenda/engine/PasswordStore.h"
#include "platform/SecretStore.h"
#include "support/FakeSecretService.h"
#include "support/TestEnv.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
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

// A read whose answer comes after the wait has ended: the read fails, the store is
// not asked again meanwhile, and the late answer lands in a job that still lives
// (run under AddressSanitizer, a job freed too early shows as a use after free).
TEST_F(KeyringAnswers, ALateAnswerLandsInAJobThatStillLives) {
    if (!insidePrivateBus())
        return;
    service.addItem("ftp/controleMp", "corvane", "-123456");
    service.firstSessionDelayMs = 1500;
    KeychainSecrets keyring(300);
    QString value, error;
    EXPECT_EQ(keyring.read("ftp/controleMp", &value, &error), SecretBackend::Result::Failed);
    EXPECT_EQ(error, "le trousseau ne répond pas");
    EXPECT_EQ(service.sessionsAnswered, 0);

    // While that answer is on its way, a second read fails at once without asking.
    error.clear();
    EXPECT_EQ(keyring.read("ftp/controleMp", &value, &error), SecretBackend::Result::Failed);
    EXPECT_EQ(error, "le trousseau attend encore une réponse");
    EXPECT_EQ(service.sessionsOpened, 1);

    // The late answer arrives, finishes its own job and is dropped.
    waitUntil([&] { return service.sessionsAnswered >= 1; }, 5000);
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

// The start's restore on a locked keyring whose prompt is dismissed: one prompt
// for the whole restore, and the box names the keyring's refusal, not a missing password.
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
    KeychainSecrets keyring(5000);
    SecretStore::setBackend(&keyring);

    const struct {
        const char *what;
        bool dismiss;
        bool ok;
        QString password;
        QList<Notice::Kind> notices;
    } cases[] = {
        {"dismissed", true, false, "", {Notice::Kind::KeyringRefused}},
        {"unlocked", false, true, "cle-du-serveur", {}},
    };
    for (const auto &c : cases) {
        resetForTests();  // a new run: nothing in memory
        service.locked = true;
        service.dismissPrompts = c.dismiss;
        service.promptsShown = 0;
        const PasswordResult r = readMp();
        EXPECT_EQ(r.ok, c.ok) << c.what;
        EXPECT_EQ(Decode(motDePasseFtp), c.password) << c.what;
        QList<Notice::Kind> kinds;
        for (const Notice &n : r.notices)
            kinds << n.kind;
        EXPECT_EQ(kinds, c.notices) << c.what;
        if (!r.notices.isEmpty()) {
            EXPECT_EQ(r.notices.first().text, kKeyringRefusedMessage + kKeyringReadText) << c.what;
        }
        EXPECT_EQ(service.promptsShown, 1) << c.what;
    }
}
