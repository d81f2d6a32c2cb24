// The mirror on the road of a change: the remote agenda fetched when the agenda
// starts, a change made through the agenda's engine sent 30 seconds later, the
// import's file kept and sent, all against a real FTP server.
#include "agenda/core/frmAgenda.h"
#include "agenda/core/frmAlert.h"
#include "support/EditorControls.h"
#include "agenda/engine/AgendaEngine.h"
#include "agenda/engine/AgendaSession.h"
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
#include "platform/SecretStore.h"
#include "support/FtpServer.h"
#include "support/MirrorWaits.h"
#include "support/FtpMirrorTest.h"
#include "support/TestEnv.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QStringEncoder>
#include <QTest>
#include <QTimer>

namespace {

EvAgenda event(const QDate &d, const QString &titre) {
    EvAgenda ev = AgendaRecords::demoRecord();
    ev.dateEv = fonctionsTrov::DateVersOle(d);
    ev.heureDebut = "09:00:00";
    ev.titre = titre.leftJustified(40, ' ');
    ev.codeRappel = -9;
    return ev;
}

QByteArray agendaOf(const QList<EvAgenda> &events) {
    QByteArray out;
    for (const EvAgenda &e : events)
        out += e.toBytes();
    return out;
}

class AgendaRoad : public FtpMirrorTest {
protected:
    void SetUp() override {
        FtpMirrorTest::SetUp();
        if (HasFatalFailure())
            return;
        // This machine's agenda and the one the other machine left on the server.
        writeFile("agenda/agenda.dat", agendaOf({event(QDate(2026, 3, 9), "ici")}));
        remote = agendaOf({event(QDate(2026, 3, 9), "là-bas"), event(QDate(2026, 3, 10), "là-bas aussi")});
        server.write("agenda_maison.dat", remote);
        ASSERT_TRUE(FtpPreferencesFile::write(mirrorOn(server.hostText(), {"agenda_maison.dat"})));
        // The password typed at the first prompt of this run.
        dialogs->answerText(FtpServer::kWriterPassword);
    }
    // The countdown's ticks, then the end of the upload the last one started.
    void tick(int n) {
        for (int i = 0; i < n; ++i)
            FtpMirror::instance().TimerUpload_Timer();
        EXPECT_TRUE(transfersEnded());
    }
    QByteArray remote;
};

}  // namespace

TEST_F(AgendaRoad, StartFetchesTheRemoteAgendaAndAChangeGoesBack) {
    frmAgenda &editor = Forms::get<frmAgenda>();
    // The load goes on from the download's end: the lists show the remote agenda then.
    ASSERT_TRUE(waitFor([&] { return editor::cmbNameEvent(editor)->count() == 2; }, 30000));
    EXPECT_EQ(readFile("agenda/agenda.dat"), remote);
    EXPECT_EQ(editor::cmbNameEvent(editor)->count(), 2);
    EXPECT_EQ(editor.windowTitle(), "Corvane Agenda - Edition : agenda_maison.dat [sauvegarde ftp] ");
    EXPECT_EQ(dialogs->count(ShownDialog::Password), 1);
    EXPECT_EQ(readFile("agenda/sauvegardes/2026-3-7_09'05'03_agenda_maison.dat"),
              agendaOf({event(QDate(2026, 3, 9), "ici")}));

    int mode = AgendaRecords::Add;
    ASSERT_TRUE(AgendaEngine::shared().WriteFich(0, event(QDate(2026, 3, 11), "nouveau"), mode).ok);
    EXPECT_TRUE(FtpMirror::instance().TimerUpload->isActive());
    EXPECT_EQ(FtpMirror::pendingUploadName(), "agenda_maison.dat");
    EXPECT_FALSE(Forms::get<frmImport>().cmdOk->isEnabled());
    tick(29);
    EXPECT_EQ(server.read("agenda_maison.dat"), remote);
    tick(1);
    EXPECT_EQ(server.read("agenda_maison.dat"), readFile("agenda/agenda.dat"));
    EXPECT_EQ(AgendaEngine::shared().recordCount(), 3);
    EXPECT_TRUE(FtpMirror::pendingUploadName().isEmpty());
    EXPECT_EQ(dialogs->count(ShownDialog::Password), 1);  // asked once this run
}

TEST_F(AgendaRoad, ImportKeepsItsFileAndSendsIt) {
    Forms::get<frmAgenda>();
    ASSERT_TRUE(transfersEnded());  // the start's download
    Forms::get<frmHebdo>().show();
    const QString path = tmp->path() + "/import.txt";
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        QStringEncoder enc("windows-1252");
        f.write(QByteArray(enc.encode(QStringLiteral(
                    "\"Titre Evénement\";\"Date\";\"Heure Début\";\"Heure fin/save\";\"Commentaire\";\"n° image\";"
                    "\"Code Rappel\";\"Beep\";\"RappelSave\""))) +
                "\r\n\"Garage\";\"12/03/2026\";\"08:00:00\";\"09:00:00\";\"Vidange\";\"12\";\"-9\";\"0\";\"0\";\r\n");
    }
    frmImport::ouvrir();
    frmImport &w = Forms::get<frmImport>();
    dialogs->answerText(path);
    QTest::mouseClick(w.CmdSource, Qt::LeftButton);
    ASSERT_TRUE(w.cmdOk->isEnabled());
    QTest::mouseClick(w.cmdOk, Qt::LeftButton);
    const QByteArray imported = readFile("agenda/agenda.dat");
    EXPECT_EQ(AgendaEngine::shared().recordCount(), 3);
    // No download over what the import wrote, and the mirror is still on.
    EXPECT_FALSE(FtpMirror::instance().ftpDesactive());
    EXPECT_TRUE(FtpMirror::instance().TimerUpload->isActive());
    tick(30);
    EXPECT_EQ(server.read("agenda_maison.dat"), imported);
}

