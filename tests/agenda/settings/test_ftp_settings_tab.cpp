#include "AgendaBytes.h"
#include "agenda/core/frmAgenda.h"
#include "agenda/engine/AgendaEngine.h"
#include "agenda/engine/AgendaSession.h"
#include "agenda/engine/FtpPreferences.h"
#include "agenda/engine/PasswordStore.h"
#include "agenda/planner/frmHebdo.h"
#include "agenda/planner/frmImport.h"
#include "agenda/settings/FtpMirror.h"
#include "agenda/settings/FtpSettingsTab.h"
#include "agenda/settings/FtpTransfers.h"
#include "agenda/settings/frmFtp.h"
#include "agenda/settings/frmParamAgenda.h"
#include "common/fonctionsTrov.h"
#include "platform/Clock.h"
#include "platform/SecretStore.h"
#include "support/FtpServer.h"
#include "support/MirrorWaits.h"
#include "support/FtpMirrorTest.h"
#include "support/TestEnv.h"
#include "support/SettingsControls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QGroupBox>
#include <QTabBar>
#include <QTest>
#include <QTimer>


namespace {

class FtpTab : public FtpMirrorTest {
protected:
    void SetUp() override {
        FtpMirrorTest::SetUp();
        if (HasFatalFailure())
            return;
        Forms::get<frmAgenda>();
        AgendaFtp::install();
        motDePasseFtp = modEncodeDecode::Encode(FtpServer::kWriterPassword);
    }
    void TearDown() override {
        FtpSettingsTab::resetHooks();
        FtpMirrorTest::TearDown();
    }
    // Two remote agendas on the server, the first in use (and loaded), the mirror on.
    void twoRemoteAgendas() { twoRemoteAgendas(server, agendaOf({"agenda A"}), agendaOf({"agenda B"})); }
    void twoRemoteAgendas(FtpServer &on, const QByteArray &a, const QByteArray &b) {
        on.write("agenda_a.dat", a);
        on.write("agenda_b.dat", b);
        ASSERT_TRUE(FtpPreferencesFile::write(mirrorOn(on.hostText(), {"agenda_a.dat", "agenda_b.dat"})));
        ASSERT_TRUE(readPreferencesHeld());
        ASSERT_EQ(readFile("agenda/agenda.dat"), a);
        dialogs->clear();
    }
    // The settings read as at the start, the agenda's clicks held meanwhile.
    bool readPreferencesHeld() {
        Forms::get<frmAgenda>().clicEnab = false;
        const bool read = readPreferencesAndWait();
        Forms::get<frmAgenda>().clicEnab = true;
        return read;
    }
    // A start again: a mirror made anew reads its settings.
    bool startAgain() {
        FtpMirror::resetForTests();
        AgendaFtp::install();
        return readPreferencesHeld();
    }
    frmParamAgenda &settings() { return Forms::get<frmParamAgenda>(); }
    QComboBox *plannerList() { return Forms::get<frmHebdo>().cmbFileRemote; }
    // A click, then the end of the transfers it started and of what follows them.
    void click(QPushButton *b) {
        b->show();
        QTest::mouseClick(b, Qt::LeftButton);
        EXPECT_TRUE(transfersEnded());
    }
    QStringList items(const QComboBox *c) const {
        QStringList out;
        for (int i = 0; i < c->count(); ++i)
            out << c->itemText(i);
        return out;
    }
};

}  // namespace

TEST_F(FtpTab, FirstValidationOfAnEmptyList) {
    frmParamAgenda &p = settings();
    settingsWindow::chkFtp(p)->setChecked(true);
    EXPECT_FALSE(settingsWindow::cmdValidFtp(p)->isHidden());
    EXPECT_TRUE(settingsWindow::txtHost(p)->isEnabled());
    settingsWindow::txtHost(p)->setText(server.hostText());
    click(settingsWindow::cmdValidFtp(p));
    EXPECT_EQ(items(settingsWindow::cmbFileRemote(p)), QStringList{"agenda_agenda.dat"});
    EXPECT_EQ(items(plannerList()), QStringList{"agenda_agenda.dat"});
    EXPECT_EQ(FtpMirror::instance().indexAgendaFtp(), 0);
    EXPECT_TRUE(settingsWindow::cmdValidFtp(p)->isHidden());
    EXPECT_EQ(dialogs->shown.size(), 0u);  // no change question: nothing was chosen
    const auto r = FtpPreferencesFile::read();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->chkFtp, 1);
    EXPECT_EQ(r->names, QStringList{"agenda_agenda.dat"});
}

TEST_F(FtpTab, AddedAgendaIsNormalisedAndDecliningLeavesTheMirrorGrey) {
    twoRemoteAgendas();
    frmParamAgenda &p = settings();
    click(settingsWindow::cmdAddItemFtp(p));
    EXPECT_EQ(settingsWindow::cmbFileRemote(p)->currentText(), "agenda3.dat");
    EXPECT_EQ(FtpMirror::instance().indexAgendaFtp(), 2);
    dialogs->answer(Msg::No);
    click(settingsWindow::cmdValidFtp(p));
    EXPECT_EQ(items(plannerList()), (QStringList{"agenda_a.dat", "agenda_b.dat", "agenda_agenda3.dat"}));
    ASSERT_EQ(dialogs->shown.size(), 1u);
    EXPECT_EQ(dialogs->last()->caption, "Corvane : changer d'Agenda maintenant ?");
    EXPECT_TRUE(dialogs->last()->text.contains("Voulez-vous charger agenda_agenda3.dat maintenant ?"));
    EXPECT_TRUE(dialogs->last()->text.contains("     agenda_a.dat)"));
    EXPECT_TRUE(FtpMirror::instance().ftpDesactive());
    EXPECT_EQ(settingsWindow::chkFtp(p)->checkState(), Qt::PartiallyChecked);
    EXPECT_EQ(Forms::get<frmAgenda>().windowTitle(),
              "Corvane Agenda - Edition : agenda_a.dat [sauvegarde ftp provisoirement désactivée] ");
    EXPECT_EQ(readFile("agenda/agenda.dat"), agendaOf({"agenda A"}));
    EXPECT_EQ(FtpPreferencesFile::read()->index, 2);  // loaded at the next start
}

