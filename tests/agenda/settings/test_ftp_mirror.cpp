/*
 * Checks the FTP mirror of the agenda against a test server: the fetch at loading, the delayed
 * upload after a change, and what becomes of changes that were not sent. Most tests put an agenda
 * on the server, write the settings file, have the mirror read it, then compare the local file,
 * the server's file, the window titles and the message boxes. The countdown is driven by calling
 * its timer slot by hand, so no test waits thirty seconds. The mirror, the password in memory and
 * the windows are shared state, so a test that plays a second start resets the mirror first.
 */
#include "AgendaBytes.h"
#include "agenda/core/frmAgenda.h"
#include "agenda/engine/AgendaEngine.h"
#include "agenda/engine/FtpPreferences.h"
#include "agenda/engine/PasswordStore.h"
#include "agenda/planner/frmHebdo.h"
#include "agenda/planner/frmImport.h"
#include "agenda/settings/FtpMirror.h"
#include "agenda/settings/FtpTransfers.h"
#include "agenda/settings/frmFtp.h"
#include "agenda/settings/frmParamAgenda.h"
#include "common/fonctionsTrov.h"
#include "platform/Clock.h"
#include "platform/DataRoot.h"
#include "platform/SecretStore.h"
#include "support/FtpServer.h"
#include "support/MirrorWaits.h"
#include "support/FtpMirrorTest.h"
#include "support/TestEnv.h"
#include "support/SettingsControls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QListWidget>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <algorithm>


namespace {

// The name in the middle is that of the last agenda tried in
// RemoteAgendasThatCannotReplaceTheLocalOne, whose loop must therefore end with agenda_coupe.dat.
const QString kDownloadError =
    "Erreur dans vos paramètres ftp\n\nVous n'êtes peut-être pas connecté(e)\nou le fichier /agenda_coupe.dat\nn'est "
    "pas disponible sur le serveur ftp\n\nTravail sur le fichier Local de votre disque dur\n\nFonction ftp "
    "désactivée provisoirement\njusqu'au prochain démarrage de Corvane\n(Recochez 'activer la sauvegarde ftp' dans "
    "la fenêtre 'Paramètres ftp' pour réactiver)";

// Gives each test a loaded editor, the writer's password in memory and a record of what the mirror
// sends to the tray hooks. The settings file is left to the test, which writes it through
// preferences() or directly, before readPreferencesAndWait().
class Mirror : public FtpMirrorTest {
protected:
    void SetUp() override {
        FtpMirrorTest::SetUp();
        // A fatal assertion in the base SetUp returns from that function alone, so its failure has
        // to be looked for here before the server or the windows are used.
        if (HasFatalFailure())
            return;
        // The hooks are in place before the editor loads, so whatever that load sends them is
        // recorded too.
        FtpMirror::setTrayHooks([this](int id) { animation << id; }, [this](int opt) { pictures << opt; });
        Forms::get<frmAgenda>();  // the agenda loaded, as two seconds after start-up
        motDePasseFtp = modEncodeDecode::Encode(FtpServer::kWriterPassword);
    }
    void TearDown() override {
        // The hooks hold a pointer to this fixture, which is destroyed after the test. They are
        // removed first so that a later call cannot reach it.
        FtpMirror::setTrayHooks(nullptr, nullptr);
        FtpMirrorTest::TearDown();
    }
    // The settings file as the FTP tab would have written it.
    void preferences(int chkFtp, const QStringList &names, int index, const QString &user = FtpServer::kWriter) {
        FtpPreferences p = mirrorOn(server.hostText(), names);
        p.chkFtp = chkFtp;
        p.user = user;
        // The index counts from 0 in names: with two agendas, 1 chooses the second.
        p.index = index;
        // A failure here ends this helper but not the test that called it.
        ASSERT_TRUE(FtpPreferencesFile::write(p));
    }
    // The countdown's ticks, then the end of the upload the last one started.
    void tick(int n) {
        // The slot is called directly, so one call counts as one second whatever the real time.
        for (int i = 0; i < n; ++i)
            FtpMirror::instance().TimerUpload_Timer();
        EXPECT_TRUE(transfersEnded());
    }
    frmParamAgenda &settings() { return Forms::get<frmParamAgenda>(); }
    frmAgenda &editor() { return Forms::get<frmAgenda>(); }
    QStringList backups() const { return QDir(dataPath("agenda/sauvegardes")).entryList(QDir::Files); }
    // True when all four controls are enabled, so a false result tells that at least one is
    // locked, not which. It also creates the windows it asks for, which makes it unfit for a test
    // that checks that a window does not exist.
    bool commandsEnabled() {
        return Forms::get<frmHebdo>().cmbFileRemote->isEnabled() &&
               settingsWindow::cmbFileRemote(settings())->isEnabled() &&
               settingsWindow::cmdRestore(settings())->isEnabled() && Forms::get<frmImport>().cmdOk->isEnabled();
    }

