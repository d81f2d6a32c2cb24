/*
 * Runs the agenda's FTP transfers against test servers and checks the status line, the log and the
 * files on both sides. A test sets the account, starts a transfer through the shared FtpTransfers
 * and lets events run until its continuation is called, because the call returns before the
 * transfer ends. The password comes from the global motDePasseFtp or from a scripted prompt, so
 * one of them has to be ready first. The log keeps growing across the transfers of a test, so
 * counts need it emptied. The last test compares byte strings directly, with no server.
 */
#include "agenda/engine/PasswordStore.h"
#include "agenda/settings/FtpMirror.h"
#include "agenda/settings/FtpSettingsTab.h"
#include "agenda/settings/FtpTransfers.h"
#include "agenda/settings/frmFtp.h"
#include "agenda/settings/frmParamAgenda.h"
#include "platform/Clock.h"
#include "platform/SecretStore.h"
#include "support/FtpServer.h"
#include "support/TestEnv.h"
#include "support/SettingsControls.h"

#include <QCheckBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

// The log shows this moment as "07/03/2026 09:05 ", without the seconds. logEvents strips that
// exact text, so the two have to change together.
const QDateTime kNow(QDate(2026, 3, 7), QTime(9, 5, 3));

// Gives each test a started server, a fixed clock and an empty password memory. Tests that need
// another kind of server start their own and point the account at it.
class TransferWindow : public CorvaneTest {
protected:
    // The base comes first because it supplies secretStore. The folder is made here since the
    // transfers read from it and write to it. If the server does not start, the ASSERT keeps the
    // test body from running.
    void SetUp() override {
        CorvaneTest::SetUp();
        modEncodeDecode::resetForTests();
        secrets = secretStore.get();
        QString why;
        ASSERT_TRUE(server.start(&why)) << why.toStdString();
        QDir().mkpath(dataPath("agenda"));
        Clock::setFixed(kNow);
    }
    // The server stops before the hooks and the base state are taken down. The password memory is
    // reset last, so nothing typed in this test reaches the next one.
    void TearDown() override {
        server.stop();
        FtpTransfers::resetHooks();
        frmParamAgenda::resetHooks();
        CorvaneTest::TearDown();
        modEncodeDecode::resetForTests();
    }
    // The account validated in the mirror's settings and as typed on the FTP tab;
    // the password typed at the prompt.
    frmFtp &ftp(const QString &user = FtpServer::kWriter, bool remember = false) {
        // The blanks around the host are there on purpose: the transfers have to work with an
        // address typed that way.
        account("  " + server.hostText() + " ", user, remember);
        FtpTransfers::setTimeoutForTests(5);
        return Forms::get<frmFtp>();
    }
    // Sets the account in two places, because the connection test is given the typed one through
    // FtpSettingsTab::typedAccount, while the mirror holds the validated one. Setting a single
    // place would let the two roads use different servers.
    void account(const QString &host, const QString &user, bool remember) {
        FtpPreferences prefs = FtpMirror::instance().preferences();
        prefs.host = host;
        prefs.user = user;
        prefs.chkMp = remember ? 1 : 0;
        FtpMirror::instance().applyPreferences(prefs);
        frmParamAgenda &p = Forms::get<frmParamAgenda>();
        settingsWindow::txtHost(p)->setText(host);
        settingsWindow::txtUser(p)->setText(user);
        settingsWindow::chkMp(p)->setChecked(remember);
    }
    // Starts a transfer with `start` and waits for its end: the status line it left.
    QString ended(const std::function<void(FtpTransfers::Continuation)> &start) {
        // Held by a shared pointer because the continuation may still be called after the wait has
        // given up and this function has returned.
        auto done = std::make_shared<bool>(false);
        start([done](FtpTransfers::Status, const FtpTransfer::Result &) { *done = true; });
        EXPECT_TRUE(waitFor([done] { return *done; }, 30000));
        // Read once the end has been heard; before that it could still be the status of an earlier
        // transfer.
        return FtpTransfers::shared().LastStatusFtp;
    }
    // Fetches from the server's root into agendaTmp.dat in the agenda folder. With `agenda` true
    // the file must also be made of whole 274-byte records.
    QString download(const QString &remote, bool agenda = false) {
        return ended([&](FtpTransfers::Continuation then) {
            FtpTransfers::shared().DownLoadFtp("/", remote, dataPath("agenda"), "agendaTmp.dat", then, agenda);
        });
    }
    QString upload(const QString &remote, const QString &local) {
        return ended([&](FtpTransfers::Continuation then) {
            FtpTransfers::shared().UpLoadFtp("/", remote, dataPath("agenda"), local, then);
        });
    }
    // The connection test to its end.
    void connectionTest() {
        auto done = std::make_shared<bool>(false);
        FtpTransfers::shared().test(&FtpSettingsTab::typedAccount, [done](bool) { *done = true; });
        EXPECT_TRUE(waitFor([done] { return *done; }, 30000));
    }
    // Returns an empty list when the log window has not been created: the loop condition tests the
    // pointer before the count.
    QStringList logTexts() const {
        QStringList out;
        const frmFtp *f = Forms::find<frmFtp>();
        for (int i = 0; f && i < f->lstEv->count(); ++i)
            out << f->lstEv->item(i)->text();
        return out;
    }
    // The log lines without their date and time.
    QStringList logEvents() const {
        QStringList out;
        const QString stamp = QStringLiteral("07/03/2026 09:05 ");  // French, whatever the system's language
        // "07/03/2026 09:05 Transfert effectué" becomes "Transfert effectué". A line without the
        // stamp is kept as it is.
        for (const QString &l : logTexts())
            out << (l.startsWith(stamp) ? l.mid(stamp.size()) : l);
        return out;
    }
    FtpServer server;
    FakeSecrets *secrets = nullptr;
};

}  // namespace