TEST_F(FtpTab, ChangeBetweenTwoRemoteAgendas) {
    twoRemoteAgendas();
    frmParamAgenda &p = settings();
    settingsWindow::cmbFileRemote(p)->setCurrentIndex(1);
    EXPECT_TRUE(FtpMirror::instance().agendaChange());
    dialogs->answer(Msg::Yes);
    click(settingsWindow::cmdValidFtp(p));
    EXPECT_EQ(readFile("agenda/agenda.dat"), agendaOf({"agenda B"}));
    EXPECT_EQ(FtpMirror::instance().nomAgendaFtp(), "agenda_b.dat");
    EXPECT_EQ(readFile("agenda/sauvegardes/2026-3-7_09'05'03_agenda_a.dat"), agendaOf({"agenda A"}));
    EXPECT_EQ(Forms::get<frmAgenda>().windowTitle(), "Corvane Agenda - Edition : agenda_b.dat [sauvegarde ftp] ");
    EXPECT_TRUE(Forms::get<frmAgenda>().clicEnab);
    EXPECT_TRUE(Forms::get<frmAgenda>().isEnabled());
    EXPECT_FALSE(FtpMirror::instance().agendaChange());
}

TEST_F(FtpTab, FailedChangeRollsBack) {
    twoRemoteAgendas();
    QFile::remove(server.path("agenda_b.dat"));
    frmParamAgenda &p = settings();
    settingsWindow::cmbFileRemote(p)->setCurrentIndex(1);
    dialogs->answer(Msg::Yes);
    click(settingsWindow::cmdValidFtp(p));
    EXPECT_EQ(readFile("agenda/agenda.dat"), agendaOf({"agenda A"}));
    EXPECT_EQ(FtpMirror::instance().nomAgendaFtp(), "agenda_a.dat");
    EXPECT_EQ(FtpMirror::instance().indexAgendaFtp(), 0);
    EXPECT_EQ(settingsWindow::cmbFileRemote(p)->currentText(), "agenda_a.dat");
    EXPECT_EQ(plannerList()->currentText(), "agenda_a.dat");
    EXPECT_EQ(FtpPreferencesFile::read()->index, 0);
    EXPECT_EQ(Forms::get<frmAgenda>().windowTitle(),
              "Corvane Agenda - Edition : agenda_a.dat [sauvegarde ftp provisoirement désactivée] ");
    EXPECT_TRUE(Forms::get<frmAgenda>().isEnabled());
}

TEST_F(FtpTab, PlannerChangeOfAgenda) {
    twoRemoteAgendas();
    frmParamAgenda &p = settings();
    // Edits not validated on the tab: refused.
    settingsWindow::cmdValidFtp(p)->setVisible(true);
    FtpSettingsTab::plannerRemote_Click(1);
    ASSERT_TRUE(transfersEnded());
    EXPECT_EQ(dialogs->last()->caption, "Corvane - Changer d'Agenda (ftp)");
    EXPECT_EQ(readFile("agenda/agenda.dat"), agendaOf({"agenda A"}));
    settingsWindow::cmdValidFtp(p)->setVisible(false);

    dialogs->answer(Msg::Cancel);
    FtpSettingsTab::plannerRemote_Click(1);
    ASSERT_TRUE(transfersEnded());
    EXPECT_EQ(dialogs->last()->caption, "Corvane - Agenda - Chargement ftp de agenda_b.dat");
    EXPECT_EQ(dialogs->last()->text, "Changer d'agenda maintenant ?\n\n(une sauvegarde du fichier courant\n"
                                     "agenda_a.dat\nsera effectuée");
    EXPECT_EQ(FtpMirror::instance().nomAgendaFtp(), "agenda_a.dat");

    dialogs->answer(Msg::Ok);
    FtpSettingsTab::plannerRemote_Click(1);
    ASSERT_TRUE(transfersEnded());
    EXPECT_EQ(readFile("agenda/agenda.dat"), agendaOf({"agenda B"}));
    EXPECT_EQ(FtpMirror::instance().nomAgendaFtp(), "agenda_b.dat");
    EXPECT_EQ(FtpPreferencesFile::read()->index, 1);
    EXPECT_TRUE(QFile::exists(dataPath("agenda/sauvegardes/2026-3-7_09'05'03_agenda_a.dat")));
}

TEST_F(FtpTab, RemoveAndRememberControls) {
    frmParamAgenda &p = settings();
    Forms::get<frmAgenda>().clicEnab = false;  // filled by code, as the settings file fills it
    settingsWindow::cmbFileRemote(p)->addItem("agenda_seul.dat");
    Forms::get<frmAgenda>().clicEnab = true;
    click(settingsWindow::cmdDelItemFtp(p));
    EXPECT_EQ(settingsWindow::cmbFileRemote(p)->count(), 1);
    EXPECT_TRUE(settingsWindow::cmdValidFtp(p)->isHidden());
    settingsWindow::cmbFileRemote(p)->addItems({"agenda_deux.dat", "agenda_trois.dat"});
    FtpMirror::instance().setIndexAgendaFtp(0);
    click(settingsWindow::cmdDelItemFtp(p));
    EXPECT_EQ(items(settingsWindow::cmbFileRemote(p)), (QStringList{"agenda_deux.dat", "agenda_trois.dat"}));
    EXPECT_EQ(FtpMirror::instance().indexAgendaFtp(), 0);
    EXPECT_TRUE(FtpMirror::instance().agendaChange());

    settingsWindow::chkMp(p)->setEnabled(true);
    settingsWindow::chkMp(p)->setChecked(true);
    settingsWindow::txtMp(p)->setText("abc");
    motDePasseFtp = modEncodeDecode::Encode("abc");
    settingsWindow::chkMp(p)->setChecked(false);
    EXPECT_TRUE(settingsWindow::txtMp(p)->text().isEmpty());
    EXPECT_FALSE(settingsWindow::txtMp(p)->isEnabled());
    EXPECT_TRUE(motDePasseFtp.isEmpty());
    settingsWindow::chkMp(p)->setChecked(true);
    EXPECT_TRUE(settingsWindow::txtMp(p)->isEnabled());
}

