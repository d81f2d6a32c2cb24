#include "agenda/engine/BitmapText.h"
#include "agenda/engine/PasswordStore.h"
#include "platform/SecretStore.h"
#include "support/SpecialFiles.h"
#include "support/TestEnv.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QStandardPaths>
#include <csignal>
#include <sys/types.h>

using namespace modEncodeDecode;

TEST(PasswordEncoding, EncodedFormAndItsDecoding) {
    EXPECT_EQ(Encode("", 7), "{0FF0}");
    // "A" (65) with step 7 at position 1: 72 = 0x48; "AA": 72, 79 = 0x4F.
    EXPECT_EQ(Encode("A", 7), "{048FF0}");
    EXPECT_EQ(Encode("AA", 7), "{0484FFF0}");
    // Values below 16 get their leading zero: code 1 with step 255 wraps to 0.
    EXPECT_EQ(Encode(QString(QChar(1)), 255), "{000FF0}");
    for (const char *shortText : {"", "{0FF0}", "abcdef"})
        EXPECT_EQ(Decode(shortText, 7), QString()) << shortText;
    for (int step : {1, 7, 200, 255}) {
        QString all;
        for (int c = 1; c < 256; ++c)
            all += QChar(c);  // Latin-1 codes: the code page holds every one but 0x80-0x9F
        for (int c = 0x80; c < 0xA0; ++c)
            all[c - 1] = QChar('x');
        const QString encoded = Encode(all, step);
        EXPECT_EQ(encoded.size(), 2 * all.size() + 6);
        EXPECT_TRUE(QRegularExpression("^\\{0[0-9A-F]+FF0\\}$").match(encoded).hasMatch());
        EXPECT_EQ(Decode(encoded, step), all) << step;
    }
}

TEST(PasswordEncoding, StrCRC32OfTheUtf16Bytes) {
    const struct {
        QString text;
        qint32 crc;
    } cases[] = {{"", 0}, {"a", 1027557401}, {"ab", -183155105}, {"{0FF0}", 448249004}, {"Corvane", 788354571}};
    for (const auto &c : cases)
        EXPECT_EQ(modCRC32::StrCRC32(c.text), c.crc) << c.text.toStdString();
}

class PasswordStoreTest : public CorvaneTest {
protected:
    void SetUp() override {
        CorvaneTest::SetUp();
        resetForTests();
        secrets = secretStore.get();
        const PasswordResult first = InitImagePassWord();
        EXPECT_TRUE(first.ok);
        EXPECT_TRUE(first.notices.isEmpty());
    }
    void TearDown() override {
        // The store tells; it never shows a box itself.
        EXPECT_EQ(dialogs->shown.size(), 0u);
        resetForTests();
        CorvaneTest::TearDown();
    }
    PasswordResult store(const QString &plain) {
        motDePasseFtp = Encode(plain);
        last = writeMp();
        return last;
    }
    QString restored() {
        motDePasseFtp = "stale";
        last = readMp();
        return last ? Decode(motDePasseFtp) : QStringLiteral("<rien>");
    }
    // The kinds and texts of the last result's notices, in order.
    QList<Notice::Kind> kinds() const {
        QList<Notice::Kind> out;
        for (const Notice &n : last.notices)
            out << n.kind;
        return out;
    }
    QStringList texts() const {
        QStringList out;
        for (const Notice &n : last.notices)
            out << n.text;
        return out;
    }
    FakeSecrets *secrets = nullptr;
    PasswordResult last;
};

using Kind = Notice::Kind;
const QString kNoPassword = "Aucun mot de passe enregistré pour le ftp\n\nAllez dans paramètres, onglet ftp pour "
                            "resaisir le mot de passe\nou décochez 'mémoriser le mot de passe' pour le taper "
                            "manuellement à chaque ouverture de Corvane";
const QString kStoreFailure = "Erreur dans writeMp() : \n\nImpossible de mémoriser le mot de passeFaites un "
                              "nouvel essai (ou le mot de passe est trop long)";
const QString kNotBitmap = "Ce n'est pas un format BMP. Abandon du traitement......";

