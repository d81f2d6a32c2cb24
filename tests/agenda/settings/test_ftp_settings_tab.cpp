#include "AgendaBytes.h"
#include "agenda/core/frmAgenda.h"
#include "agenda/engine/AgendaEngine.h"
#include "agenda/engine/FtpPreferences.h"
#include "agenda/engine/PasswordStore.h"
#include "agenda/planner/frmHebdo.h"
#include "agenda/planner/frmImport.h"
#include "agenda/settings/FtpMirror.h"
#include "agenda/settings/FtpSettingsTab.h"
#include "agenda/settings/frmFtp.h"
#include "agenda/settings/frmParamAgenda.h"
#include "common/fonctionsTrov.h"
#include "platform/Clock.h"
#include "platform/SecretStore.h"
#include "support/FtpServer.h"
#include "support/TestEnv.h"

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

class FtpTab : public CorvaneTest {
protected:
    void SetUp() override {
        CorvaneTest::SetUp();
        Clock::setFixed(QDateTime(QDate(2026, 3, 7), QTime(9, 5, 3)));
        modEncodeDecode::resetForTests();
        secrets = secretStore.get();
        FtpMirror::resetForTests();
        frmFtp::setTimeoutForTests(5);
        QString why;
        ASSERT_TRUE(server.start(&why)) << why.toStdString();
        Forms::get<frmAgenda>();
        AgendaFtp::install();
        motDePasseFtp = modEncodeDecode::Encode(FtpServer::kWriterPassword);
    }
    void TearDown() override {
        FtpMirror::resetForTests();
        FtpSettingsTab::resetHooks();
        server.stop();
        frmFtp::resetHooks();
        frmParamAgenda::resetHooks();
        CorvaneTest::TearDown();
        modEncodeDecode::resetForTests();
    }
    // Two remote agendas on the server, the first in use, the mirror on.
    void twoRemoteAgendas() {
        server.write("agenda_a.dat", agendaOf({"agenda A"}));
        server.write("agenda_b.dat", agendaOf({"agenda B"}));
        FtpPreferences p;
        p.chkFtp = 1;
        p.host = server.hostText();
        p.user = FtpServer::kWriter;
        p.names = {"agenda_a.dat", "agenda_b.dat"};
        p.chkShow = 0;
        ASSERT_TRUE(FtpPreferencesFile::write(p));
        Forms::get<frmAgenda>().clicEnab = false;
        AgendaFtp::ReadPreferences();
        Forms::get<frmAgenda>().clicEnab = true;
        ASSERT_EQ(readFile("agenda/agenda.dat"), agendaOf({"agenda A"}));
        dialogs->clear();
    }
    frmParamAgenda &settings() { return Forms::get<frmParamAgenda>(); }
    QComboBox *plannerList() { return Forms::get<frmHebdo>().cmbFileRemote; }
    void click(QPushButton *b) {
        b->show();
        QTest::mouseClick(b, Qt::LeftButton);
    }
    QStringList items(const QComboBox *c) const {
        QStringList out;
        for (int i = 0; i < c->count(); ++i)
            out << c->itemText(i);
        return out;
    }
    FtpServer server;
    FakeSecrets *secrets = nullptr;
};

}  // namespace

TEST_F(FtpTab, FirstValidationOfAnEmptyList) {
    frmParamAgenda &p = settings();
    p.chkFtp->setChecked(true);
    EXPECT_FALSE(p.cmdValidFtp->isHidden());
    EXPECT_TRUE(p.txtHost->isEnabled());
    p.txtHost->setText(server.hostText());
    click(p.cmdValidFtp);
    EXPECT_EQ(items(p.cmbFileRemote), QStringList{"agenda_agenda.dat"});
    EXPECT_EQ(items(plannerList()), QStringList{"agenda_agenda.dat"});
    EXPECT_EQ(FtpMirror::instance().indexAgendaFtp(), 0);
    EXPECT_TRUE(p.cmdValidFtp->isHidden());
    EXPECT_EQ(dialogs->shown.size(), 0u);  // no change question: nothing was chosen
    const auto r = FtpPreferencesFile::read();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->chkFtp, 1);
    EXPECT_EQ(r->names, QStringList{"agenda_agenda.dat"});
}