    QList<int> animation, pictures;
};

}  // namespace

// A remote name is lowercased, loses its last extension and the characters not accepted, then gets
// the prefix agenda_ if it lacks it, and .dat. So "a.b.c" loses ".c", then its inner dot, and
// gives agenda_ab.dat; "agenda3.dat" has no underscore after agenda and becomes
// agenda_agenda3.dat; the path and line breaks of "../../etc/x\r\n.dat" come down to etcx. An
// empty name still gives agenda_.dat.
TEST(RemoteNames, NormalisedAsValidated) {
    const struct {
        const char *before, *after;
    } cases[] = {{"Mon Agenda.DAT", "agenda_monagenda.dat"}, {"agenda.dat", "agenda_agenda.dat"},
                 {"agenda3.dat", "agenda_agenda3.dat"},       {"Agenda_Perso", "agenda_perso.dat"},
                 {"été 2024.txt", "agenda_t2024.dat"},        {"a.b.c", "agenda_ab.dat"},
                 {"", "agenda_.dat"},                         {"agenda_travail.dat", "agenda_travail.dat"},
                 {"../../etc/x\r\n.dat", "agenda_etcx.dat"},  {"l'@!-_ok", "agenda_l'@!-_ok.dat"}};
    for (const auto &c : cases)
        EXPECT_EQ(cleanRemoteName(QString::fromUtf8(c.before)), c.after) << c.before;
}

TEST_F(Mirror, LoadFetchesTheChosenRemoteAgendaAfterASafetyCopy) {
    // Read before the load, which replaces the file: this is what the safety copy must contain.
    const QByteArray local = readFile("agenda/agenda.dat");
    const QByteArray remote = agendaOf({"distant 1", "distant 2"});
    server.write("agenda_b.dat", remote);
    preferences(1, {"agenda_a.dat", "agenda_b.dat"}, 1);
    ASSERT_TRUE(readPreferencesAndWait());
    EXPECT_EQ(readFile("agenda/agenda.dat"), remote);
    EXPECT_FALSE(QFile::exists(dataPath("agenda/agendaTmp.dat")));
    // The name is made of the test clock's date, without leading zeros, its time with apostrophes
    // for colons, and the agenda's name. The list must match exactly, so a second copy would fail
    // here.
    EXPECT_EQ(backups(), QStringList{"2026-3-7_09'05'03_agenda_b.dat"});
    // The copy bears the name of the agenda being fetched, but holds the local content it
    // replaces.
    EXPECT_EQ(readFile("agenda/sauvegardes/2026-3-7_09'05'03_agenda_b.dat"), local);
    EXPECT_EQ(FtpMirror::instance().nomAgendaFtp(), "agenda_b.dat");
    EXPECT_EQ(FtpMirror::instance().indexAgendaFtp(), 1);
    EXPECT_EQ(Forms::get<frmHebdo>().cmbFileRemote->count(), 2);
    EXPECT_EQ(Forms::get<frmHebdo>().cmbFileRemote->currentText(), "agenda_b.dat");
    EXPECT_EQ(editor().windowTitle(), "Corvane Agenda - Edition : agenda_b.dat [sauvegarde ftp] ");
    EXPECT_EQ(Forms::get<frmHebdo>().windowTitle(), "Corvane Agenda - Semainier : agenda_b.dat [sauvegarde ftp] ");
    EXPECT_EQ(settings().windowTitle(), "Corvane Agenda - Paramètres [sauvegarde ftp] ");
    EXPECT_TRUE(settingsWindow::txtHost(settings())->isEnabled());
    // The list has not been cleared since SetUp, so these three calls are all that the hook
    // received, the editor's first load included.
    EXPECT_EQ(animation, (QList<int>{1, 0, 0}));
    EXPECT_EQ(dialogs->shown.size(), 0u);

    // The other remote agenda: chosen, saved, loaded; the copy is named after the one left.
    FtpMirror::instance().setIndexAgendaFtp(0);
    // The choice is set both in the mirror and in the settings window's list before saving, so the
    // two agree when the preferences are written.
    settingsWindow::cmbFileRemote(settings())->setCurrentIndex(0);
    AgendaFtp::WritePreferences();
    // Has to come before the reload, after which nomAgendaFtp() gives agenda_a.dat and the copy
    // would bear the wrong name.
    fonctionsTrov::nomSauvegarde = FtpMirror::instance().nomAgendaFtp();
    server.write("agenda_a.dat", agendaOf({"autre"}));
    ASSERT_TRUE(readPreferencesAndWait());
    EXPECT_EQ(readFile("agenda/agenda.dat"), agendaOf({"autre"}));
    EXPECT_EQ(FtpMirror::instance().nomAgendaFtp(), "agenda_a.dat");
    // The clock has not moved, so this copy has the same name as the first one and took its place:
    // it now holds the agenda fetched earlier, not the original local one.
    EXPECT_EQ(readFile("agenda/sauvegardes/2026-3-7_09'05'03_agenda_b.dat"), remote);
}