TEST_F(PasswordStoreTest, FirstRunWritesTheLogoAndStoresNoPassword) {
    // The template, carrying the empty text.
    const QByteArray expected =
        BitmapText::hide(templateLogo(), "", secrets->values.value(kSecretKey).toLatin1(), 3, 3, 46).bytes;
    EXPECT_EQ(readFile("agenda/skins/logo_Corvan.bmp"), expected);
    EXPECT_EQ(secrets->values.value(kSecretCheck), "0");
    // The installation's own key and step, made at random.
    EXPECT_EQ(secrets->values.value(kSecretKey).size(), 19);
    EXPECT_EQ(cleMp, secrets->values.value(kSecretKey));
    const int step = secrets->values.value(kSecretStep).toInt();
    EXPECT_GE(step, 1);
    EXPECT_LE(step, 255);
    EXPECT_EQ(ligneMp, 3);
    EXPECT_EQ(pixelDebMp, 3);
    EXPECT_EQ(pixelFinMp, 46);
    EXPECT_EQ(restored(), "<rien>");
    EXPECT_EQ(kinds(), QList<Kind>{Kind::NoPasswordStored});
    EXPECT_EQ(texts(), QStringList{kNoPassword});
    EXPECT_TRUE(motDePasseFtp.isEmpty());
}

TEST_F(PasswordStoreTest, StoredPasswordComesBackAndTheLogoChangesOnlyInItsCarryingBytes) {
    ASSERT_TRUE(store("Mot de passe é!"));
    const QByteArray logo = readFile("agenda/skins/logo_Corvan.bmp");
    const QByteArray tmpl = templateLogo();
    ASSERT_EQ(logo.size(), tmpl.size());
    int changed = 0;
    for (qint64 i = 0; i < logo.size(); ++i) {
        if (logo.at(i) == tmpl.at(i))
            continue;
        ++changed;
        bool carrying = false;
        for (int k = 3; k <= 46; ++k)
            carrying |= BitmapText::carryingOffset(tmpl, 3, k) == i;
        EXPECT_TRUE(carrying) << "byte " << i;
    }
    EXPECT_GT(changed, 0);
    EXPECT_FALSE(logo.contains("Mot de passe"));
    EXPECT_EQ(secrets->values.value(kSecretCheck), QString::number(modCRC32::StrCRC32(Encode("Mot de passe é!"))));
    EXPECT_FALSE(QFile::exists(dataPath("agenda/tmpB.dat")));
    EXPECT_TRUE(last.notices.isEmpty());
    EXPECT_EQ(restored(), "Mot de passe é!");
    EXPECT_TRUE(last.notices.isEmpty());
    // Forgetting stores the empty password; the one in memory serves until the program ends.
    EXPECT_TRUE(hasStoredPassword());
    const PasswordResult forgot = forgetMp();
    EXPECT_TRUE(forgot.ok);
    EXPECT_TRUE(forgot.notices.isEmpty());
    EXPECT_EQ(Decode(motDePasseFtp), "Mot de passe é!");
    EXPECT_FALSE(hasStoredPassword());
    EXPECT_EQ(secrets->values.value(kSecretCheck), "0");
    EXPECT_EQ(restored(), "<rien>");
}