TEST_F(TransferWindow, DesignAndClosingOnlyHides) {
    frmFtp &f = Forms::get<frmFtp>();
    EXPECT_EQ(f.windowTitle(), "Corvane - Ftp");
    EXPECT_EQ(f.size(), QSize(Form::tw(8475), Form::tw(3600)));
    EXPECT_EQ(f.chkShow->text(), "Montrer cette fenêtre à chaque activité ftp");
    EXPECT_TRUE(f.chkShow->isChecked());
    EXPECT_EQ(f.cmdStop->text(), "Stop !");
    // isHidden tells that the button itself was hidden. isVisible would be false for any child
    // here, as the window has not been shown yet.
    EXPECT_TRUE(f.cmdStop->isHidden());
    f.show();
    FtpTransfers::shared().ajouteList("première ligne");
    // The second argument leaves the date out, but the separating blank stays, so the text is "
    // sans date". The current row follows the newest line.
    FtpTransfers::shared().ajouteList("sans date", true);
    EXPECT_EQ(f.lstEv->currentRow(), 1);
    EXPECT_EQ(f.lstEv->item(1)->text(), " sans date");
    EXPECT_TRUE(f.lstEv->item(0)->text().endsWith(" première ligne"));
    f.close();
    EXPECT_FALSE(f.isVisible());
    // Forms returns the same object after the close, with its log intact, so later transfers write
    // to the window the user already saw.
    EXPECT_EQ(Forms::find<frmFtp>(), &f);
    EXPECT_EQ(f.lstEv->count(), 2);
}