// Three refused downloads: a file that does not exist, an empty one and one cut short. In each
// case the local agenda stays byte for byte the same, one box is shown and the mirror turns itself
// off until it is reactivated.
TEST_F(Mirror, RemoteAgendasThatCannotReplaceTheLocalOne) {
    server.write("agenda_vide.dat", "");
    // A record takes 274 bytes (200 of them make 54800), so 200 bytes stop inside the first one.
    server.write("agenda_coupe.dat", agendaOf({"x"}).left(200));
    const QByteArray local = readFile("agenda/agenda.dat");
    for (const char *name : {"agenda_absent.dat", "agenda_vide.dat", "agenda_coupe.dat"}) {
        // Each refusal leaves the mirror off, the settings window open and a box recorded. All
        // three are undone here, or the next name would pass on what the previous one left.
        FtpMirror::resetForTests();
        settings().hide();
        dialogs->clear();
        preferences(1, {name}, 0);
        ASSERT_TRUE(readPreferencesAndWait());
        EXPECT_EQ(readFile("agenda/agenda.dat"), local) << name;
        ASSERT_EQ(dialogs->shown.size(), 1u) << name;
        EXPECT_EQ(dialogs->last()->caption, "Corvane : Téléchargement ftp");
        EXPECT_EQ(dialogs->last()->style, Msg::OkOnly | Msg::Critical);
        EXPECT_TRUE(FtpMirror::instance().ftpDesactive());
        // The half-checked box stands for "off for now", as distinct from the unchecked box of a
        // user who switched the mirror off.
        EXPECT_EQ(settingsWindow::chkFtp(settings())->checkState(), Qt::PartiallyChecked);
        EXPECT_TRUE(settings().isVisible());
        EXPECT_EQ(editor().windowTitle(),
                  QString("Corvane Agenda - Edition : %1 [sauvegarde ftp provisoirement désactivée] ").arg(name));
        EXPECT_FALSE(QFile::exists(dataPath("agenda/agendaTmp.dat")));
    }
    EXPECT_EQ(dialogs->last()->text, kDownloadError);
    // Provisionally off: a write starts no countdown.
    AgendaFtp::agendaWritten();
    EXPECT_FALSE(FtpMirror::instance().TimerUpload->isActive());
    // Grey is saved as on: the next start fetches again.
    AgendaFtp::WritePreferences();
    EXPECT_TRUE(readFile("agenda/agendaFtpSettings.txt").startsWith("1\r\n"));
}

TEST_F(Mirror, SwitchOffMeansNoDownloadAndNoCountdown) {
    server.write("agenda_a.dat", agendaOf({"distant"}));
    preferences(0, {"agenda_a.dat"}, 0);
    const QByteArray local = readFile("agenda/agenda.dat");
    ASSERT_TRUE(readPreferencesAndWait());
    EXPECT_EQ(readFile("agenda/agenda.dat"), local);
    // With the switch off the mirror gives the local name, although the settings still list
    // agenda_a.dat.
    EXPECT_EQ(FtpMirror::instance().nomAgendaFtp(), "agenda.dat");
    EXPECT_FALSE(settingsWindow::txtHost(settings())->isEnabled());
    EXPECT_FALSE(Forms::get<frmHebdo>().cmbFileRemote->isEnabled());
    EXPECT_EQ(editor().windowTitle(), "Corvane Agenda - Edition : agenda.dat [sauvegarde Locale] ");
    AgendaFtp::agendaWritten();
    EXPECT_FALSE(FtpMirror::instance().TimerUpload->isActive());
    EXPECT_TRUE(FtpMirror::pendingUploadName().isEmpty());
}