TEST_F(FtpTab, SwitchDuringACountdownAndWhileGrey) {
    twoRemoteAgendas();
    frmParamAgenda &p = settings();
    AgendaFtp::agendaWritten();
    EXPECT_TRUE(FtpMirror::instance().TimerUpload->isActive());
    settingsWindow::chkFtp(p)->setChecked(false);
    EXPECT_FALSE(FtpMirror::instance().TimerUpload->isActive());
    EXPECT_TRUE(Forms::get<frmImport>().cmdOk->isEnabled());
    EXPECT_TRUE(settingsWindow::cmdRestore(p)->isEnabled());
    EXPECT_EQ(server.read("agenda_a.dat"), agendaOf({"agenda A"}));

    settingsWindow::chkFtp(p)->setChecked(true);
    fonctionsTrov::FtpDesactive(true);
    p.show();
    settingsWindow::TabStrip(p)->setCurrentIndex(FtpMirror::kFtpTab);
    // One click on the grey switch turns the mirror off, without a question.
    dialogs->clear();
    QCheckBox *box = settingsWindow::chkFtp(p);
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
    EXPECT_EQ(box->checkState(), Qt::Unchecked);
    EXPECT_TRUE(dialogs->shown.empty());
    EXPECT_EQ(p.windowTitle(), "Corvane Agenda - Paramètres [sauvegarde Locale provisoirement désactivée] ");
    // The next click switches it on again, after the question.
    dialogs->answer(Msg::Yes);
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
    ASSERT_FALSE(dialogs->shown.empty());
    EXPECT_EQ(dialogs->last()->caption, "Corvane : Activation ftp");
    EXPECT_TRUE(dialogs->last()->text.startsWith("La sauvegarde ftp est provisoirement désactivée.\n\nVoulez-vous "
                                                 "la réactiver maintenant ?"));
    EXPECT_TRUE(dialogs->last()->text.contains("agenda_a.dat"));
    EXPECT_FALSE(FtpMirror::instance().ftpDesactive());
    EXPECT_EQ(box->checkState(), Qt::Checked);
}

TEST_F(FtpTab, UploadButtonWithTheMirrorProvisionallyOff) {
    twoRemoteAgendas();
    frmParamAgenda &p = settings();
    writeFile("agenda/agenda.dat", agendaOf({"local"}));
    fonctionsTrov::FtpDesactive(true);

    dialogs->answer(Msg::Cancel);
    click(settingsWindow::cmdUpload(p));
    EXPECT_EQ(dialogs->last()->caption, "Corvane : Upload de votre fichier local agenda.dat");
    EXPECT_TRUE(dialogs->last()->text.endsWith("Procéder à l'Upload agenda.dat -> www/agenda_a.dat ?"));
    EXPECT_EQ(server.read("agenda_a.dat"), agendaOf({"agenda A"}));

    dialogs->answer(Msg::Ok).answer(Msg::No);  // upload once, stay provisionally off
    click(settingsWindow::cmdUpload(p));
    EXPECT_EQ(server.read("agenda_a.dat"), agendaOf({"local"}));
    EXPECT_TRUE(FtpMirror::instance().ftpDesactive());

    writeFile("agenda/agenda.dat", agendaOf({"local 2"}));
    dialogs->answer(Msg::Ok).answer(Msg::Yes);
    click(settingsWindow::cmdUpload(p));
    EXPECT_EQ(server.read("agenda_a.dat"), agendaOf({"local 2"}));
    EXPECT_FALSE(FtpMirror::instance().ftpDesactive());
}

TEST_F(FtpTab, TransferWindowSwitchRewritesTheSettingsWhileTheAgendaIsIdle) {
    twoRemoteAgendas();
    frmFtp &f = Forms::get<frmFtp>();
    f.chkShow->setChecked(true);
    EXPECT_EQ(FtpPreferencesFile::read()->chkShow, 1);
    Forms::get<frmAgenda>().clicEnab = false;
    f.chkShow->setChecked(false);
    EXPECT_EQ(FtpPreferencesFile::read()->chkShow, 1);
}

// First start without a settings file (nothing names a remote agenda yet), the
// mirror switched on and a change made before "Valider": nothing travels to a
// name that was never validated; once validated, the change goes there.
TEST_F(FtpTab, FirstSwitchOnSendsChangesToTheValidatedName) {
    ASSERT_TRUE(FtpMirror::instance().nomAgendaFtp().isEmpty());
    frmParamAgenda &p = settings();
    settingsWindow::chkFtp(p)->setChecked(true);
    settingsWindow::txtHost(p)->setText(server.hostText());
    settingsWindow::txtUser(p)->setText(FtpServer::kWriter);
    writeFile("agenda/agenda.dat", agendaOf({"changé avant validation"}));
    AgendaFtp::agendaWritten();
    ASSERT_TRUE(FtpMirror::instance().TimerUpload->isActive());
    for (int i = 0; i < 32; ++i)
        FtpMirror::instance().TimerUpload_Timer();
    ASSERT_TRUE(transfersEnded());
    EXPECT_TRUE(QDir(server.root()).entryList(QDir::Files).isEmpty())
        << QDir(server.root()).entryList(QDir::Files).join(' ').toStdString();
    EXPECT_EQ(dialogs->shown.size(), 0u);
    click(settingsWindow::cmdValidFtp(p));
    EXPECT_EQ(items(settingsWindow::cmbFileRemote(p)), QStringList{"agenda_agenda.dat"});
    EXPECT_EQ(FtpMirror::instance().nomAgendaFtp(), "agenda_agenda.dat");
    EXPECT_EQ(FtpMirror::pendingUploadName(), "agenda_agenda.dat");
    FtpMirror::instance().TimerUpload_Timer();
    ASSERT_TRUE(transfersEnded());
    EXPECT_EQ(server.read("agenda_agenda.dat"), agendaOf({"changé avant validation"}));
    EXPECT_TRUE(FtpMirror::pendingUploadName().isEmpty());
    writeFile("agenda/agenda.dat", agendaOf({"après"}));
    AgendaFtp::agendaWritten();
    EXPECT_EQ(FtpMirror::pendingUploadName(), "agenda_agenda.dat");
    EXPECT_EQ(dialogs->shown.size(), 0u);
}