TEST_F(TransferWindow, PasswordAskedOncePerRunAndCancelSendsNothing) {
    server.write("agenda.dat", QByteArray(274 * 2, 'a'));
    // No password is in memory and "remember" is off, so the first transfer has to ask.
    frmFtp &f = ftp();
    dialogs->answerCancel();
    EXPECT_EQ(download("agenda.dat"), "Cancel");
    EXPECT_EQ(FtpTransfers::shared().LastStatusFtp, "Cancel");
    EXPECT_EQ(f.labStatusFtp->text(), "Cancel");
    // Looking up the host is the first thing logged for a connection; its absence shows that the
    // cancel came before any contact with the server.
    EXPECT_FALSE(logEvents().contains("Recherche l'adresse IP de l'ordinateur hôte."));
    ASSERT_EQ(dialogs->count(ShownDialog::Password), 1);
    EXPECT_EQ(dialogs->last()->caption, "Corvane : Connection ftp à ecrivain");
    EXPECT_EQ(dialogs->last()->text, "Entrez le mot de passe");

    // After the cancel the next transfer asks again. The upload that follows reuses the answer,
    // which is why the count stops at two.
    dialogs->answerText(FtpServer::kWriterPassword);
    EXPECT_EQ(download("agenda.dat", true), "DownLoad Ok");
    EXPECT_EQ(readFile("agenda/agendaTmp.dat"), QByteArray(274 * 2, 'a'));
    EXPECT_EQ(upload("copie.dat", "agendaTmp.dat"), "UpLoad Ok");
    EXPECT_EQ(server.read("copie.dat"), QByteArray(274 * 2, 'a'));
    EXPECT_EQ(dialogs->count(ShownDialog::Password), 2);  // the cancelled one and this run's one
    const QStringList events = logEvents();
    for (const char *line : {"Recherche l'adresse IP de l'ordinateur hôte.",
                             "La connexion avec l'ordinateur hôte est réussie.", "Transfert effectué",
                             "La déconnexion avec l'ordinateur hôte est réussie."})
        EXPECT_TRUE(events.contains(line)) << line;
    // Reads every line of the log, including the stamp, for the password in clear.
    for (const QString &l : logTexts())
        EXPECT_FALSE(l.contains(FtpServer::kWriterPassword));
}

// "Mémoriser" ticked and no password in memory: every road logs in with the
// empty password and asks for none. An account without a password works; any
// other refuses the login, which is reported as a failure.
TEST_F(TransferWindow, RememberedWithNoPasswordInMemoryLogsInWithTheEmptyOne) {
    server.write("agenda.dat", QByteArray(274 * 2, 'a'));
    // The same steps for two accounts: one without a password, which must succeed on every road,
    // and one with a password, which must fail on every road.
    const struct {
        const char *user;
        const char *download, *upload, *test;
    } cases[] = {{FtpServer::kOpen, "DownLoad Ok", "UpLoad Ok", "Test réussi !"},
                 {FtpServer::kWriter, "Erreur", "Erreur", "Test échoué !"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.user);
        // Both are emptied for each round: a password left from the previous account would hide
        // the case, and the prompt count must start from zero.
        motDePasseFtp.clear();
        dialogs->clear();
        frmFtp &f = ftp(c.user, true);
        QFile::remove(dataPath("agenda/agendaTmp.dat"));
        EXPECT_EQ(download("agenda.dat", true), c.download);
        writeFile("agenda/envoi.dat", "envoi");
        // A known content is put in place first, so a refused upload shows as "avant" still being
        // there.
        server.write("envoi.dat", "avant");
        EXPECT_EQ(upload("envoi.dat", "envoi.dat"), c.upload);
        EXPECT_EQ(server.read("envoi.dat"), QString(c.upload) == "UpLoad Ok" ? "envoi" : "avant");
        f.show();
        connectionTest();
        EXPECT_EQ(FtpTransfers::shared().LastStatusFtp, c.test);
        EXPECT_EQ(dialogs->count(ShownDialog::Password), 0);
        // Logging in with the empty password must not put anything into memory.
        EXPECT_TRUE(motDePasseFtp.isEmpty());
        f.hide();
    }
}