// Follows one countdown from the change to the upload. The first tick shows 30s, the 29th shows 2s
// and the 30th starts the upload; a new change brings the count back to its beginning.
TEST_F(Mirror, ChangesReachTheServerThirtySecondsAfterTheLastOne) {
    server.write("agenda_a.dat", agendaOf({"distant"}));
    preferences(1, {"agenda_a.dat"}, 0);
    ASSERT_TRUE(readPreferencesAndWait());
    // Drops what the download sent to the hook, so that the comparison at the end covers the
    // upload alone.
    animation.clear();
    writeFile("agenda/agenda.dat", agendaOf({"changé"}));
    // writeFile() goes round the agenda's engine, so the mirror has to be told of the change by
    // hand.
    AgendaFtp::agendaWritten();
    EXPECT_EQ(FtpMirror::pendingUploadName(), "agenda_a.dat");
    EXPECT_TRUE(FtpMirror::instance().TimerUpload->isActive());
    EXPECT_FALSE(commandsEnabled());
    tick(1);
    EXPECT_EQ(editor().windowTitle(), "Corvane Agenda - Edition : agenda_a.dat [sauvegarde ftp] UL dans 30s");
    tick(9);
    // A second change ten seconds later: the count starts again.
    writeFile("agenda/agenda.dat", agendaOf({"changé", "encore"}));
    AgendaFtp::agendaWritten();
    tick(29);
    // Ten ticks had passed before the second change. 29 more would have gone past the end of the
    // first count, so 2s here shows that it started again.
    EXPECT_EQ(Forms::get<frmHebdo>().windowTitle(),
              "Corvane Agenda - Semainier : agenda_a.dat [sauvegarde ftp] UL dans 2s");
    EXPECT_EQ(server.read("agenda_a.dat"), agendaOf({"distant"}));
    tick(1);
    EXPECT_EQ(server.read("agenda_a.dat"), agendaOf({"changé", "encore"}));
    EXPECT_FALSE(FtpMirror::instance().TimerUpload->isActive());
    EXPECT_TRUE(commandsEnabled());
    EXPECT_FALSE(QFile::exists(dataPath("agenda/agenda.tmp")));
    EXPECT_TRUE(FtpMirror::pendingUploadName().isEmpty());
    EXPECT_EQ(editor().windowTitle(), "Corvane Agenda - Edition : agenda_a.dat [sauvegarde ftp] Save ftp ok !");
    // The first four entries are enough to show the picture alternating during the countdown; the
    // later ones are not compared.
    EXPECT_EQ(pictures.mid(0, 4), (QList<int>{7, 0, 7, 0}));
    EXPECT_EQ(animation, (QList<int>{5, 0}));
    EXPECT_EQ(dialogs->shown.size(), 0u);
}

// What the mirror has to say must outlive the windows: the week view and the import window do not
// exist while the agenda is fetched and the countdown starts, and must still come up with the
// right title, choice and locks.
TEST_F(Mirror, WindowsOpenedDuringACountdownShowWhatTheMirrorSaid) {
    server.write("agenda_a.dat", agendaOf({"distant"}));
    preferences(1, {"agenda_a.dat"}, 0);
    Forms::unload<frmHebdo>();
    Forms::unload<frmImport>();
    ASSERT_TRUE(readPreferencesAndWait());
    writeFile("agenda/agenda.dat", agendaOf({"changé"}));
    AgendaFtp::agendaWritten();
    tick(1);
    // The mirror opens no window of its own.
    EXPECT_EQ(Forms::find<frmHebdo>(), nullptr);
    // Checked before the calls to Forms::get below, which create both windows.
    EXPECT_EQ(Forms::find<frmImport>(), nullptr);
    // Opened now, they show the countdown and keep the agenda's changes locked.
    frmHebdo &h = Forms::get<frmHebdo>();
    EXPECT_EQ(h.windowTitle(), "Corvane Agenda - Semainier : agenda_a.dat [sauvegarde ftp] UL dans 30s");
    EXPECT_EQ(h.cmbFileRemote->currentText(), "agenda_a.dat");
    EXPECT_FALSE(h.cmbFileRemote->isEnabled());
    EXPECT_FALSE(Forms::get<frmImport>().cmdOk->isEnabled());
    // With the tick already given this makes 30, so the upload starts and the window opened
    // halfway must follow its end.
    tick(29);
    ASSERT_EQ(server.read("agenda_a.dat"), agendaOf({"changé"}));
    EXPECT_TRUE(h.cmbFileRemote->isEnabled());
    EXPECT_EQ(h.windowTitle(), "Corvane Agenda - Semainier : agenda_a.dat [sauvegarde ftp] Save ftp ok !");
}