// "test" tries the account as it stands on the tab: a password typed in the
// remembered-password box is used, though not stored before "Valider".
TEST_F(FtpTab, ConnectionTestUsesThePasswordJustTyped) {
    motDePasseFtp.clear();
    frmParamAgenda &p = settings();
    settingsWindow::chkFtp(p)->setChecked(true);
    settingsWindow::txtHost(p)->setText(server.hostText());
    settingsWindow::txtUser(p)->setText(FtpServer::kWriter);
    settingsWindow::chkMp(p)->setChecked(true);
    settingsWindow::txtMp(p)->setEnabled(true);
    settingsWindow::txtMp(p)->setText(FtpServer::kWriterPassword);
    click(settingsWindow::cmdTest(p));
    // What the transfer window shows at the end of the test.
    const QListWidget *log = Forms::get<frmFtp>().lstEv;
    ASSERT_GE(log->count(), 2);
    const QString verdict = log->item(log->count() - 2)->text();
    EXPECT_TRUE(verdict.endsWith("Les deux fichiers sont identiques, Test réalisé avec SUCCES !"))
        << verdict.toStdString();
    EXPECT_TRUE(motDePasseFtp.isEmpty());
    EXPECT_EQ(settingsWindow::txtMp(p)->text(), FtpServer::kWriterPassword);
    EXPECT_FALSE(modEncodeDecode::hasStoredPassword());
    EXPECT_EQ(dialogs->shown.size(), 0u);
}

// A grey switch that the user clicks is off, and stays off in the settings
// file; a remembered password that cannot be restored leaves an off mirror off.
TEST_F(FtpTab, AnOffMirrorStaysOffAndAGreySwitchTurnsOffWithOneClick) {
    FtpPreferences prefs;
    prefs.chkFtp = 0;
    prefs.host = server.hostText();
    prefs.user = FtpServer::kWriter;
    prefs.chkMp = 1;  // remembered, but nothing in the store
    prefs.names = {"agenda_a.dat"};
    ASSERT_TRUE(FtpPreferencesFile::write(prefs));
    frmParamAgenda &p = settings();
    ASSERT_TRUE(readPreferencesHeld());
    EXPECT_EQ(settingsWindow::chkFtp(p)->checkState(), Qt::Unchecked);
    AgendaFtp::WritePreferences();
    EXPECT_EQ(FtpPreferencesFile::read()->chkFtp, 0);

    // On, then held back after a restore: one click turns it off, "Valider" writes "0".
    settingsWindow::chkFtp(p)->setChecked(true);
    fonctionsTrov::FtpDesactive(true);
    ASSERT_EQ(settingsWindow::chkFtp(p)->checkState(), Qt::PartiallyChecked);
    p.show();
    settingsWindow::TabStrip(p)->setCurrentIndex(FtpMirror::kFtpTab);
    dialogs->clear();
    QCheckBox *box = settingsWindow::chkFtp(p);
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
    EXPECT_EQ(settingsWindow::chkFtp(p)->checkState(), Qt::Unchecked);
    EXPECT_TRUE(dialogs->shown.empty());
    click(settingsWindow::cmdValidFtp(p));
    EXPECT_EQ(FtpPreferencesFile::read()->chkFtp, 0);
}

// A start whose remembered password could not be read holds the mirror back.
// Switched on again, it works on the remote agenda in use: the question names
// it and the changes owed go to it. With "mémoriser" ticked and no password in
// memory, "Upload" logs in with the empty password and asks for none: an
// account without a password takes the file, any other refuses the login and
// the upload is reported as failed.
TEST_F(FtpTab, AMirrorWhosePasswordCouldNotBeReadIsSwitchedOnAgainByName) {
    const struct {
        const char *what;
        const char *user;
        bool sent;  // the local agenda reached the server
    } cases[] = {{"account without a password", FtpServer::kOpen, true},
                 {"account with a password", FtpServer::kWriter, false}};
    for (const auto &c : cases) {
        FtpMirror::resetForTests();
        AgendaFtp::install();
        modEncodeDecode::resetForTests();
        server.write("agenda_agenda.dat", agendaOf({"sur le serveur"}));
        writeFile("agenda/agenda.dat", agendaOf({"local"}));
        FtpPreferences prefs = mirrorOn(server.hostText(), {"agenda_agenda.dat"});
        prefs.user = c.user;
        prefs.chkMp = 1;  // remembered, but nothing in the store
        ASSERT_TRUE(FtpPreferencesFile::write(prefs));
        dialogs->clear();
        ASSERT_TRUE(readPreferencesHeld());
        ASSERT_NE(dialogs->last(), nullptr);
        EXPECT_TRUE(dialogs->last()->text.startsWith("Aucun mot de passe enregistré pour le ftp")) << c.what;
        frmParamAgenda &p = settings();
        QCheckBox *box = settingsWindow::chkFtp(p);
        ASSERT_EQ(box->checkState(), Qt::PartiallyChecked) << c.what;

        // Two clicks on the grey switch: off, then on again with the question.
        p.show();
        settingsWindow::TabStrip(p)->setCurrentIndex(FtpMirror::kFtpTab);
        dialogs->clear();
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
        ASSERT_EQ(box->checkState(), Qt::Unchecked);
        dialogs->answer(Msg::Yes);
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
        ASSERT_EQ(dialogs->shown.size(), 1u) << c.what;
        EXPECT_EQ(dialogs->shown[0].caption, "Corvane : Activation ftp");
        EXPECT_EQ(dialogs->shown[0].text,
                  "La sauvegarde ftp est provisoirement désactivée.\n\nVoulez-vous la réactiver maintenant ?\n"
                  "(votre agenda local remplacera le fichier distant agenda_agenda.dat au prochain envoi)");
        EXPECT_EQ(box->checkState(), Qt::Checked);
        // "Valider" without a password typed: the box still shows its design text.
        click(settingsWindow::cmdValidFtp(p));
        AgendaFtp::agendaWritten();
        EXPECT_EQ(FtpMirror::pendingUploadName(), "agenda_agenda.dat") << c.what;
        FtpMirror::instance().TimerUpload->stop();

        dialogs->clear();
        dialogs->answer(Msg::Ok);
        click(settingsWindow::cmdUpload(p));
        ASSERT_TRUE(transfersEnded()) << c.what;
        EXPECT_EQ(dialogs->count(ShownDialog::Password), 0) << c.what;
        EXPECT_EQ(server.read("agenda_agenda.dat"), agendaOf({c.sent ? "local" : "sur le serveur"})) << c.what;
        EXPECT_EQ(FtpTransfers::shared().LastStatusFtp, c.sent ? "UpLoad Ok" : "Erreur") << c.what;
        if (!c.sent) {
            const QStringList log = FtpTransfers::shared().lines();
            EXPECT_TRUE(log.filter("Erreur inconnue - (inet ftp transfert)").size() >= 1) << c.what;
        }
        p.hide();
    }
}