TEST_F(TransferWindow, AgendaDownloadsMustBeWholeRecords) {
    // The memory holds the encoded form, so the clear password goes through Encode. With it set,
    // no prompt is expected.
    motDePasseFtp = modEncodeDecode::Encode(FtpServer::kWriterPassword);
    frmFtp &f = ftp();
    server.write("vide.dat", "");
    server.write("coupe.dat", QByteArray(300, 'x'));
    server.write("bon.dat", QByteArray(274 * 3, 'x'));
    // 0 bytes is refused although it is a multiple of 274; 300 is one record and 26 bytes over;
    // 822 is three records exactly. The absent file covers an error from the server itself.
    const struct {
        const char *remote;
        const char *status;
    } cases[] = {{"vide.dat", "Erreur"}, {"coupe.dat", "Erreur"}, {"absent.dat", "Erreur"}, {"bon.dat", "DownLoad Ok"}};
    for (const auto &c : cases) {
        QFile::remove(dataPath("agenda/agendaTmp.dat"));
        EXPECT_EQ(download(c.remote, true), c.status) << c.remote;
        EXPECT_EQ(f.labStatusFtp->text(), c.status);
        // A refused download leaves no file behind, so nothing later can take a cut file for an
        // agenda. The old file is removed at the top of each round to make this check count.
        EXPECT_EQ(QFile::exists(dataPath("agenda/agendaTmp.dat")), QString(c.status) == "DownLoad Ok") << c.remote;
    }
    EXPECT_TRUE(logEvents().contains("Erreur inconnue - (inet ftp transfert)"));
}

TEST_F(TransferWindow, WrongPasswordIsAnError) {
    // A password in memory is used without asking, right or wrong. The refusal ends as "Erreur"
    // with no local file.
    motDePasseFtp = modEncodeDecode::Encode("faux");
    ftp();
    server.write("agenda.dat", QByteArray(274, 'a'));
    EXPECT_EQ(download("agenda.dat", true), "Erreur");
    EXPECT_FALSE(QFile::exists(dataPath("agenda/agendaTmp.dat")));
    EXPECT_TRUE(logEvents().contains("Erreur inconnue - (inet ftp transfert)"));
}

TEST_F(TransferWindow, ConnectionTestWithAWritableAndAReadOnlyAccount) {
    motDePasseFtp = modEncodeDecode::Encode(FtpServer::kWriterPassword);
    frmFtp &f = ftp();
    f.show();
    connectionTest();
    EXPECT_EQ(FtpTransfers::shared().LastStatusFtp, "Test réussi !");
    EXPECT_TRUE(f.cmdStop->isHidden());
    // The connection lines in between depend on the server, so only these steps are picked out of
    // the log. Comparing the lists then checks their order and that each appears once.
    const QStringList expected{"------------TEST : début ----------------",
                               "Creation d'un fichier test -> TestFtp.txt ",
                               "Envoi du fichier test (dans la racine du serveur ftp)",
                               "Téléchargement du fichier test (DownLoad)",
                               "Comparaison des 2 fichiers",
                               "Les deux fichiers sont identiques, Test réalisé avec SUCCES !",
                               "------------TEST : fin ----------------"};
    QStringList seen;
    for (const QString &e : logEvents())
        if (expected.contains(e))
            seen << e;
    EXPECT_EQ(seen, expected);
    const QByteArray sent = readFile("TestFtp.txt");
    const QList<QByteArray> lines = sent.split('\n');
    // Six line ends give seven parts, the last being what follows the final one. Each text line
    // keeps its \r because the split is on \n.
    ASSERT_EQ(lines.size(), 7);
    EXPECT_EQ(lines[0], "Corvane - ftp\r");
    EXPECT_EQ(lines[2], QByteArray(27, '-') + "\r");
    EXPECT_TRUE(lines[3].startsWith("Fichier cr\xE9\xE9 le "));
    EXPECT_EQ(lines[5], "Fin de fichier\r");
    // The same bytes have to be found in three places: the file written, the one on the server and
    // the one fetched back.
    EXPECT_EQ(server.read("test_Corvane.txt"), sent);
    EXPECT_EQ(readFile("TestFtpDownLoad.txt"), sent);

    // Read-only: the upload is refused. The server's copy from the first test is
    // the same text, yet the test fails: nothing of this run reached the server.
    f.lstEv->clear();
    // Only the typed user changes here, which is enough because the connection test reads the
    // account from the tab and not from the mirror.
    motDePasseFtp = modEncodeDecode::Encode(FtpServer::kReaderPassword);
    settingsWindow::txtUser(Forms::get<frmParamAgenda>())->setText(FtpServer::kReader);
    connectionTest();
    EXPECT_EQ(FtpTransfers::shared().LastStatusFtp, "Test échoué !");
    const QStringList events = logEvents();
    ASSERT_GE(events.size(), 2);
    // The verdict stands just before the closing line, so the test runs to its end even when the
    // upload was refused.
    EXPECT_EQ(events[events.size() - 2], "Les fichiers ne sont pas identiques. Le test a échoué");
    EXPECT_EQ(events.last(), "------------TEST : fin ----------------");
}