TEST_F(Mirror, TheTransferWindowShowsPathsWithSlashes) {
    server.write("agenda_a.dat", agendaOf({"distant"}));
    preferences(1, {"agenda_a.dat"}, 0);
    ASSERT_TRUE(readPreferencesAndWait());
    writeFile("agenda/agenda.dat", agendaOf({"changé"}));
    AgendaFtp::agendaWritten();
    tick(30);
    ASSERT_EQ(server.read("agenda_a.dat"), agendaOf({"changé"}));
    QStringList lines;
    const QListWidget *log = Forms::get<frmFtp>().lstEv;
    for (int i = 0; i < log->count(); ++i)
        lines << log->item(i)->text();
    // The safety copy before the download, then the upload's source.
    EXPECT_TRUE(lines.contains("          /agenda/sauvegardes/2026-3-7_09'05'03_agenda_a.dat"))
        << lines.join('\n').toStdString();
    // The log puts the date and time before the text, so the line is matched by its end.
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const QString &l) {
        return l.endsWith("Upload de " + DataRoot::root() + "/agenda/agenda.dat ->");
    })) << lines.join('\n').toStdString();
    for (const QString &l : lines)
        EXPECT_FALSE(l.contains('\\')) << l.toStdString();
}

TEST_F(Mirror, DeclinedWhileTheAgendaIsBusyThenSent) {
    preferences(1, {"agenda_a.dat"}, 0);
    server.write("agenda_a.dat", agendaOf({"distant"}));
    ASSERT_TRUE(readPreferencesAndWait());
    AgendaFtp::agendaWritten();
    // Stands for an agenda in the middle of an operation: the mirror must not send the file while
    // clicks are held off.
    editor().clicEnab = false;
    // One tick more than an upload needs. The count goes down to 0s and the timer stays active, so
    // the upload is put off and not dropped.
    tick(31);
    EXPECT_EQ(server.read("agenda_a.dat"), agendaOf({"distant"}));
    EXPECT_TRUE(FtpMirror::instance().TimerUpload->isActive());
    EXPECT_EQ(editor().windowTitle(), "Corvane Agenda - Edition : agenda_a.dat [sauvegarde ftp] UL dans 0s");
    editor().clicEnab = true;
    // The count already stands at 0, so one tick is given here and not a new series of thirty.
    tick(1);
    EXPECT_EQ(server.read("agenda_a.dat"), readFile("agenda/agenda.dat"));
}

// An upload refused by the server leaves the mirror on, unlike a refused download, and keeps the
// agenda's name as pending. The next start finds that name and asks before it fetches anything,
// which would otherwise replace the unsent changes.
TEST_F(Mirror, FailedUploadKeepsTheChangesForTheNextStart) {
    server.write("agenda_a.dat", agendaOf({"distant"}));
    // The reader's account may fetch but not write, so the load succeeds and the upload alone
    // fails.
    preferences(1, {"agenda_a.dat"}, 0, FtpServer::kReader);
    // SetUp stored the writer's password, which does not belong to this account.
    motDePasseFtp = modEncodeDecode::Encode(FtpServer::kReaderPassword);
    ASSERT_TRUE(readPreferencesAndWait());
    const QByteArray mine = agendaOf({"mes changements"});
    writeFile("agenda/agenda.dat", mine);
    AgendaFtp::agendaWritten();
    tick(30);
    ASSERT_EQ(dialogs->shown.size(), 1u);
    EXPECT_EQ(dialogs->last()->text, "Erreur dans vos paramètres ftp\n\nImpossible d'Uploader sur le serveur ftp "
                                     "!\n\nVous n'êtes peut-être pas connecté(e)\nou revoyez vos paramètres ftp");
    EXPECT_FALSE(QFile::exists(dataPath("agenda/agenda.tmp")));
    EXPECT_TRUE(commandsEnabled());
    EXPECT_FALSE(FtpMirror::instance().ftpDesactive());
    EXPECT_EQ(editor().windowTitle(), "Corvane Agenda - Edition : agenda_a.dat [sauvegarde ftp] ");
    EXPECT_EQ(FtpMirror::pendingUploadName(), "agenda_a.dat");

    // The next start, with an account that may write: asked first, the local changes go up.
    FtpMirror::resetForTests();
    preferences(1, {"agenda_a.dat"}, 0);
    // The account changes back to the writer, so its password must change with it.
    motDePasseFtp = modEncodeDecode::Encode(FtpServer::kWriterPassword);
    dialogs->clear();
    dialogs->answer(Msg::Yes);
    ASSERT_TRUE(readPreferencesAndWait());
    // Fatal, because the next check reads the first box.
    ASSERT_GE(dialogs->shown.size(), 1u);
    EXPECT_TRUE(dialogs->shown[0].text.startsWith("Votre agenda local contient des modifications qui n'ont pas été "
                                                  "envoyées sur le serveur ftp (agenda_a.dat)."));
    EXPECT_EQ(server.read("agenda_a.dat"), mine);
    EXPECT_EQ(readFile("agenda/agenda.dat"), mine);
    EXPECT_TRUE(FtpMirror::pendingUploadName().isEmpty());
    EXPECT_FALSE(FtpMirror::instance().ftpDesactive());
}