TEST_F(PasswordStoreTest, FailedStoresLeaveThePreviousPasswordRestorable) {
    ASSERT_TRUE(store("premier"));
    const QByteArray logoBefore = readFile("agenda/skins/logo_Corvan.bmp");

    EXPECT_FALSE(store(QString(44, 'x')));  // longer than the logo carries
    EXPECT_EQ(kinds(), QList<Kind>{Kind::StoreFailed});
    EXPECT_EQ(texts(), QStringList{kStoreFailure});
    EXPECT_EQ(readFile("agenda/skins/logo_Corvan.bmp"), logoBefore);
    EXPECT_EQ(restored(), "premier");

    // The check value cannot be written: the logo goes back as it was, and the
    // message says the secret store refused (no "password too long").
    secrets->failWrites = true;
    EXPECT_FALSE(store("second"));
    EXPECT_EQ(kinds(), QList<Kind>{Kind::KeyringRefused});
    EXPECT_EQ(readFile("agenda/skins/logo_Corvan.bmp"), logoBefore);
    secrets->failWrites = false;
    EXPECT_EQ(restored(), "premier");

    // A logo that is no bitmap: the hider's message, then the store's.
    writeFile("agenda/skins/logo_Corvan.bmp", "texte");
    EXPECT_FALSE(store("troisieme"));
    EXPECT_EQ(kinds(), (QList<Kind>{Kind::NotBitmap, Kind::StoreFailed}));
    EXPECT_EQ(texts(), (QStringList{kNotBitmap, kStoreFailure}));
    EXPECT_EQ(readFile("agenda/skins/logo_Corvan.bmp"), "texte");
}

TEST_F(PasswordStoreTest, RestoreFailsOnAReplacedBrokenOrMissingLogo) {
    ASSERT_TRUE(store("secret"));
    // Another bitmap in place of the logo.
    writeFile("agenda/skins/logo_Corvan.bmp", BitmapText::hide(templateLogo(), "autre", "key", 3, 3, 46).bytes);
    EXPECT_EQ(restored(), "<rien>");
    EXPECT_EQ(kinds(), QList<Kind>{Kind::NoPasswordStored});

    // Not a bitmap at all: the hider's message first.
    writeFile("agenda/skins/logo_Corvan.bmp", "texte");
    EXPECT_EQ(restored(), "<rien>");
    EXPECT_EQ(kinds(), (QList<Kind>{Kind::NotBitmap, Kind::NoPasswordStored}));
    EXPECT_EQ(texts(), (QStringList{kNotBitmap, kNoPassword}));

    // Deleted while the program was stopped: the next start writes it anew and stores nothing.
    QFile::remove(dataPath("agenda/skins/logo_Corvan.bmp"));
    const PasswordResult init = InitImagePassWord();
    EXPECT_TRUE(init.ok);
    EXPECT_TRUE(init.notices.isEmpty());
    EXPECT_EQ(readFile("agenda/skins/logo_Corvan.bmp").left(54), templateLogo().left(54));
    EXPECT_EQ(secrets->values.value(kSecretCheck), "0");
    EXPECT_EQ(restored(), "<rien>");
}

// The logo made a pipe, a device, a socket, a folder or a link to one: the
// start's restore and a "Valider"'s store say which file and what stands there,
// then fail as for a logo that is no bitmap; nothing waits on the pipe, nothing
// reads the device without end, and the entry stays as it stands.
TEST_F(PasswordStoreTest, ALogoThatIsNotAFileIsRefusedByName) {
    ASSERT_TRUE(store("secret"));
    const QString check = secrets->values.value(kSecretCheck);
    const QString logo = dataPath("agenda/skins/logo_Corvan.bmp");
    for (const special_files::Case &c : special_files::kCases) {
        SCOPED_TRACE(c.name);
        QFile::remove(logo);
        QDir(logo).removeRecursively();
        QFile::remove(logo + ".cible");
        ASSERT_TRUE(special_files::make(c.kind, logo));
        const QString why =
            QStringLiteral("Lecture impossible du fichier ") + logo + QStringLiteral(" : ") + QString::fromUtf8(c.whatItIs);
        special_files::runWithinDeadline(5000, [&] {
            EXPECT_EQ(restored(), "<rien>");
            EXPECT_EQ(kinds(), (QList<Kind>{Kind::NotBitmap, Kind::NoPasswordStored}));
            EXPECT_EQ(texts(), (QStringList{why, kNoPassword}));
            EXPECT_FALSE(store("nouveau"));
            EXPECT_EQ(kinds(), (QList<Kind>{Kind::NotBitmap, Kind::StoreFailed}));
            EXPECT_EQ(texts(), (QStringList{why, kStoreFailure}));
            EXPECT_EQ(InitImagePassWord().notices.size(), 0);
            EXPECT_EQ(secrets->values.value(kSecretCheck), check);
        });
        EXPECT_TRUE(special_files::stillThere(c.kind, logo));
    }
}