TEST_F(FtpTab, AddedAgendaIsNormalisedAndDecliningLeavesTheMirrorGrey) {
    twoRemoteAgendas();
    frmParamAgenda &p = settings();
    click(p.cmdAddItemFtp);
    EXPECT_EQ(p.cmbFileRemote->currentText(), "agenda3.dat");
    EXPECT_EQ(FtpMirror::instance().indexAgendaFtp(), 2);
    dialogs->answer(Msg::No);
    click(p.cmdValidFtp);
    EXPECT_EQ(items(plannerList()), (QStringList{"agenda_a.dat", "agenda_b.dat", "agenda_agenda3.dat"}));
    ASSERT_EQ(dialogs->shown.size(), 1u);
    EXPECT_EQ(dialogs->last()->caption, "Corvane : changer d'Agenda maintenant ?");
    EXPECT_TRUE(dialogs->last()->text.contains("Voulez-vous charger agenda_agenda3.dat maintenant ?"));
    EXPECT_TRUE(dialogs->last()->text.contains("     agenda_a.dat)"));
    EXPECT_TRUE(FtpMirror::instance().ftpDesactive());
    EXPECT_EQ(p.chkFtp->checkState(), Qt::PartiallyChecked);
    EXPECT_EQ(Forms::get<frmAgenda>().windowTitle(),
              "Corvane Agenda - Edition : agenda_a.dat [sauvegarde ftp provisoirement désactivée] ");
    EXPECT_EQ(readFile("agenda/agenda.dat"), agendaOf({"agenda A"}));
    EXPECT_EQ(FtpPreferencesFile::read()->index, 2);  // loaded at the next start
}

TEST_F(FtpTab, ChangeBetweenTwoRemoteAgendas) {
    twoRemoteAgendas();
    frmParamAgenda &p = settings();
    p.cmbFileRemote->setCurrentIndex(1);
    EXPECT_TRUE(FtpMirror::instance().agendaChange());
    dialogs->answer(Msg::Yes);
    click(p.cmdValidFtp);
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
    p.cmbFileRemote->setCurrentIndex(1);
    dialogs->answer(Msg::Yes);
    click(p.cmdValidFtp);
    EXPECT_EQ(readFile("agenda/agenda.dat"), agendaOf({"agenda A"}));
    EXPECT_EQ(FtpMirror::instance().nomAgendaFtp(), "agenda_a.dat");
    EXPECT_EQ(FtpMirror::instance().indexAgendaFtp(), 0);
    EXPECT_EQ(p.cmbFileRemote->currentText(), "agenda_a.dat");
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
    p.cmdValidFtp->setVisible(true);
    FtpSettingsTab::plannerRemote_Click(1);
    EXPECT_EQ(dialogs->last()->caption, "Corvane - Changer d'Agenda (ftp)");
    EXPECT_EQ(readFile("agenda/agenda.dat"), agendaOf({"agenda A"}));
    p.cmdValidFtp->setVisible(false);

    dialogs->answer(Msg::Cancel);
    FtpSettingsTab::plannerRemote_Click(1);
    EXPECT_EQ(dialogs->last()->caption, "Corvane - Agenda - Chargement ftp de agenda_b.dat");
    EXPECT_EQ(dialogs->last()->text, "Changer d'agenda maintenant ?\n\n(une sauvegarde du fichier courant\n"
                                     "agenda_a.dat\nsera effectuée");
    EXPECT_EQ(FtpMirror::instance().nomAgendaFtp(), "agenda_a.dat");

    dialogs->answer(Msg::Ok);
    FtpSettingsTab::plannerRemote_Click(1);
    EXPECT_EQ(readFile("agenda/agenda.dat"), agendaOf({"agenda B"}));
    EXPECT_EQ(FtpMirror::instance().nomAgendaFtp(), "agenda_b.dat");
    EXPECT_EQ(FtpPreferencesFile::read()->index, 1);
    EXPECT_TRUE(QFile::exists(dataPath("agenda/sauvegardes/2026-3-7_09'05'03_agenda_a.dat")));
}