// Covers the two answers that do not send the changes. Cancel keeps the local agenda and turns the
// mirror off; No takes the server's agenda, but only after the local one has been copied, and the
// changes are then no longer pending.
TEST_F(Mirror, PendingChangesAreNeverReplacedSilently) {
    server.write("agenda_a.dat", agendaOf({"distant"}));
    preferences(1, {"agenda_a.dat"}, 0);
    const QByteArray mine = agendaOf({"local"});
    writeFile("agenda/agenda.dat", mine);
    // Puts the mirror in the state an earlier run leaves when its changes did not reach the
    // server.
    FtpMirror::setPendingUpload("agenda_a.dat");

    dialogs->answer(Msg::Cancel);  // work locally
    ASSERT_TRUE(readPreferencesAndWait());
    EXPECT_EQ(readFile("agenda/agenda.dat"), mine);
    EXPECT_TRUE(FtpMirror::instance().ftpDesactive());
    EXPECT_EQ(server.read("agenda_a.dat"), agendaOf({"distant"}));

    // Cancel left the mirror off; the reset plays a new start, and the pending name must survive
    // it for the question to be asked again.
    FtpMirror::resetForTests();
    dialogs->answer(Msg::No);  // take the server's: a copy of mine is kept
    ASSERT_TRUE(readPreferencesAndWait());
    EXPECT_EQ(readFile("agenda/agenda.dat"), agendaOf({"distant"}));
    // value(0) gives an empty name when there is no copy, where an index would go out of range.
    EXPECT_EQ(readFile("agenda/sauvegardes/" + backups().value(0)), mine);
    EXPECT_TRUE(FtpMirror::pendingUploadName().isEmpty());
}

TEST_F(Mirror, QuitDuringACountdownUploadsFirst) {
    server.write("agenda_a.dat", agendaOf({"distant"}));
    preferences(1, {"agenda_a.dat"}, 0);
    ASSERT_TRUE(readPreferencesAndWait());
    writeFile("agenda/agenda.dat", agendaOf({"juste avant de quitter"}));
    AgendaFtp::agendaWritten();
    // Three ticks leave the countdown far from its end, so what reaches the server comes from the
    // quit and not from the timer.
    tick(3);
    // Shared with the callback, so the flag still exists if the upload ends after a wait that
    // timed out.
    auto ended = std::make_shared<bool>(false);
    AgendaFtp::uploadBeforeQuit([ended] { *ended = true; });
    ASSERT_TRUE(waitFor([ended] { return *ended; }, 30000));
    EXPECT_EQ(server.read("agenda_a.dat"), agendaOf({"juste avant de quitter"}));
    EXPECT_TRUE(FtpMirror::pendingUploadName().isEmpty());
}

TEST_F(Mirror, ServerStoppedMidDownloadLeavesTheLocalAgenda) {
    FtpServer slow(64 * 1024);
    ASSERT_TRUE(slow.start());
    // 8000 records of 274 bytes make about 2.2 MB, enough for the transfer to be still running
    // when the server stops.
    slow.write("agenda_a.dat", agendaOf(QStringList(8000, "gros")));
    ASSERT_TRUE(FtpPreferencesFile::write(mirrorOn(slow.hostText(), {"agenda_a.dat"})));
    const QByteArray local = readFile("agenda/agenda.dat");
    QTimer killer;
    // readPreferencesAndWait() does not return before the transfer has ended, so the server has to
    // be stopped from a timer that fires during that wait.
    QObject::connect(&killer, &QTimer::timeout, [&] {
        if (FtpTransfers::shared().transferRunning()) {
            pumpEvents(300);  // the transfer gets under way before its server goes
            slow.stop();
        }
    });
    killer.start(20);
    ASSERT_TRUE(readPreferencesAndWait());
    killer.stop();
    EXPECT_EQ(readFile("agenda/agenda.dat"), local);
    EXPECT_TRUE(FtpMirror::instance().ftpDesactive());
    EXPECT_EQ(dialogs->last()->caption, "Corvane : Téléchargement ftp");
}