// The first start writes the logo and stores the empty password: no password
// the user typed. A keyring that does not answer (stopped, or its unlock prompt
// left open) leaves that store undone: nothing is said of it (no "not stored
// yet" for a password nobody typed), nothing is owed, and the restore finds no
// password, as it would have anyway; a restore in the same start says only
// that it could not read.
TEST_F(PasswordStoreTest, TheFirstStartsOwnStoreIsNotSaidWhenTheKeyringDoesNotAnswer) {
    QFile::remove(dataPath("agenda/skins/logo_Corvan.bmp"));
    resetForTests();
    secrets->values.clear();
    secrets->silent = true;
    {
        KeyringAction start;
        last = InitImagePassWord();
        EXPECT_TRUE(last.notices.isEmpty()) << texts().join(" | ").toStdString();
        EXPECT_FALSE(storeOwed());
        EXPECT_EQ(readFile("agenda/skins/logo_Corvan.bmp").left(54), templateLogo().left(54));
        EXPECT_EQ(restored(), "<rien>");
        EXPECT_EQ(kinds(), QList<Kind>{Kind::KeyringNoAnswer});
        EXPECT_EQ(texts(), QStringList{kKeyringNoAnswerMessage + kKeyringNoAnswerReadText});
    }
    // The keyring answers again: nothing comes of that store, and no password is found.
    secrets->silent = false;
    EXPECT_TRUE(storeOwedPassword().notices.isEmpty());
    EXPECT_FALSE(secrets->values.contains(kSecretCheck));
    EXPECT_EQ(restored(), "<rien>");
    EXPECT_EQ(kinds(), QList<Kind>{Kind::NoPasswordStored});
}

// A forget the keyring leaves unanswered is owed, and said as a store is: it
// is done once the keyring answers, and meanwhile the password stays stored.
TEST_F(PasswordStoreTest, AForgetTheKeyringDoesNotAnswerIsSaidAndDoneWhenItAnswers) {
    ASSERT_TRUE(store("secret"));
    secrets->silent = true;
    last = forgetMp();
    EXPECT_FALSE(last.ok);
    EXPECT_EQ(kinds(), QList<Kind>{Kind::KeyringNoAnswer});
    EXPECT_EQ(texts(), QStringList{"Pas de réponse du trousseau de clés du bureau : le trousseau ne répond pas (ou "
                                   "attend encore d'être déverrouillé).\n\nLe mot de passe n'a pas encore pu être "
                                   "oublié : il sera oublié dès que le trousseau répondra, ou restera mémorisé si "
                                   "Corvane est fermé avant."});
    EXPECT_TRUE(storeOwed());
    EXPECT_EQ(Decode(motDePasseFtp), "secret");  // the run's password serves until the close
    secrets->silent = false;
    EXPECT_TRUE(hasStoredPassword());
    last = storeOwedPassword();
    EXPECT_TRUE(last.ok);
    EXPECT_TRUE(last.notices.isEmpty());
    EXPECT_FALSE(storeOwed());
    EXPECT_FALSE(hasStoredPassword());
}

TEST_F(PasswordStoreTest, ACheckValueThatIsNotANumberMeansNoPassword) {
    ASSERT_TRUE(store("secret"));
    for (const char *check : {"0", "abc", ""}) {
        secrets->values.insert(kSecretCheck, check);
        EXPECT_EQ(restored(), "<rien>") << check;
        EXPECT_EQ(kinds(), QList<Kind>{Kind::NoPasswordStored}) << check;
    }
    secrets->values.remove(kSecretCheck);
    EXPECT_EQ(restored(), "<rien>");
}

TEST_F(PasswordStoreTest, EachInstallationHasItsOwnKeyAndStep) {
    const QString key = secrets->values.value(kSecretKey);
    const QString step = secrets->values.value(kSecretStep);
    resetForTests();
    secrets->values.clear();
    InitImagePassWord();
    // 94^19 keys: two equal ones would mean the key is not random.
    EXPECT_NE(secrets->values.value(kSecretKey), key);
    for (QChar c : secrets->values.value(kSecretKey))
        EXPECT_TRUE(c.unicode() > 32 && c.unicode() < 127);
    EXPECT_FALSE(step.isEmpty());
}