TEST_F(TransferWindow, StopDuringATransferCancelsIt) {
    FtpServer slow(32 * 1024);
    ASSERT_TRUE(slow.start());
    slow.write("agenda.dat", "ancien");
    // Four mebibytes, enough for the slow server to be still receiving when the button is pressed.
    writeFile("agenda/agenda.tmp", QByteArray(4 * 1024 * 1024, 'z'));
    motDePasseFtp = modEncodeDecode::Encode(FtpServer::kWriterPassword);
    frmFtp &f = ftp();
    // ftp() has pointed the account at the fixture's server; this second call moves it to the slow
    // one.
    account(slow.hostText(), FtpServer::kWriter, false);
    f.show();
    f.cmdStop->show();
    QTimer poll;
    // Runs while upload() waits, since that wait processes events. It clicks only once the server
    // holds some bytes under the temporary upload name, so the stop falls in the middle of the
    // transfer and not before it.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (slow.size(FtpTransfer::uploadName("agenda.dat")) > 0 && f.cmdStop->isVisible())
            QTest::mouseClick(f.cmdStop, Qt::LeftButton);
    });
    poll.start(20);
    EXPECT_EQ(upload("agenda.dat", "agenda.tmp"), "Cancel");
    EXPECT_EQ(FtpTransfers::shared().LastStatusFtp, "Cancel");
    EXPECT_EQ(f.labStatusFtp->text(), "Cancel");
    EXPECT_TRUE(f.cmdStop->isHidden());
    // The upload goes to another name until it is complete, so the interrupted one leaves the
    // previous agenda on the server whole.
    EXPECT_EQ(slow.read("agenda.dat"), "ancien");
}