// The password is kept or forgotten when the preferences are written, not when the box is checked.
// The mirror is switched off throughout, so no transfer gets in the way.
TEST_F(Mirror, PasswordTypedOnTheTabIsRememberedAndForgotten) {
    preferences(0, {"agenda_a.dat"}, 0);
    ASSERT_TRUE(readPreferencesAndWait());
    modEncodeDecode::InitImagePassWord();
    frmParamAgenda &p = settings();
    settingsWindow::chkMp(p)->setChecked(true);
    settingsWindow::txtMp(p)->setText(modEncodeDecode::kDesignText);  // left as designed: nothing stored
    AgendaFtp::WritePreferences();
    EXPECT_FALSE(modEncodeDecode::hasStoredPassword());

    settingsWindow::txtMp(p)->setText("nouveau secret");
    AgendaFtp::WritePreferences();
    // Once stored, the password leaves the field, which shows a marker instead.
    EXPECT_EQ(settingsWindow::txtMp(p)->text(), modEncodeDecode::kMarker);
    EXPECT_TRUE(modEncodeDecode::hasStoredPassword());
    EXPECT_FALSE(readFile("agenda/agendaFtpSettings.txt").contains("nouveau secret"));
    // Emptied so that the value read back below can only come from the store.
    motDePasseFtp.clear();
    ASSERT_TRUE(readPreferencesAndWait());
    EXPECT_EQ(modEncodeDecode::Decode(motDePasseFtp), "nouveau secret");

    settingsWindow::chkMp(p)->setChecked(false);
    AgendaFtp::WritePreferences();
    EXPECT_FALSE(modEncodeDecode::hasStoredPassword());
}

// Restoring a copy turns the mirror off for now. Otherwise the fetch would at once put the
// server's agenda over the restored one, or a countdown would send the old copy to the server.
TEST_F(Mirror, ARestoredCopyStaysInPlaceOfTheRemoteAgenda) {
    server.write("agenda_a.dat", agendaOf({"distant"}));
    preferences(1, {"agenda_a.dat"}, 0);
    ASSERT_TRUE(readPreferencesAndWait());
    ASSERT_EQ(readFile("agenda/agenda.dat"), agendaOf({"distant"}));
    const QString copy = "2026-3-1_08'00'00_agenda_a.dat";
    writeFile("agenda/sauvegardes/" + copy, agendaOf({"ancien 1", "ancien 2"}));
    frmParamAgenda &p = settings();
    p.show();
    settingsWindow::TabStrip(p)->setCurrentIndex(3);
    // The copy was written behind the window's back, so the list has to be read again before it
    // can show it.
    QTest::mouseClick(settingsWindow::cmdRefresh(p), Qt::LeftButton);
    const auto items = settingsWindow::FileList(p)->findItems(copy, Qt::MatchExactly);
    ASSERT_EQ(items.size(), 1);
    QListWidget *list = settingsWindow::FileList(p);
    // The click goes to the item's place in the viewport, which is why the window is shown and its
    // tab chosen first.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(items[0]).center());
    dialogs->clear();
    dialogs->answer(Msg::Yes);
    QTest::mouseClick(settingsWindow::cmdRestore(p), Qt::LeftButton);
    EXPECT_EQ(readFile("agenda/agenda.dat"), agendaOf({"ancien 1", "ancien 2"}));
    EXPECT_TRUE(FtpMirror::instance().ftpDesactive());
    EXPECT_EQ(settingsWindow::chkFtp(p)->checkState(), Qt::PartiallyChecked);
    EXPECT_EQ(server.read("agenda_a.dat"), agendaOf({"distant"}));
    EXPECT_FALSE(FtpMirror::instance().TimerUpload->isActive());
    for (const ShownDialog &d : dialogs->shown)
        EXPECT_NE(d.caption, "Corvane : Téléchargement ftp") << d.text.toStdString();
}

// Changes owed to another remote agenda than the one chosen, "Oui": they go to
// their agenda first, and the chosen one is fetched once that upload has ended.
TEST_F(Mirror, PendingChangesForAnotherAgendaAreSentBeforeTheChosenOneIsFetched) {
    server.write("agenda_a.dat", agendaOf({"distant a"}));
    server.write("agenda_b.dat", agendaOf({"distant b"}));
    preferences(1, {"agenda_a.dat", "agenda_b.dat"}, 0);
    const QByteArray mine = agendaOf({"mes changements pour b"});
    writeFile("agenda/agenda.dat", mine);
    // The file was written without the engine, which must read it again to hold the same records.
    AgendaEngine::shared().readFich();
    // The changes belong to agenda_b.dat while the settings choose agenda_a.dat: sending them to
    // the chosen one would overwrite an unrelated agenda.
    FtpMirror::setPendingUpload("agenda_b.dat");
    dialogs->answer(Msg::Yes);
    ASSERT_TRUE(readPreferencesAndWait());
    EXPECT_EQ(server.read("agenda_b.dat"), mine);
    EXPECT_EQ(readFile("agenda/agenda.dat"), agendaOf({"distant a"}));
    // A safety copy is made before the fetch even though these changes have just been sent.
    EXPECT_EQ(readFile("agenda/sauvegardes/" + backups().value(0)), mine);
    EXPECT_TRUE(FtpMirror::pendingUploadName().isEmpty());
    EXPECT_FALSE(FtpMirror::instance().ftpDesactive());
    // The log: the upload ran to its end before the download began.
    QStringList log;
    const QListWidget *lst = Forms::get<frmFtp>().lstEv;
    for (int i = 0; i < lst->count(); ++i)
        log << lst->item(i)->text();
    // Gives the position of the first log line with this ending, or -1 if there is none.
    const auto at = [&](const QString &end) {
        for (int i = 0; i < log.size(); ++i)
            if (log[i].endsWith(end))
                return i;
        return -1;
    };
    // Needed before the comparisons: a missing upload would give -1, which is less than any
    // position and would pass the next check.
    ASSERT_GE(at(" UpLoad Ok"), 0) << log.join('\n').toStdString();
    EXPECT_LT(at(" UpLoad Ok"), at(" Téléchargement de agenda_a.dat"));
    EXPECT_LT(at(" Téléchargement de agenda_a.dat"), at(" DownLoad Ok"));
}