// --- Through the file fallback and through a real secret store.

class PasswordStoreBackends : public CorvaneTest {
protected:
    void TearDown() override {
        SecretStore::onAnsweringAgain(nullptr);
        SecretStore::setWaitForTests(0);
        SecretStore::setBackend(secretStore.get());
        resetForTests();
        CorvaneTest::TearDown();
    }
    // Stores, forgets the in-memory state as a new run would, restores.
    void roundTrip(SecretBackend &backend) {
        SecretStore::setBackend(&backend);
        resetForTests();
        InitImagePassWord();
        motDePasseFtp = Encode("cle-du-serveur");
        ASSERT_TRUE(writeMp());
        resetForTests();  // a new run: nothing in memory
        ASSERT_TRUE(readMp());
        EXPECT_EQ(Decode(motDePasseFtp), "cle-du-serveur");
        EXPECT_EQ(dialogs->shown.size(), 0u);
    }
};

TEST_F(PasswordStoreBackends, FileFallbackIsTheUsersAlone) {
    FileSecrets file(tmp->path() + "/secrets");
    roundTrip(file);
    const QFileInfo info(file.fileName());
    EXPECT_EQ(int(info.permissions() & 0x0FFF), int(QFile::ReadUser | QFile::WriteUser));  // 0600
    const QFileInfo folder(tmp->path() + "/secrets");
    EXPECT_FALSE(folder.permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::ExeGroup | QFile::ExeOther));
    QFile f(file.fileName());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray content = f.readAll();
    EXPECT_TRUE(content.contains("ftp/controleMp="));
    EXPECT_FALSE(content.contains("cle-du-serveur"));
}