// A transfer asked for while another runs (here from a timer, as the countdown
// or a click would) starts after the first has ended and after what follows
// the first is done; each call returns at once and each hears its own end.
TEST_F(TransferWindow, ASecondTransferWaitsForTheFirstAndWhatFollowsIt) {
    enum class Kind { Download, Upload, ConnectionTest };
    const struct {
        Kind first, second;
        const char *firstEnd, *secondEnd;
    } rows[] = {
        {Kind::Upload, Kind::Download, "UpLoad Ok", "DownLoad Ok"},
        {Kind::Download, Kind::Upload, "DownLoad Ok", "UpLoad Ok"},
        {Kind::Download, Kind::ConnectionTest, "DownLoad Ok", "Test réussi !"},
    };
    FtpServer slow(64 * 1024);
    ASSERT_TRUE(slow.start());
    // Different letters for the two directions, so a file that ended up in the wrong place would
    // be noticed.
    const QByteArray far(128 * 1024, 'd'), mine(128 * 1024, 'u');
    writeFile("agenda/envoi.tmp", mine);
    motDePasseFtp = modEncodeDecode::Encode(FtpServer::kWriterPassword);
    ftp();
    FtpTransfers &f = FtpTransfers::shared();
    account(slow.hostText(), FtpServer::kWriter, false);
    // Starts one transfer; `ended` hears the status line its end left.
    const auto start = [&](Kind kind, const std::function<void(const QString &)> &ended) {
        switch (kind) {
        case Kind::Download:
            f.DownLoadFtp("/", "distant.dat", dataPath("agenda"), "copie.dat",
                          [&f, ended](FtpTransfers::Status, const FtpTransfer::Result &) { ended(f.LastStatusFtp); });
            break;
        case Kind::Upload:
            f.UpLoadFtp("/", "agenda.dat", dataPath("agenda"), "envoi.tmp",
                        [&f, ended](FtpTransfers::Status, const FtpTransfer::Result &) { ended(f.LastStatusFtp); });
            break;
        case Kind::ConnectionTest:
            f.test(&FtpSettingsTab::typedAccount, [&f, ended](bool) { ended(f.LastStatusFtp); });
            break;
        }
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.firstEnd + std::string(" then ") + row.secondEnd);
        // Each row starts from the same state: the remote file present, both results absent.
        slow.write("distant.dat", far);
        QFile::remove(slow.path("agenda.dat"));
        QFile::remove(dataPath("agenda/copie.dat"));
        QStringList seen;  // in the order things happen
        start(row.first, [&](const QString &status) {
            seen << "fin 1 " + status;
            EXPECT_FALSE(f.Inet1->busy()) << "nothing else runs while the first one's end is handled";
        });
        EXPECT_TRUE(seen.isEmpty()) << "the call returns before the transfer ends";
        EXPECT_TRUE(f.transferRunning());
        // stateChanged comes several times during a transfer; the flag keeps the second request to
        // one.
        bool asked = false;
        // Asked as soon as the first one is under way: its states reach this thread
        // before its end does, however fast the server is.
        QObject guard;
        // The guard ends the connection when the row is over. The lambda refers to variables of
        // this row, and Inet1 lives on into the next.
        QObject::connect(f.Inet1, &FtpTransfer::stateChanged, &guard, [&](int) {
            if (asked || !f.Inet1->busy())
                return;
            asked = true;
            seen << "demande";
            start(row.second, [&](const QString &status) { seen << "fin 2 " + status; });
            seen << "demande rendue";
        });
        ASSERT_TRUE(waitFor([&] { return seen.size() == 4; }, 30000)) << seen.join(" | ").toStdString();
        // "demande rendue" before "fin 1" shows that the second call did not wait, and "fin 2" in
        // last place shows that it was queued and then run.
        EXPECT_EQ(seen, (QStringList{"demande", "demande rendue", QString("fin 1 ") + row.firstEnd,
                                     QString("fin 2 ") + row.secondEnd}));
        // The row with two downloads of sorts, a file and a connection test, sends no agenda.dat.
        // Every row has a plain download, so copie.dat is checked without a condition.
        if (row.first == Kind::Upload || row.second == Kind::Upload) {
            EXPECT_EQ(slow.read("agenda.dat"), mine);
        }
        EXPECT_EQ(readFile("agenda/copie.dat"), far);
        EXPECT_FALSE(f.transferRunning());
    }
}