// The mirror's transfers need no window: a countdown upload runs and logs with
// the transfer window never made (its display switch off), and the window opened
// afterwards shows the log and the status line as the upload left them.
TEST_F(Mirror, TransfersRunAndLogWithoutTheTransferWindow) {
    server.write("agenda_a.dat", agendaOf({"distant"}));
    preferences(1, {"agenda_a.dat"}, 0);
    // Its destruction at the end of the test cuts the connection to the mirror, which lives on
    // with a lambda referring to a local list.
    QObject listener;
    QStringList logged;
    QObject::connect(&FtpMirror::instance(), &FtpMirror::logLine, &listener,
                     [&logged](const QString &text, bool) { logged << text; });
    bool windowMade = false;
    QTimer watch;
    // Looks every 5 ms, since a window made and unloaded in the meantime would escape the single
    // check at the end.
    QObject::connect(&watch, &QTimer::timeout, [&windowMade] { windowMade = windowMade || Forms::find<frmFtp>(); });
    watch.start(5);
    ASSERT_TRUE(readPreferencesAndWait());
    writeFile("agenda/agenda.dat", agendaOf({"changé"}));
    AgendaFtp::agendaWritten();
    // tick() would wait for the upload's end, and the next check needs to see it running.
    for (int i = 0; i < 30; ++i)
        FtpMirror::instance().TimerUpload_Timer();
    EXPECT_TRUE(FtpTransfers::shared().transferRunning());
    ASSERT_TRUE(transfersEnded());
    watch.stop();
    EXPECT_EQ(server.read("agenda_a.dat"), agendaOf({"changé"}));
    EXPECT_FALSE(windowMade);
    EXPECT_EQ(Forms::find<frmFtp>(), nullptr);
    EXPECT_TRUE(logged.contains("Téléchargement de agenda_a.dat")) << logged.join('\n').toStdString();
    EXPECT_TRUE(logged.contains("www/agenda_a.dat")) << logged.join('\n').toStdString();
    EXPECT_EQ(logged.mid(logged.size() - 2), (QStringList{"UpLoad Ok", QString(45, '-')}));

    // The window is first made here, after the checks that it did not exist, so all it shows comes
    // from what was kept without it.
    frmFtp &f = Forms::get<frmFtp>();
    EXPECT_EQ(f.labStatusFtp->text(), "UpLoad Ok");
    EXPECT_TRUE(f.cmdStop->isHidden());
    EXPECT_FALSE(f.chkShow->isChecked());
    QStringList shown;
    for (int i = 0; i < f.lstEv->count(); ++i)
        shown << f.lstEv->item(i)->text();
    EXPECT_TRUE(shown.contains(" www/agenda_a.dat")) << shown.join('\n').toStdString();
    ASSERT_GE(shown.size(), 2);
    // The signal carried the bare text; the window's list adds the test clock's date and time in
    // front.
    EXPECT_EQ(shown.mid(shown.size() - 2),
              (QStringList{"07/03/2026 09:05 UpLoad Ok", "07/03/2026 09:05 " + QString(45, '-')}));
    // The last line is the current one, so the log opens on the newest entry.
    EXPECT_EQ(f.lstEv->currentRow(), f.lstEv->count() - 1);
    // Lines logged later still reach it.
    FtpTransfers::shared().ajouteList("suite", true);
    // A line logged with true gets a space in place of the date and time.
    EXPECT_EQ(f.lstEv->item(f.lstEv->count() - 1)->text(), " suite");
}