// The real Secret Service: gnome-keyring in a private D-Bus session that the
// test starts, so the user's own keyring is never touched. The case runs in a
// child of this test program inside that session; in the parent this runs the
// child and checks it passed (false), in the child it says to go on (true).
namespace {

// Runs the current case again in a child of this test program, inside a private
// D-Bus session (dbus-run-session, `sessionArgs` before its "--") with HOME and
// the XDG folders under `home`, `marker` set in its environment; `prepare` is a
// shell line run first in the session, "$0" standing for `prepareProgram`.
void runInPrivateSession(const QString &home, const QString &marker, const QStringList &sessionArgs,
                         const QString &prepare = {}, const QString &prepareProgram = QStringLiteral("sh"),
                         const QMap<QString, QString> &extraEnv = {}) {
    const QString runSession = QStandardPaths::findExecutable("dbus-run-session");
    EXPECT_FALSE(runSession.isEmpty()) << "dbus-run-session missing (scripts/deps.sh installs it)";
    if (runSession.isEmpty())
        return;
    const auto *info = ::testing::UnitTest::GetInstance()->current_test_info();
    QDir().mkpath(home + "/run");
    QFile::setPermissions(home + "/run", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", home);
    env.insert("XDG_RUNTIME_DIR", home + "/run");
    env.insert("XDG_DATA_HOME", home + "/data");
    env.insert("XDG_CONFIG_HOME", home + "/config");
    env.insert(marker, "1");
    for (auto it = extraEnv.cbegin(); it != extraEnv.cend(); ++it)
        env.insert(it.key(), it.value());
    env.remove("DBUS_SESSION_BUS_ADDRESS");
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(runSession, sessionArgs + QStringList{"--", "sh", "-c", prepare + "exec \"$1\" --gtest_filter=\"$2\"",
                                                     prepareProgram, QCoreApplication::applicationFilePath(),
                                                     QStringLiteral("%1.%2").arg(info->test_suite_name(), info->name())});
    EXPECT_TRUE(child.waitForFinished(120000));
    const QString out = QString::fromUtf8(child.readAll());
    EXPECT_EQ(child.exitCode(), 0) << out.toStdString();
    EXPECT_TRUE(out.contains("[  PASSED  ] 1 test")) << out.toStdString();
}

bool insidePrivateKeyring(const QString &home) {
    if (qEnvironmentVariableIsSet("CORVANE_PRIVATE_KEYRING"))
        return true;
    const QString daemon = QStandardPaths::findExecutable("gnome-keyring-daemon");
    EXPECT_FALSE(daemon.isEmpty()) << "gnome-keyring-daemon missing (scripts/deps.sh installs it)";
    if (daemon.isEmpty())
        return false;
    runInPrivateSession(home, "CORVANE_PRIVATE_KEYRING", {},
                        "printf keyring-des-tests | \"$0\" --unlock --components=secrets >/dev/null && ", daemon);
    return false;
}

}  // namespace

TEST_F(PasswordStoreBackends, RealSecretStoreInAPrivateSession) {
    if (!insidePrivateKeyring(tmp->path() + "/home"))
        return;
    KeychainSecrets keyring(10000);
    ASSERT_TRUE(keyring.available());
    roundTrip(keyring);
    QString value, error;
    EXPECT_EQ(keyring.read(kSecretCheck, &value, &error), SecretBackend::Result::Found);
    EXPECT_NE(value, "0");
}

// gnome-keyring stopped (SIGSTOP) when a run starts, resumed later. The run
// keeps the keyring as its store and says the keyring does not answer; the
// password typed meanwhile serves the run and reaches the keyring once it
// answers again; the next start finds it there, and nothing went to the file.
TEST_F(PasswordStoreBackends, AStoppedKeyringKeepsThePasswordTypedMeanwhile) {
    if (!insidePrivateKeyring(tmp->path() + "/home"))
        return;
    // A first run stores a password.
    SecretStore::setWaitForTests(600);
    SecretStore::setBackend(nullptr);
    resetForTests();
    InitImagePassWord();
    motDePasseFtp = Encode("ancien");
    ASSERT_TRUE(writeMp());
    ASSERT_EQ(SecretStore::backend().where(), "keyring");
    const uint daemon = QDBusConnection::sessionBus().interface()->servicePid("org.freedesktop.secrets");
    ASSERT_GT(daemon, 0u);

    // The next run starts with the keyring stopped.
    resetForTests();
    SecretStore::setBackend(nullptr);
    ASSERT_EQ(::kill(pid_t(daemon), SIGSTOP), 0);
    struct Resume {
        pid_t pid;
        ~Resume() { ::kill(pid, SIGCONT); }
    } resumeAtTheEnd{pid_t(daemon)};
    EXPECT_EQ(SecretStore::backend().where(), "keyring");
    PasswordResult start;
    {
        KeyringAction action;
        InitImagePassWord();
        start = readMp();
    }
    EXPECT_FALSE(start.ok);
    ASSERT_EQ(start.notices.size(), 1);
    EXPECT_TRUE(start.notices[0].text.contains("le trousseau ne répond pas")) << start.notices[0].text.toStdString();
    EXPECT_FALSE(start.notices[0].text.contains("Aucun mot de passe"));
    EXPECT_FALSE(start.notices[0].text.contains("refusé"));

    // The password typed again, as the settings ask.
    PasswordResult typed;
    {
        KeyringAction action;
        motDePasseFtp = Encode("nouveau");
        typed = writeMp();
    }
    ASSERT_EQ(typed.notices.size(), 1);
    EXPECT_TRUE(typed.notices[0].text.contains("le trousseau ne répond pas"));
    EXPECT_EQ(Decode(motDePasseFtp), "nouveau");
    EXPECT_TRUE(storeOwed());

    // Resumed: the owed store is made when the keyring answers again.
    SecretStore::onAnsweringAgain([] { storeOwedPassword(); });
    ASSERT_EQ(::kill(pid_t(daemon), SIGCONT), 0);
    EXPECT_TRUE(waitFor([] { return !storeOwed(); }, 10000));
    SecretStore::onAnsweringAgain(nullptr);
    EXPECT_EQ(Decode(motDePasseFtp), "nouveau");
    EXPECT_FALSE(QFile::exists(FileSecrets(SecretStore::fallbackFolder()).fileName()));

    // The next start, the keyring answering.
    resetForTests();
    SecretStore::setBackend(nullptr);
    ASSERT_EQ(SecretStore::backend().where(), "keyring");
    const PasswordResult next = readMp();
    EXPECT_TRUE(next.ok);
    EXPECT_EQ(Decode(motDePasseFtp), "nouveau");
}

// A session whose bus knows how to start a Secret Service (its service file is
// there) but whose start fails has no keyring: the run stores and restores
// through the file, as a session without one does, and never says the keyring
// refused. One that the bus starts is the store.
namespace {
// A Secret Service that is on the bus but answers every call with an error of
// its own, as a keyring running without the means to serve does.
class ErringSecretService : public QDBusVirtualObject {
public:
    QString introspect(const QString &) const override { return {}; }
    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override {
        connection.send(message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.Failed"),
                                                 QStringLiteral("no collection can be opened")));
        return true;
    }
};
}  // namespace