// A server that takes TLS on the login and refuses it on the data connection:
// the log says that the file itself travels in clear, beside the line on the
// certificate, on each transfer and on both legs of the connection test, which
// still succeeds. A server that takes "PROT P" and whose encrypted data connection
// then fails (pyftpdlib drops the one this libcurl starts) is said as such, not as
// a refusal; one whose try fails after "PROT P" but before any data connection
// is opened is not said to have failed on it. A server without TLS is said
// otherwise, never with those lines.
TEST_F(TransferWindow, TheLogSaysWhenTheFileItselfTravelsInClear) {
    // The part shared by the three reasons. Counting it finds a line on the file going in clear
    // whatever the reason given.
    const QString inClearPrefix = QStringLiteral(
        "Connexion chiffrée (TLS) pour l'identification et les commandes seulement : le fichier lui-même circule en "
        "clair (");
    const QString refused = inClearPrefix + "le serveur ftp refuse le chiffrement de la connexion de données)";
    const QString failed = inClearPrefix + "le serveur ftp accepte le chiffrement de la connexion de données, mais la "
                                           "connexion de données chiffrée a échoué)";
    const QString beforeData = inClearPrefix + "le serveur ftp accepte le chiffrement de la connexion de données, "
                                               "mais le premier essai, tout chiffré, a échoué avant d'ouvrir la "
                                               "connexion de données)";
    const QString unverified = QStringLiteral("Connexion chiffrée (TLS) sans vérification : le certificat du serveur "
                                              "ftp ne peut pas être vérifié (certificat auto-signé ou d'une autorité "
                                              "inconnue)");
    const QString plainLine = QStringLiteral("Connexion non chiffrée : le serveur ftp ne propose pas TLS");
    FtpServer clearData(0, true, false, true), encrypted(0, true), noPrivateAddress(0, true);
    noPrivateAddress.refuseAddressForPrivateData();
    QString why;
    ASSERT_TRUE(clearData.start(&why)) << why.toStdString();
    ASSERT_TRUE(encrypted.start(&why)) << why.toStdString();
    ASSERT_TRUE(noPrivateAddress.start(&why)) << why.toStdString();
    const struct {
        const char *name;
        FtpServer *server;
        QString said;     // the line each transfer adds beside the state lines
        QString inClear;  // the line that says the file went in clear, if it did
    } rows[] = {
        {"TLS on the login, the data connection refused it", &clearData, unverified, refused},
        {"TLS on the login, PROT P taken, the encrypted data connection failed", &encrypted, unverified, failed},
        {"TLS on the login, PROT P taken, the try failed before any data connection", &noPrivateAddress, unverified,
         beforeData},
        {"no TLS offered", &server, plainLine, QString()},
    };
    motDePasseFtp = modEncodeDecode::Encode(FtpServer::kWriterPassword);
    frmFtp &f = ftp();
    f.show();
    writeFile("agenda/agenda.tmp", QByteArray(274 * 3, 'e'));
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        account(row.server->hostText(), FtpServer::kWriter, false);
        // Two records before the roads are run and three after the upload, which comes last, so
        // the final check cannot pass on the old content.
        row.server->write("agenda.dat", QByteArray(274 * 2, 'a'));
        const struct {
            const char *what;
            std::function<QString()> run;  // the status it leaves
            QString ok;
            // How many times the lines must appear: the connection test sends and fetches, so 2,
            // against 1 for a single transfer.
            int transfers;
        } roads[] = {
            {"connection test", [&] {
                 connectionTest();
                 return FtpTransfers::shared().LastStatusFtp;
             }, "Test réussi !", 2},
            {"download", [&] { return download("agenda.dat", true); }, "DownLoad Ok", 1},
            {"upload", [&] { return upload("agenda.dat", "agenda.tmp"); }, "UpLoad Ok", 1},
        };
        for (const auto &road : roads) {
            SCOPED_TRACE(road.what);
            // The counts below are for this road alone.
            f.lstEv->clear();
            EXPECT_EQ(road.run(), road.ok);
            const QStringList events = logEvents();
            // Together with the exact count further down, this excludes a second line with a
            // different reason: both numbers have to equal the number of transfers.
            EXPECT_EQ(events.filter(inClearPrefix).size(), row.inClear.isEmpty() ? 0 : road.transfers)
                << events.join('\n').toStdString();
            EXPECT_EQ(events.count(row.said), road.transfers) << events.join('\n').toStdString();
            // Said in the list the user reads, beside the line on the certificate.
            if (!row.inClear.isEmpty()) {
                EXPECT_EQ(events.count(row.inClear), road.transfers) << events.join('\n').toStdString();
                const int at = int(events.indexOf(row.inClear));
                ASSERT_GE(at, 1);
                // The line on the file comes directly after the one on the certificate, with
                // nothing in between.
                EXPECT_EQ(events.at(at - 1), unverified);
                // The list items begin with the date and time, so the text is matched at their
                // end.
                EXPECT_EQ(f.lstEv->findItems(row.inClear, Qt::MatchEndsWith).size(), road.transfers);
            }
        }
        EXPECT_EQ(row.server->read("agenda.dat"), QByteArray(274 * 3, 'e'));
    }
}