TEST_F(FtpTab, RemoveAndRememberControls) {
    frmParamAgenda &p = settings();
    Forms::get<frmAgenda>().clicEnab = false;  // filled by code, as the settings file fills it
    p.cmbFileRemote->addItem("agenda_seul.dat");
    Forms::get<frmAgenda>().clicEnab = true;
    click(p.cmdDelItemFtp);
    EXPECT_EQ(p.cmbFileRemote->count(), 1);
    EXPECT_TRUE(p.cmdValidFtp->isHidden());
    p.cmbFileRemote->addItems({"agenda_deux.dat", "agenda_trois.dat"});
    FtpMirror::instance().setIndexAgendaFtp(0);
    click(p.cmdDelItemFtp);
    EXPECT_EQ(items(p.cmbFileRemote), (QStringList{"agenda_deux.dat", "agenda_trois.dat"}));
    EXPECT_EQ(FtpMirror::instance().indexAgendaFtp(), 0);
    EXPECT_TRUE(FtpMirror::instance().agendaChange());

    p.chkMp->setEnabled(true);
    p.chkMp->setChecked(true);
    p.txtMp->setText("abc");
    motDePasseFtp = modEncodeDecode::Encode("abc");
    p.chkMp->setChecked(false);
    EXPECT_TRUE(p.txtMp->text().isEmpty());
    EXPECT_FALSE(p.txtMp->isEnabled());
    EXPECT_TRUE(motDePasseFtp.isEmpty());
    p.chkMp->setChecked(true);
    EXPECT_TRUE(p.txtMp->isEnabled());
}

TEST_F(FtpTab, SwitchDuringACountdownAndWhileGrey) {
    twoRemoteAgendas();
    frmParamAgenda &p = settings();
    AgendaFtp::agendaWritten();
    EXPECT_TRUE(FtpMirror::instance().TimerUpload->isActive());
    p.chkFtp->setChecked(false);
    EXPECT_FALSE(FtpMirror::instance().TimerUpload->isActive());
    EXPECT_TRUE(Forms::get<frmImport>().cmdOk->isEnabled());
    EXPECT_TRUE(p.cmdRestore->isEnabled());
    EXPECT_EQ(server.read("agenda_a.dat"), agendaOf({"agenda A"}));

    p.chkFtp->setChecked(true);
    fonctionsTrov::FtpDesactive(true);
    p.show();
    p.TabStrip->setCurrentIndex(FtpMirror::kFtpTab);
    // One click on the grey switch turns the mirror off, without a question.
    dialogs->clear();
    QTest::mouseClick(p.chkFtp, Qt::LeftButton, {}, QPoint(8, p.chkFtp->height() / 2));
    EXPECT_EQ(p.chkFtp->checkState(), Qt::Unchecked);
    EXPECT_TRUE(dialogs->shown.empty());
    EXPECT_EQ(p.windowTitle(), "Corvane Agenda - Paramètres [sauvegarde Locale provisoirement désactivée] ");
    // The next click switches it on again, after the question.
    dialogs->answer(Msg::Yes);
    QTest::mouseClick(p.chkFtp, Qt::LeftButton, {}, QPoint(8, p.chkFtp->height() / 2));
    ASSERT_FALSE(dialogs->shown.empty());
    EXPECT_EQ(dialogs->last()->caption, "Corvane : Activation ftp");
    EXPECT_TRUE(dialogs->last()->text.startsWith("La sauvegarde ftp est provisoirement désactivée.\n\nVoulez-vous "
                                                 "la réactiver maintenant ?"));
    EXPECT_TRUE(dialogs->last()->text.contains("agenda_a.dat"));
    EXPECT_FALSE(FtpMirror::instance().ftpDesactive());
    EXPECT_EQ(p.chkFtp->checkState(), Qt::Checked);
}