namespace {
// The run's store was chosen while the bus was still starting its Secret Service
// (its program runs and does not answer): that start was the run's one wait.
// The start's reads come back at once, saying the keyring has not answered, and
// the bus's late answer (the program gave up without serving) is announced.
void startStillUnanswered(int waitMs) {
    int heard = 0;
    SecretStore::onAnsweringAgain([&heard] { ++heard; });
    QElapsedTimer clock;
    clock.start();
    QString value, error;
    EXPECT_EQ(SecretStore::backend().read(kSecretCheck, &value, &error), SecretBackend::Result::NoAnswer);
    EXPECT_EQ(error, "le trousseau attend encore une réponse");
    PasswordResult start;
    {
        KeyringAction action;
        InitImagePassWord();
        start = readMp();
    }
    EXPECT_LT(clock.elapsed(), waitMs) << "a second wait after the start's";
    EXPECT_FALSE(start.ok);
    ASSERT_EQ(start.notices.size(), 1);
    EXPECT_EQ(start.notices[0].kind, Notice::Kind::KeyringNoAnswer);
    EXPECT_EQ(start.notices[0].text, kKeyringNoAnswerMessage + kKeyringNoAnswerReadText);
    EXPECT_EQ(heard, 0);
    EXPECT_TRUE(waitFor([&heard] { return heard > 0; }, 15000));
    pumpEvents(100);
    EXPECT_EQ(heard, 1);
    SecretStore::onAnsweringAgain(nullptr);
    EXPECT_FALSE(QFile::exists(FileSecrets(SecretStore::fallbackFolder()).fileName()));
}
}  // namespace