// The start does not wait inside the download: the editor's load returns while
// the remote agenda travels, clicks held off meanwhile, and goes on (verification,
// cleaning, display, clicks back) from the download's end.
TEST_F(AgendaRoad, TheStartGoesOnFromTheDownloadsEnd) {
    FtpServer slow(64 * 1024);
    ASSERT_TRUE(slow.start());
    QList<EvAgenda> many;
    for (int day = 0; day < 20; ++day)
        for (int k = 0; k < 35; ++k)
            many << event(QDate(2026, 3, 9).addDays(day), QStringLiteral("là-bas %1 %2").arg(day).arg(k));
    const QByteArray far = agendaOf(many);
    slow.write("agenda_maison.dat", far);
    ASSERT_TRUE(FtpPreferencesFile::write(mirrorOn(slow.hostText(), {"agenda_maison.dat"})));

    frmAgenda &editor = Forms::get<frmAgenda>();
    EXPECT_TRUE(FtpTransfers::shared().transferRunning()) << "the load returned before the download's end";
    EXPECT_FALSE(AgendaSession::shared().clicksEnabled());
    EXPECT_NE(readFile("agenda/agenda.dat"), far);
    ASSERT_TRUE(waitFor([&] { return editor::cmbNameEvent(editor)->count() == 700; }, 30000));
    EXPECT_EQ(readFile("agenda/agenda.dat"), far);
    EXPECT_TRUE(AgendaSession::shared().clicksEnabled());
    EXPECT_FALSE(FtpTransfers::shared().transferRunning());
    EXPECT_EQ(editor.windowTitle(), "Corvane Agenda - Edition : agenda_maison.dat [sauvegarde ftp] ");
}

// A server that gives the true size of the agenda and then sends it 2 bytes a
// second cannot hold the start: the download ends (here after 3 s of that pace,
// 30 s in the program), the local agenda is used as after any refused download,
// and an alert that fell due meanwhile rings once the box is answered. The same
// when its EPSV port cannot be reached and the file comes over PASV.
class DripAtStart : public AgendaRoad, public ::testing::WithParamInterface<MisbehavingFtpServer::DataPorts> {};

INSTANTIATE_TEST_SUITE_P(DataPorts, DripAtStart,
                         ::testing::Values(MisbehavingFtpServer::DataPorts::Usable,
                                           MisbehavingFtpServer::DataPorts::EpsvUnreachable),
                         [](const auto &info) { return std::string(MisbehavingFtpServer::name(info.param)); });

TEST_P(DripAtStart, ADrippingServerEndsTheStartAndTheAlertRingsAfterTheBox) {
    QList<EvAgenda> theirs;
    for (int i = 0; i < 200; ++i)
        theirs << event(QDate(2026, 4, 1).addDays(i % 60), QStringLiteral("là-bas %1").arg(i));
    const QByteArray remoteAgenda = agendaOf(theirs);
    ASSERT_EQ(remoteAgenda.size(), 54800);
    MisbehavingFtpServer drip(MisbehavingFtpServer::Fault::Drip, "agenda_maison.dat", remoteAgenda, 2);
    drip.setDataPorts(GetParam());
    QString why;
    ASSERT_TRUE(drip.start(&why)) << why.toStdString();
    ASSERT_TRUE(FtpPreferencesFile::write(mirrorOn(drip.hostText(), {"agenda_maison.dat"})));
    FtpTransfers::setPaceForTests(2, 4096, 3);

    EvAgenda alert = event(QDate(2026, 3, 7), "Appeler le garage");
    alert.heureDebut = "09:05:20";
    alert.codeRappel = 7;
    const QByteArray local = agendaOf({alert, event(QDate(2026, 3, 9), "ici")});
    writeFile("agenda/agenda.dat", local);

    // The user reads the box for a while: the alert's moment passes meanwhile.
    bool alertWhileTheBoxWasOpen = true;
    QElapsedTimer sinceStart;
    qint64 boxAfterMs = -1;
    dialogs->onShow = [&](const ShownDialog &d) {
        if (d.caption != "Corvane : Téléchargement ftp")
            return;
        boxAfterMs = sinceStart.elapsed();
        Clock::setFixed(QDateTime(QDate(2026, 3, 7), QTime(9, 6, 0)));
        pumpEvents(1500);
        alertWhileTheBoxWasOpen = Forms::find<frmAlert>() != nullptr;
    };
    sinceStart.start();
    Forms::get<frmAgenda>();
    ASSERT_TRUE(waitFor([&] { return boxAfterMs >= 0; }, 20000)) << "the start still waits for the server";
    EXPECT_LT(boxAfterMs, 10000);
    EXPECT_TRUE(dialogs->last()->text.contains(
        "n'a pas été reçu en entier : le serveur envoie trop lentement pour finir"))
        << dialogs->last()->text.toStdString();
    EXPECT_FALSE(alertWhileTheBoxWasOpen);
    EXPECT_EQ(readFile("agenda/agenda.dat"), local);
    EXPECT_TRUE(FtpMirror::instance().ftpDesactive());

    // Once the box is answered the load goes on with the local agenda, and the alert rings.
    ASSERT_TRUE(waitFor([] { return Forms::find<frmAlert>() && Forms::find<frmAlert>()->isVisible(); }, 5000));
    EXPECT_TRUE(Forms::find<frmAlert>()->windowTitle().contains("Evénement n°1 déclenché."))
        << Forms::find<frmAlert>()->windowTitle().toStdString();
    EXPECT_EQ(FtpTransfers::shared().statusText(), "Erreur");
    dialogs->onShow = nullptr;
}