// The connection test fetches back a file of a few lines: a server that sends
// without end (SIZE refused, a mebibyte a second) is left at the bound, the test
// fails at once with the reason in the log, and no copy is left on the disk.
TEST_F(TransferWindow, AConnectionTestFetchingAFileWithoutEndStopsAtTheBound) {
    // The server answers for the very name the connection test fetches back. At 1048576 bytes a
    // second, the bound of 65536 is reached in about a sixteenth of a second.
    MisbehavingFtpServer endless(MisbehavingFtpServer::Fault::Endless, "test_Corvane.txt", "x", 1 << 20);
    QString why;
    ASSERT_TRUE(endless.start(&why)) << why.toStdString();
    motDePasseFtp = modEncodeDecode::Encode("p");
    frmFtp &f = ftp();
    account(endless.hostText(), "u", false);
    f.show();
    QElapsedTimer clock;
    clock.start();
    auto done = std::make_shared<bool>(false);
    // Started directly and not through connectionTest(), whose wait of 30 seconds is too long here
    // and would let the test go on after a timeout.
    FtpTransfers::shared().test(&FtpSettingsTab::typedAccount, [done](bool) { *done = true; });
    ASSERT_TRUE(waitFor([done] { return *done; }, 15000)) << "the test still reads what the server sends";
    EXPECT_LT(clock.elapsed(), 10000);
    EXPECT_EQ(FtpTransfers::shared().LastStatusFtp, "Test échoué !");
    const QStringList events = logEvents();
    const int refused = int(events.indexOf("Erreur : le fichier distant dépasse 65536 octets"));
    // An absent line gives index -1, which fails this check. The refusal has to fall between the
    // start of the download and the comparison.
    EXPECT_GT(refused, int(events.indexOf("Téléchargement du fichier test (DownLoad)")))
        << events.join('\n').toStdString();
    EXPECT_LT(refused, int(events.indexOf("Comparaison des 2 fichiers")));
    EXPECT_EQ(events.last(), "------------TEST : fin ----------------");
    // The download was really asked for, so the refusal comes from reading the data and not from
    // an earlier step.
    EXPECT_TRUE(endless.commands().contains("RETR"));
    EXPECT_FALSE(QFile::exists(dataPath("TestFtpDownLoad.txt")));
    EXPECT_TRUE(f.cmdStop->isHidden());
}

// Fixes how the connection test judges its two files. This is not plain equality, and the order of
// the arguments matters: bytes beyond the end of the first are ignored ("abc" with "abcdef"),
// while a second file that is too short fails ("abc" with "ab"). Two empty inputs count as the
// same.
TEST(CompareFichiers, AsTheTestComparesThem) {
    const struct {
        QByteArray first, second;
        bool same;
    } cases[] = {
        {"abc", "abc", true},
        {"abc", "abcdef", true},
        {QByteArray("a\x03z", 3), QByteArray("a\x05y", 3), true},
        {QByteArray("a\x03", 2), QByteArray("a\x06", 2), false},
        {"abc", "abd", false},
        {"abc", "ab", false},
        {"", "", true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FtpTransfers::compareFichiers(c.first, c.second), c.same) << c.first.toStdString();
}