TEST_F(PasswordStoreBackends, AKeyringTheBusCannotStartLeavesTheRunToTheFile) {
    if (qEnvironmentVariableIsSet("CORVANE_KEYRING_STARTED_BY_BUS")) {
        const QString expected = qEnvironmentVariable("CORVANE_KEYRING_EXPECTED");
        SecretStore::setWaitForTests(qEnvironmentVariableIntValue("CORVANE_KEYRING_WAIT"));
        ErringSecretService erring;
        if (!qEnvironmentVariableIsEmpty("CORVANE_KEYRING_ERRING")) {
            // Owned on a connection of its own, so the store's calls go to it through the bus.
            QDBusConnection service = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "erring-keyring");
            ASSERT_TRUE(service.registerService("org.freedesktop.secrets"));
            ASSERT_TRUE(service.registerVirtualObject("/org/freedesktop/secrets", &erring, QDBusConnection::SubPath));
        }
        SecretStore::setBackend(nullptr);
        resetForTests();
        ASSERT_EQ(SecretStore::backend().where(), expected);
        if (expected == "keyring") {
            // Started, it is on the bus now (its first collection would need a
            // prompt: nothing is stored); still starting, it is a silent keyring.
            EXPECT_EQ(QDBusConnection::sessionBus().interface()->isServiceRegistered("org.freedesktop.secrets").value(),
                      qEnvironmentVariableIsEmpty("CORVANE_KEYRING_WAIT"));
            if (!qEnvironmentVariableIsEmpty("CORVANE_KEYRING_WAIT"))
                startStillUnanswered(qEnvironmentVariableIntValue("CORVANE_KEYRING_WAIT"));
            return;
        }
        // Two runs: one stores a password, the next restores it.
        PasswordResult stored;
        {
            KeyringAction action;
            InitImagePassWord();
            motDePasseFtp = Encode("cle-du-serveur");
            stored = writeMp();
        }
        EXPECT_TRUE(stored.ok);
        EXPECT_TRUE(stored.notices.isEmpty());
        EXPECT_TRUE(QFile::exists(FileSecrets(SecretStore::fallbackFolder()).fileName()));
        resetForTests();
        SecretStore::setBackend(nullptr);
        PasswordResult restored;
        {
            KeyringAction action;
            InitImagePassWord();
            restored = readMp();
        }
        EXPECT_TRUE(restored.ok);
        EXPECT_EQ(Decode(motDePasseFtp), "cle-du-serveur");
        for (const Notice &n : restored.notices)
            EXPECT_FALSE(n.text.startsWith("Le trousseau de clés du bureau a refusé l'accès")) << n.text.toStdString();
        return;
    }
    const QString daemon = QStandardPaths::findExecutable("gnome-keyring-daemon");
    ASSERT_FALSE(daemon.isEmpty()) << "gnome-keyring-daemon missing (scripts/deps.sh installs it)";
    const struct {
        const char *what;
        QString exec;
        QString where;
        QString waitMs;  // the keyring's wait in the child; empty: the program's own
        bool erring = false;  // a Secret Service already running that answers with errors
    } cases[] = {
        {"its program ends at once", "/bin/false", "fichier", {}},
        {"its program is missing", tmp->path() + "/nulle-part/gnome-keyring-daemon", "fichier", {}},
        {"it starts", daemon + " --start --foreground --components=secrets", "keyring", {}},
        // Neither started nor failed within the wait: a keyring slow to come, kept as a silent one is.
        // (Its program gives up after a while, so the bus answers the start late.)
        {"its start goes unanswered", "/bin/sh -c \"sleep 5; exit 1\"", "keyring", "1500"},
        // Running, but answering every call with an error of its own: no store to count on.
        {"it runs and answers with errors", "/bin/false", "fichier", {}, true},
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // A bus of the test's own: this one service file, nothing else it could start.
        const QString dir = tmp->path() + QStringLiteral("/bus%1").arg(++n);
        ASSERT_TRUE(QDir().mkpath(dir + "/services"));
        QFile service(dir + "/services/org.freedesktop.secrets.service");
        ASSERT_TRUE(service.open(QIODevice::WriteOnly));
        service.write("[D-BUS Service]\nName=org.freedesktop.secrets\nExec=" + c.exec.toUtf8() + "\n");
        service.close();
        QFile config(dir + "/session.conf");
        ASSERT_TRUE(config.open(QIODevice::WriteOnly));
        config.write("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                     " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                     "<busconfig>\n  <type>session</type>\n  <keep_umask/>\n"
                     "  <listen>unix:tmpdir=" + dir.toUtf8() + "</listen>\n  <auth>EXTERNAL</auth>\n"
                     "  <servicedir>" + dir.toUtf8() + "/services</servicedir>\n"
                     "  <policy context=\"default\">\n    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
                     "    <allow eavesdrop=\"true\"/>\n    <allow own=\"*\"/>\n  </policy>\n</busconfig>\n");
        config.close();
        runInPrivateSession(dir + "/home", "CORVANE_KEYRING_STARTED_BY_BUS", {"--config-file=" + config.fileName()}, {},
                            QStringLiteral("sh"), {{"CORVANE_KEYRING_EXPECTED", c.where}, {"CORVANE_KEYRING_WAIT", c.waitMs},
                             {"CORVANE_KEYRING_ERRING", c.erring ? QStringLiteral("1") : QString()}});
    }
}