TEST_F(FtpTab, UploadButtonWithTheMirrorProvisionallyOff) {
    twoRemoteAgendas();
    frmParamAgenda &p = settings();
    writeFile("agenda/agenda.dat", agendaOf({"local"}));
    fonctionsTrov::FtpDesactive(true);

    dialogs->answer(Msg::Cancel);
    click(p.cmdUpload);
    EXPECT_EQ(dialogs->last()->caption, "Corvane : Upload de votre fichier local agenda.dat");
    EXPECT_TRUE(dialogs->last()->text.endsWith("Procéder à l'Upload agenda.dat -> www/agenda_a.dat ?"));
    EXPECT_EQ(server.read("agenda_a.dat"), agendaOf({"agenda A"}));

    dialogs->answer(Msg::Ok).answer(Msg::No);  // upload once, stay provisionally off
    click(p.cmdUpload);
    EXPECT_EQ(server.read("agenda_a.dat"), agendaOf({"local"}));
    EXPECT_TRUE(FtpMirror::instance().ftpDesactive());

    writeFile("agenda/agenda.dat", agendaOf({"local 2"}));
    dialogs->answer(Msg::Ok).answer(Msg::Yes);
    click(p.cmdUpload);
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
    p.chkFtp->setChecked(true);
    p.txtHost->setText(server.hostText());
    p.txtUser->setText(FtpServer::kWriter);
    writeFile("agenda/agenda.dat", agendaOf({"changé avant validation"}));
    AgendaFtp::agendaWritten();
    ASSERT_TRUE(FtpMirror::instance().TimerUpload->isActive());
    for (int i = 0; i < 32; ++i)
        FtpMirror::instance().TimerUpload_Timer();
    EXPECT_TRUE(QDir(server.root()).entryList(QDir::Files).isEmpty())
        << QDir(server.root()).entryList(QDir::Files).join(' ').toStdString();
    EXPECT_EQ(dialogs->shown.size(), 0u);
    click(p.cmdValidFtp);
    EXPECT_EQ(items(p.cmbFileRemote), QStringList{"agenda_agenda.dat"});
    EXPECT_EQ(FtpMirror::instance().nomAgendaFtp(), "agenda_agenda.dat");
    EXPECT_EQ(FtpMirror::pendingUploadName(), "agenda_agenda.dat");
    FtpMirror::instance().TimerUpload_Timer();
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
    p.chkFtp->setChecked(true);
    p.txtHost->setText(server.hostText());
    p.txtUser->setText(FtpServer::kWriter);
    p.chkMp->setChecked(true);
    p.txtMp->setEnabled(true);
    p.txtMp->setText(FtpServer::kWriterPassword);
    click(p.cmdTest);
    // What the transfer window shows at the end of the test.
    const QListWidget *log = Forms::get<frmFtp>().lstEv;
    ASSERT_GE(log->count(), 2);
    const QString verdict = log->item(log->count() - 2)->text();
    EXPECT_TRUE(verdict.endsWith("Les deux fichiers sont identiques, Test réalisé avec SUCCES !"))
        << verdict.toStdString();
    EXPECT_TRUE(motDePasseFtp.isEmpty());
    EXPECT_EQ(p.txtMp->text(), FtpServer::kWriterPassword);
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
    Forms::get<frmAgenda>().clicEnab = false;
    AgendaFtp::ReadPreferences();
    Forms::get<frmAgenda>().clicEnab = true;
    EXPECT_EQ(p.chkFtp->checkState(), Qt::Unchecked);
    AgendaFtp::WritePreferences();
    EXPECT_EQ(FtpPreferencesFile::read()->chkFtp, 0);

    // On, then held back after a restore: one click turns it off, "Valider" writes "0".
    p.chkFtp->setChecked(true);
    fonctionsTrov::FtpDesactive(true);
    ASSERT_EQ(p.chkFtp->checkState(), Qt::PartiallyChecked);
    p.show();
    p.TabStrip->setCurrentIndex(FtpMirror::kFtpTab);
    dialogs->clear();
    QTest::mouseClick(p.chkFtp, Qt::LeftButton, {}, QPoint(8, p.chkFtp->height() / 2));
    EXPECT_EQ(p.chkFtp->checkState(), Qt::Unchecked);
    EXPECT_TRUE(dialogs->shown.empty());
    click(p.cmdValidFtp);
    EXPECT_EQ(FtpPreferencesFile::read()->chkFtp, 0);
}

