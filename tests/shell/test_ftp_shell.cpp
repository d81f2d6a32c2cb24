// The FTP mirror seen from the start-up window: the icon blinks during the upload
// countdown, and quitting sends the changes that wait.
#include "ShellFixture.h"

#include "agenda/core/frmAgenda.h"
#include "agenda/engine/AgendaEngine.h"
#include "agenda/engine/FtpPreferences.h"
#include "agenda/engine/PasswordStore.h"
#include "agenda/settings/FtpMirror.h"
#include "agenda/settings/frmFtp.h"
#include "platform/SecretStore.h"
#include "support/FtpServer.h"

#include <QTimer>

namespace {

class ShellFtp : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        modEncodeDecode::resetForTests();
        secrets = secretStore.get();
        FtpMirror::resetForTests();
        frmFtp::setTimeoutForTests(5);
        QString why;
        ASSERT_TRUE(server.start(&why)) << why.toStdString();
        server.write("agenda.dat", AgendaRecords::demoRecord().toBytes());
        writeFile("agenda/agenda.dat", AgendaRecords::demoRecord().toBytes());
        FtpPreferences p;
        p.chkFtp = 1;
        p.host = server.hostText();
        p.user = FtpServer::kWriter;
        p.names = {"agenda.dat"};
        p.chkShow = 0;
        ASSERT_TRUE(FtpPreferencesFile::write(p));
        // The password typed at the first prompt of this run.
        dialogs->answerText(FtpServer::kWriterPassword);
    }
    void TearDown() override {
        FtpMirror::resetForTests();
        server.stop();
        frmFtp::resetHooks();
        ShellTest::TearDown();
        modEncodeDecode::resetForTests();
    }
    FtpServer server;
    FakeSecrets *secrets = nullptr;
};

}  // namespace

TEST_F(ShellFtp, CountdownBlinksTheIconAndQuittingSendsWhatWaits) {
    frmMain &m = start();
    Forms::get<frmAgenda>();
    EvAgenda ev = AgendaRecords::demoRecord();
    ev.titre = QString("changé avant de quitter").leftJustified(40, ' ');
    int mode = AgendaRecords::Add;
    ASSERT_TRUE(AgendaEngine::shared().WriteFich(0, ev, mode).ok);
    ASSERT_TRUE(FtpMirror::instance().TimerUpload->isActive());
    FtpMirror::instance().TimerUpload_Timer();
    ASSERT_NE(tray, nullptr);
    EXPECT_EQ(tray->tip, "Corvane : UpLoad en cours\ragenda.dat -> www/agenda.dat");
    FtpMirror::instance().TimerUpload_Timer();
    EXPECT_EQ(tray->tip, frmMain::versionTip());

    dialogs->answer(Msg::Yes);
    m.MenuQuit->trigger();
    EXPECT_EQ(server.read("agenda.dat"), readFile("agenda/agenda.dat"));
    EXPECT_EQ(AgendaEngine::shared().recordCount(), 2);
    EXPECT_EQ(Program::endRequests(), 1);
    EXPECT_TRUE(FtpMirror::pendingUploadName().isEmpty());
}