TEST_F(FtpTab, EnterInTheRemoteListRenamesTheChosenAgenda) {
    twoRemoteAgendas();
    frmParamAgenda &p = settings();
    p.show();
    settingsWindow::TabStrip(p)->setCurrentIndex(FtpMirror::kFtpTab);
    settingsWindow::cmbFileRemote(p)->setCurrentIndex(1);
    settingsWindow::cmbFileRemote(p)->lineEdit()->selectAll();
    QTest::keyClicks(settingsWindow::cmbFileRemote(p)->lineEdit(), "agenda_bureau.dat");
    QTest::keyClick(settingsWindow::cmbFileRemote(p)->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(items(settingsWindow::cmbFileRemote(p)), QStringList({"agenda_a.dat", "agenda_bureau.dat"}));
}

// After a download error the settings window opens on the tab its message names.
TEST_F(FtpTab, ADownloadErrorOpensTheSettingsOnTheFtpTab) {
    ASSERT_TRUE(FtpPreferencesFile::write(mirrorOn(server.hostText(), {"agenda_absent.dat"})));
    frmParamAgenda &p = settings();
    settingsWindow::TabStrip(p)->setCurrentIndex(0);
    ASSERT_TRUE(readPreferencesAndWait());
    ASSERT_NE(dialogs->last(), nullptr);
    EXPECT_TRUE(dialogs->last()->text.startsWith("Erreur dans vos paramètres ftp"));
    EXPECT_TRUE(p.isVisible());
    EXPECT_EQ(settingsWindow::TabStrip(p)->tabText(settingsWindow::TabStrip(p)->currentIndex()), "Ftp");
    EXPECT_TRUE(settingsWindow::Frame(p)[FtpMirror::kFtpTab]->isVisible());
}

// The log's dates are French, whatever the system's language.
TEST_F(FtpTab, TheTransferLogDatesAreFrench) {
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    frmFtp &f = Forms::get<frmFtp>();
    FtpTransfers::shared().ajouteList("ligne");
    QLocale::setDefault(before);
    EXPECT_EQ(f.lstEv->item(f.lstEv->count() - 1)->text(), "07/03/2026 09:05 ligne");
}

// A locked keyring: one unlock prompt per action, and a box that says the keyring
// refused; also when the keyring answers late, the event loop running meanwhile
// (as the desktop's does while its prompt is open).
TEST_F(FtpTab, ALockedKeyringIsAskedOncePerActionAndNamed) {
    for (const int answerAfterMs : {0, 50}) {
        SCOPED_TRACE(answerAfterMs);
        modEncodeDecode::resetForTests();
        FtpPreferences prefs = mirrorOn(server.hostText(), {"agenda_a.dat"});
        prefs.chkMp = 1;
        ASSERT_TRUE(FtpPreferencesFile::write(prefs));
        secrets->locked = true;
        secrets->answerAfterMs = answerAfterMs;
        secrets->asks = 0;
        dialogs->clear();
        // The start: the logo's check, then the first reading of the settings.
        ASSERT_TRUE(startAgain());
        EXPECT_EQ(secrets->asks, 1);
        ASSERT_NE(dialogs->last(), nullptr);
        const auto refused = std::find_if(dialogs->shown.begin(), dialogs->shown.end(), [](const ShownDialog &d) {
            return d.text.startsWith("Le trousseau de clés du bureau a refusé l'accès");
        });
        EXPECT_NE(refused, dialogs->shown.end());

        frmParamAgenda &p = settings();
        secrets->asks = 0;
        dialogs->clear();
        settingsWindow::txtMp(p)->setText("x");
        click(settingsWindow::cmdValidFtp(p));
        EXPECT_EQ(secrets->asks, 1);
        bool named = false;
        for (const ShownDialog &d : dialogs->shown) {
            EXPECT_FALSE(d.text.contains("trop long")) << d.text.toStdString();
            named = named || d.text.startsWith("Le trousseau de clés du bureau a refusé l'accès");
        }
        EXPECT_TRUE(named);
        p.hide();
    }
}

// A keyring that does not answer at the start is named as such, neither as a
// missing password nor as a refusal; the mirror is held back as for any restore
// that fails, and the run keeps its store. A password typed meanwhile serves the
// run at once and is stored as soon as the keyring answers again, without a
// box: the next start finds it.
TEST_F(FtpTab, AKeyringThatDoesNotAnswerKeepsThePasswordTypedMeanwhile) {
    using namespace modEncodeDecode;
    const QString noAnswerTitle = "Corvane : mot de passe ftp";
    // The one box shown: the keyring named as silent, then what it means here.
    const auto expectOneNoAnswerBox = [&](const QString &meaning) {
        ASSERT_EQ(dialogs->count(ShownDialog::Message), 1);
        EXPECT_EQ(dialogs->shown[0].caption, noAnswerTitle);
        EXPECT_EQ(dialogs->shown[0].text,
                  "Pas de réponse du trousseau de clés du bureau : le trousseau ne répond pas (ou attend encore "
                  "d'être déverrouillé).\n\n" + meaning);
    };
    // A password stored by an earlier run.
    resetForTests();
    ASSERT_TRUE(InitImagePassWord());
    motDePasseFtp = Encode("ancien");
    ASSERT_TRUE(writeMp());
    resetForTests();
    server.write("agenda_agenda.dat", agendaOf({"sur le serveur"}));
    writeFile("agenda/agenda.dat", agendaOf({"local"}));
    FtpPreferences prefs = mirrorOn(server.hostText(), {"agenda_agenda.dat"});
    prefs.chkMp = 1;
    ASSERT_TRUE(FtpPreferencesFile::write(prefs));
    secrets->silent = true;
    secrets->asks = 0;
    dialogs->clear();
    ASSERT_TRUE(startAgain());
    EXPECT_EQ(secrets->asks, 1);  // one wait for the whole start
    expectOneNoAnswerBox("Le mot de passe mémorisé n'a pas pu être relu pour l'instant ; il reste mémorisé et "
                         "sera relu au prochain démarrage de Corvane.");
    frmParamAgenda &p = settings();
    EXPECT_EQ(settingsWindow::chkFtp(p)->checkState(), Qt::PartiallyChecked);

    // Typed again and validated while the keyring still does not answer.
    dialogs->clear();
    settingsWindow::txtMp(p)->setText(FtpServer::kWriterPassword);
    click(settingsWindow::cmdValidFtp(p));
    expectOneNoAnswerBox("Le mot de passe n'a pas encore pu être mémorisé : il sert jusqu'à la fermeture de "
                         "Corvane et sera mémorisé dès que le trousseau répondra.");
    EXPECT_TRUE(storeOwed());
    // It serves the run: "Upload" (once, the mirror still held back) logs in with it.
    dialogs->clear();
    dialogs->answer(Msg::Ok).answer(Msg::No);
    click(settingsWindow::cmdUpload(p));
    EXPECT_EQ(dialogs->count(ShownDialog::Password), 0);
    EXPECT_EQ(server.read("agenda_agenda.dat"), agendaOf({"local"}));

    // The keyring answers again: the password is stored, and nothing is said.
    secrets->silent = false;
    dialogs->clear();
    SecretStore::announceAnsweringAgain();
    EXPECT_TRUE(waitFor([] { return !storeOwed(); }, 5000));
    EXPECT_TRUE(dialogs->shown.empty());
    EXPECT_EQ(Decode(motDePasseFtp), FtpServer::kWriterPassword);
    EXPECT_EQ(secrets->values.value(kSecretCheck), QString::number(modCRC32::StrCRC32(motDePasseFtp)));

    // The next start, the keyring answering, finds it.
    resetForTests();
    ASSERT_TRUE(startAgain());
    EXPECT_EQ(Decode(motDePasseFtp), FtpServer::kWriterPassword);
    for (const ShownDialog &d : dialogs->shown)
        EXPECT_FALSE(d.caption == noAnswerTitle || d.text.startsWith("Aucun mot de passe")) << d.text.toStdString();
    p.hide();
}

namespace {

// A start whose keyring answers, on the writer's account with its password
// stored: the mirror on, the password restored. Then the keyring falls silent.
void startWithAStoredPasswordThenSilence(FtpServer &server, FakeSecrets *secrets) {
    using namespace modEncodeDecode;
    resetForTests();
    ASSERT_TRUE(InitImagePassWord());
    motDePasseFtp = Encode(FtpServer::kWriterPassword);
    ASSERT_TRUE(writeMp());
    resetForTests();
    server.write("agenda_agenda.dat", agendaOf({"sur le serveur"}));
    FtpPreferences prefs = mirrorOn(server.hostText(), {"agenda_agenda.dat"});
    prefs.chkMp = 1;
    ASSERT_TRUE(FtpPreferencesFile::write(prefs));
    secrets->silent = false;
}

}  // namespace

// "Valider" with "mémoriser" unticked forgets the remembered password, whether
// the keyring holds it or still owes its store: a password typed while the
// keyring does not answer and then unticked is never stored once it answers,
// and a later start with "mémoriser" ticked gives nothing back. What is typed
// and validated last, ticked, is what the keyring gets. While the keyring does
// not answer, each store and each unticking says what is left to do, once.
TEST_F(FtpTab, APasswordUntickedWhileTheKeyringDoesNotAnswerIsNeverStored) {
    using namespace modEncodeDecode;
    struct Step {
        enum { Type, Untick, Tick, Again } what;  // Again: "Valider" with nothing changed
        QString password;  // typed (Type, Tick)
    };
    const QString notStored = "Le mot de passe n'a pas encore pu être mémorisé : il sert jusqu'à la fermeture de "
                              "Corvane et sera mémorisé dès que le trousseau répondra.";
    const QString notForgotten = "Le mot de passe n'a pas encore pu être oublié : il sera oublié dès que le "
                                 "trousseau répondra, ou restera mémorisé si Corvane est fermé avant.";
    const struct {
        const char *what;
        QList<Step> steps;  // each followed by "Valider"
        QStringList said;   // the boxes of those steps, after the keyring's "no answer"
        QString kept;       // what the next start restores; empty: nothing
    } cases[] = {
        {"typed, then unticked", {{Step::Type, "nouveau"}, {Step::Untick, {}}}, {notStored, notForgotten}, ""},
        {"the stored one unticked", {{Step::Untick, {}}}, {notForgotten}, ""},
        {"unticked, then validated again", {{Step::Untick, {}}, {Step::Again, {}}}, {notForgotten}, ""},
        {"typed, unticked, ticked again with another",
         {{Step::Type, "nouveau"}, {Step::Untick, {}}, {Step::Tick, "autre"}}, {notStored, notForgotten, notStored},
         "autre"},
        {"typed, then changed", {{Step::Type, "nouveau"}, {Step::Type, "autre"}}, {notStored, notStored}, "autre"},
        {"unticked, then ticked with one", {{Step::Untick, {}}, {Step::Tick, "autre"}}, {notForgotten, notStored},
         "autre"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        startWithAStoredPasswordThenSilence(server, secrets);
        dialogs->clear();
        ASSERT_TRUE(startAgain());
        ASSERT_EQ(Decode(motDePasseFtp), FtpServer::kWriterPassword);
        frmParamAgenda &p = settings();
        p.show();
        ASSERT_TRUE(settingsWindow::chkMp(p)->isEnabled());

        secrets->silent = true;
        dialogs->clear();
        for (const Step &step : c.steps) {
            if (step.what == Step::Untick || step.what == Step::Tick)
                QTest::mouseClick(settingsWindow::chkMp(p), Qt::LeftButton);
            if (step.what == Step::Type || step.what == Step::Tick)
                settingsWindow::txtMp(p)->setText(step.password);
            click(settingsWindow::cmdValidFtp(p));
        }
        QStringList said;
        for (const ShownDialog &d : dialogs->shown) {
            EXPECT_EQ(d.caption, "Corvane : mot de passe ftp") << d.text.toStdString();
            said << QString(d.text).remove("Pas de réponse du trousseau de clés du bureau : le trousseau ne répond "
                                           "pas (ou attend encore d'être déverrouillé).\n\n");
        }
        EXPECT_EQ(said, c.said);
        // The keyring answers again; what it owes is done, without a box.
        secrets->silent = false;
        dialogs->clear();
        SecretStore::announceAnsweringAgain();
        EXPECT_TRUE(waitFor([] { return !storeOwed(); }, 5000));
        pumpEvents(200);
        EXPECT_TRUE(dialogs->shown.empty());
        EXPECT_EQ(hasStoredPassword(), !c.kept.isEmpty());

        // A later run, "mémoriser" ticked.
        FtpPreferences prefs = FtpMirror::instance().preferences();
        prefs.chkMp = 1;
        ASSERT_TRUE(FtpPreferencesFile::write(prefs));
        resetForTests();
        dialogs->clear();
        ASSERT_TRUE(startAgain());
        EXPECT_EQ(Decode(motDePasseFtp), c.kept);
        const bool noneSaid = std::any_of(dialogs->shown.begin(), dialogs->shown.end(), [](const ShownDialog &d) {
            return d.text.startsWith("Aucun mot de passe enregistré pour le ftp");
        });
        EXPECT_EQ(noneSaid, c.kept.isEmpty());
        p.hide();
        FtpSettingsTab::resetHooks();
    }
}

// The first start with a keyring that does not answer (its unlock prompt left
// open): the start writes the logo and stores the empty password, which nobody
// typed. Nothing of that store is said, and nothing of it is done later.
TEST_F(FtpTab, TheFirstStartSaysNothingOfAStoreNobodyAskedFor) {
    using namespace modEncodeDecode;
    // A first start: no settings, no logo, nothing in the keyring.
    resetForTests();
    secrets->values.clear();
    QFile::remove(dataPath("agenda/skins/logo_Corvan.bmp"));
    QFile::remove(dataPath("agenda/agendaFtpSettings.txt"));
    secrets->silent = true;
    dialogs->clear();
    ASSERT_TRUE(startAgain());
    EXPECT_TRUE(QFile::exists(dataPath("agenda/skins/logo_Corvan.bmp")));
    for (const ShownDialog &d : dialogs->shown)
        ADD_FAILURE() << d.caption.toStdString() << ": " << d.text.toStdString();
    EXPECT_FALSE(storeOwed());
    secrets->silent = false;
    SecretStore::announceAnsweringAgain();
    pumpEvents(300);
    EXPECT_TRUE(dialogs->shown.empty());
    EXPECT_FALSE(secrets->values.contains(kSecretCheck));
}

// While a store is owed the password typed serves every transfer; unticked and
// validated, it serves no more (the login asks, once), and what the login asked
// for is never stored either.
TEST_F(FtpTab, TransfersWhileAStoreIsOwedUseWhatWasTyped) {
    using namespace modEncodeDecode;
    startWithAStoredPasswordThenSilence(server, secrets);
    ASSERT_TRUE(startAgain());
    frmParamAgenda &p = settings();
    p.show();
    const QListWidget *log = Forms::get<frmFtp>().lstEv;
    const auto testSaid = [&] {
        click(settingsWindow::cmdTest(p));
        return log->count() >= 2 ? log->item(log->count() - 2)->text() : QString();
    };

    secrets->silent = true;
    // A wrong password typed and owed: the test logs in with it, not with the stored one.
    settingsWindow::txtMp(p)->setText("faux");
    click(settingsWindow::cmdValidFtp(p));
    ASSERT_TRUE(storeOwed());
    EXPECT_FALSE(testSaid().endsWith("Test réalisé avec SUCCES !"));
    // The right one, owed in its place: the test, an upload and a change of agenda use it.
    settingsWindow::txtMp(p)->setText(FtpServer::kWriterPassword);
    click(settingsWindow::cmdValidFtp(p));
    ASSERT_TRUE(storeOwed());
    EXPECT_TRUE(testSaid().endsWith("Test réalisé avec SUCCES !"));
    writeFile("agenda/agenda.dat", agendaOf({"local"}));
    dialogs->clear();
    dialogs->answer(Msg::Ok);
    click(settingsWindow::cmdUpload(p));
    EXPECT_EQ(server.read("agenda_agenda.dat"), agendaOf({"local"}));
    server.write("agenda_b.dat", agendaOf({"agenda B"}));
    settingsWindow::cmbFileRemote(p)->addItem("agenda_b.dat");
    settingsWindow::cmbFileRemote(p)->setCurrentIndex(1);
    dialogs->answer(Msg::Yes);
    click(settingsWindow::cmdValidFtp(p));
    EXPECT_EQ(readFile("agenda/agenda.dat"), agendaOf({"agenda B"}));
    EXPECT_TRUE(storeOwed());
    EXPECT_EQ(dialogs->count(ShownDialog::Password), 0);

    // Unticked and validated: the upload asks the password once, the test too goes with it.
    QTest::mouseClick(settingsWindow::chkMp(p), Qt::LeftButton);
    click(settingsWindow::cmdValidFtp(p));
    dialogs->clear();
    dialogs->answer(Msg::Ok).answerText(FtpServer::kWriterPassword);
    writeFile("agenda/agenda.dat", agendaOf({"local encore"}));
    click(settingsWindow::cmdUpload(p));
    EXPECT_EQ(dialogs->count(ShownDialog::Password), 1);
    EXPECT_EQ(server.read("agenda_b.dat"), agendaOf({"local encore"}));
    EXPECT_TRUE(testSaid().endsWith("Test réalisé avec SUCCES !"));
    EXPECT_EQ(dialogs->count(ShownDialog::Password), 1);

    // The keyring answers: neither the password typed nor the one asked for is stored.
    secrets->silent = false;
    SecretStore::announceAnsweringAgain();
    EXPECT_TRUE(waitFor([] { return !storeOwed(); }, 5000));
    pumpEvents(200);
    EXPECT_FALSE(hasStoredPassword());
    EXPECT_EQ(Decode(motDePasseFtp), FtpServer::kWriterPassword);  // the run keeps the one asked for
    p.hide();
}

// Agenda B chosen, its loading put off to the next start: the safety copy taken
// before B's download holds A's data and carries A's name.
TEST_F(FtpTab, ASafetyCopyIsNamedAfterTheAgendaItHoldsAfterARestart) {
    twoRemoteAgendas();
    const QByteArray a = agendaOf({"agenda A"}), b = agendaOf({"agenda B"});
    frmParamAgenda &p = settings();
    settingsWindow::cmbFileRemote(p)->setCurrentIndex(1);
    dialogs->answer(Msg::No);
    click(settingsWindow::cmdValidFtp(p));
    ASSERT_TRUE(FtpMirror::instance().ftpDesactive());
    QDir(dataPath("agenda/sauvegardes")).removeRecursively();
    Clock::setFixed(QDateTime(QDate(2026, 3, 8), QTime(10, 0, 0)));
    FtpMirror::resetForTests();  // the next run
    ASSERT_TRUE(readPreferencesAndWait());
    EXPECT_EQ(readFile("agenda/agenda.dat"), b);
    EXPECT_EQ(QDir(dataPath("agenda/sauvegardes")).entryList(QDir::Files),
              QStringList{"2026-3-8_10'00'00_agenda_a.dat"});
    EXPECT_EQ(readFile("agenda/sauvegardes/2026-3-8_10'00'00_agenda_a.dat"), a);
}

// What is typed on the tab is a draft: the mirror keeps sending with the
// validated account until "Valider" hands it the new settings.
TEST_F(FtpTab, TransfersUseTheValidatedAccountUntilValider) {
    twoRemoteAgendas();
    frmParamAgenda &p = settings();
    settingsWindow::txtUser(p)->setText("inconnu");
    writeFile("agenda/agenda.dat", agendaOf({"local"}));
    AgendaFtp::agendaWritten();
    for (int i = 0; i < 30; ++i)
        FtpMirror::instance().TimerUpload_Timer();
    ASSERT_TRUE(transfersEnded());
    EXPECT_EQ(server.read("agenda_a.dat"), agendaOf({"local"}));
    EXPECT_EQ(dialogs->shown.size(), 0u);
    EXPECT_EQ(FtpPreferencesFile::read()->user, FtpServer::kWriter);

    click(settingsWindow::cmdValidFtp(p));
    EXPECT_EQ(FtpMirror::instance().preferences().user, "inconnu");
    EXPECT_EQ(FtpPreferencesFile::read()->user, "inconnu");
    EXPECT_EQ(settingsWindow::txtUser(p)->text(), "inconnu");
    EXPECT_EQ(items(plannerList()), (QStringList{"agenda_a.dat", "agenda_b.dat"}));
}

// Another remote agenda chosen (on the tab with "Valider", or in the planner's
// list): the click returns while that agenda travels, the agenda windows held
// meanwhile, and the reload goes on from the download's end.
TEST_F(FtpTab, AChangeOfAgendaGoesOnFromTheDownloadsEnd) {
    const struct {
        const char *way;
        bool fromPlanner;
    } ways[] = {{"Valider on the tab", false}, {"the planner's list", true}};
    FtpServer slow(64 * 1024);
    ASSERT_TRUE(slow.start());
    // Appointments: no alert comes due while the test runs.
    const auto quiet = [](int count, const QString &title) {
        EvAgenda ev = AgendaRecords::demoRecord();
        ev.codeRappel = -9;
        ev.titre = title.leftJustified(40, ' ');
        return ev.toBytes().repeated(count);
    };
    const QByteArray a = quiet(1, "agenda A"), b = quiet(700, "agenda B");
    for (const auto &w : ways) {
        SCOPED_TRACE(w.way);
        FtpMirror::resetForTests();
        twoRemoteAgendas(slow, a, b);
        if (HasFatalFailure())
            return;

        frmParamAgenda &p = settings();
        if (w.fromPlanner) {
            dialogs->answer(Msg::Ok);
            FtpSettingsTab::plannerRemote_Click(1);
        } else {
            settingsWindow::cmbFileRemote(p)->setCurrentIndex(1);
            dialogs->answer(Msg::Yes);
            settingsWindow::cmdValidFtp(p)->show();
            QTest::mouseClick(settingsWindow::cmdValidFtp(p), Qt::LeftButton);
        }
        EXPECT_TRUE(FtpTransfers::shared().transferRunning()) << "the click returned before the download's end";
        EXPECT_FALSE(Forms::get<frmAgenda>().isEnabled());
        EXPECT_FALSE(AgendaSession::shared().clicksEnabled());
        ASSERT_TRUE(transfersEnded());
        EXPECT_EQ(readFile("agenda/agenda.dat"), b);
        EXPECT_EQ(FtpMirror::instance().nomAgendaFtp(), "agenda_b.dat");
        EXPECT_TRUE(Forms::get<frmAgenda>().isEnabled());
        EXPECT_TRUE(AgendaSession::shared().clicksEnabled());
        EXPECT_EQ(Forms::get<frmAgenda>().windowTitle(),
                  "Corvane Agenda - Edition : agenda_b.dat [sauvegarde ftp] ");
        EXPECT_EQ(dialogs->shown.size(), 1u);  // the question alone
    }
}