TEST_F(FtpTab, EnterInTheRemoteListRenamesTheChosenAgenda) {
    twoRemoteAgendas();
    frmParamAgenda &p = settings();
    p.show();
    p.TabStrip->setCurrentIndex(FtpMirror::kFtpTab);
    p.cmbFileRemote->setCurrentIndex(1);
    p.cmbFileRemote->lineEdit()->selectAll();
    QTest::keyClicks(p.cmbFileRemote->lineEdit(), "agenda_bureau.dat");
    QTest::keyClick(p.cmbFileRemote->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(items(p.cmbFileRemote), QStringList({"agenda_a.dat", "agenda_bureau.dat"}));
}

// After a download error the settings window opens on the tab its message names.
TEST_F(FtpTab, ADownloadErrorOpensTheSettingsOnTheFtpTab) {
    FtpPreferences prefs;
    prefs.chkFtp = 1;
    prefs.host = server.hostText();
    prefs.user = FtpServer::kWriter;
    prefs.names = {"agenda_absent.dat"};
    prefs.chkShow = 0;
    ASSERT_TRUE(FtpPreferencesFile::write(prefs));
    frmParamAgenda &p = settings();
    p.TabStrip->setCurrentIndex(0);
    AgendaFtp::ReadPreferences();
    ASSERT_NE(dialogs->last(), nullptr);
    EXPECT_TRUE(dialogs->last()->text.startsWith("Erreur dans vos paramètres ftp"));
    EXPECT_TRUE(p.isVisible());
    EXPECT_EQ(p.TabStrip->tabText(p.TabStrip->currentIndex()), "Ftp");
    EXPECT_TRUE(p.Frame[FtpMirror::kFtpTab]->isVisible());
}

// The log's dates are French, whatever the system's language.
TEST_F(FtpTab, TheTransferLogDatesAreFrench) {
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    frmFtp &f = Forms::get<frmFtp>();
    f.ajouteList("ligne");
    QLocale::setDefault(before);
    EXPECT_EQ(f.lstEv->item(f.lstEv->count() - 1)->text(), "07/03/2026 09:05 ligne");
}

// A locked keyring: one unlock prompt per action, and a box that says the keyring refused.
TEST_F(FtpTab, ALockedKeyringIsAskedOncePerActionAndNamed) {
    modEncodeDecode::resetForTests();
    FtpPreferences prefs;
    prefs.chkFtp = 1;
    prefs.host = server.hostText();
    prefs.user = FtpServer::kWriter;
    prefs.chkMp = 1;
    prefs.names = {"agenda_a.dat"};
    prefs.chkShow = 0;
    ASSERT_TRUE(FtpPreferencesFile::write(prefs));
    secrets->locked = true;
    secrets->asks = 0;
    dialogs->clear();
    // The start: the logo's check, then the first reading of the settings.
    FtpMirror::resetForTests();
    AgendaFtp::install();
    Forms::get<frmAgenda>().clicEnab = false;
    AgendaFtp::ReadPreferences();
    Forms::get<frmAgenda>().clicEnab = true;
    EXPECT_EQ(secrets->asks, 1);
    ASSERT_NE(dialogs->last(), nullptr);
    const auto refused = std::find_if(dialogs->shown.begin(), dialogs->shown.end(), [](const ShownDialog &d) {
        return d.text.startsWith("Le trousseau de clés du bureau a refusé l'accès");
    });
    EXPECT_NE(refused, dialogs->shown.end());

    frmParamAgenda &p = settings();
    secrets->asks = 0;
    dialogs->clear();
    p.txtMp->setText("x");
    click(p.cmdValidFtp);
    EXPECT_EQ(secrets->asks, 1);
    bool named = false;
    for (const ShownDialog &d : dialogs->shown) {
        EXPECT_FALSE(d.text.contains("trop long")) << d.text.toStdString();
        named = named || d.text.startsWith("Le trousseau de clés du bureau a refusé l'accès");
    }
    EXPECT_TRUE(named);
}

// Agenda B chosen, its loading put off to the next start: the safety copy taken
// before B's download holds A's data and carries A's name.
TEST_F(FtpTab, ASafetyCopyIsNamedAfterTheAgendaItHoldsAfterARestart) {
    twoRemoteAgendas();
    const QByteArray a = agendaOf({"agenda A"}), b = agendaOf({"agenda B"});
    frmParamAgenda &p = settings();
    p.cmbFileRemote->setCurrentIndex(1);
    dialogs->answer(Msg::No);
    click(p.cmdValidFtp);
    ASSERT_TRUE(FtpMirror::instance().ftpDesactive());
    QDir(dataPath("agenda/sauvegardes")).removeRecursively();
    Clock::setFixed(QDateTime(QDate(2026, 3, 8), QTime(10, 0, 0)));
    FtpMirror::resetForTests();  // the next run
    AgendaFtp::ReadPreferences();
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
    p.txtUser->setText("inconnu");
    writeFile("agenda/agenda.dat", agendaOf({"local"}));
    AgendaFtp::agendaWritten();
    for (int i = 0; i < 30; ++i)
        FtpMirror::instance().TimerUpload_Timer();
    EXPECT_EQ(server.read("agenda_a.dat"), agendaOf({"local"}));
    EXPECT_EQ(dialogs->shown.size(), 0u);
    EXPECT_EQ(FtpPreferencesFile::read()->user, FtpServer::kWriter);

    click(p.cmdValidFtp);
    EXPECT_EQ(FtpMirror::instance().preferences().user, "inconnu");
    EXPECT_EQ(FtpPreferencesFile::read()->user, "inconnu");
    EXPECT_EQ(p.txtUser->text(), "inconnu");
    EXPECT_EQ(items(plannerList()), (QStringList{"agenda_a.dat", "agenda_b.dat"}));
}
