// The FTP mirror seen from the start-up window: the icon blinks during the upload
// countdown, and quitting sends the changes that wait.
#include "ShellFixture.h"

#include "agenda/core/frmAgenda.h"
#include "agenda/engine/AgendaEngine.h"
#include "agenda/engine/FtpPreferences.h"
#include "agenda/engine/PasswordStore.h"
#include "agenda/settings/FtpMirror.h"
#include "agenda/settings/FtpTransfers.h"
#include "agenda/settings/frmFtp.h"
#include "platform/SecretStore.h"
#include "support/FtpServer.h"
#include "support/MirrorWaits.h"

#include <QFile>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

class ShellFtp : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        modEncodeDecode::resetForTests();
        secrets = secretStore.get();
        FtpMirror::resetForTests();
        FtpTransfers::setTimeoutForTests(5);
        QString why;
        ASSERT_TRUE(server.start(&why)) << why.toStdString();
        server.write("agenda.dat", AgendaRecords::demoRecord().toBytes());
        writeFile("agenda/agenda.dat", AgendaRecords::demoRecord().toBytes());
        ASSERT_TRUE(FtpPreferencesFile::write(mirrorOn(server.hostText(), {"agenda.dat"})));
        // The password typed at the first prompt of this run.
        dialogs->answerText(FtpServer::kWriterPassword);
    }
    void TearDown() override {
        FtpMirror::resetForTests();
        server.stop();
        FtpTransfers::resetHooks();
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
    ASSERT_TRUE(transfersEnded());  // the start's download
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
    ASSERT_TRUE(waitFor([] { return Program::endRequests() == 1; }, 30000));
    EXPECT_EQ(server.read("agenda.dat"), readFile("agenda/agenda.dat"));
    EXPECT_EQ(AgendaEngine::shared().recordCount(), 2);
    EXPECT_EQ(Program::endRequests(), 1);
    EXPECT_TRUE(FtpMirror::pendingUploadName().isEmpty());
}

// Quit while the upload of a change runs: the program ends once that upload has
// ended, not in the middle of it, whether it runs to its end or "Stop !" ends it.
TEST_F(ShellFtp, QuitDuringAnUploadEndsTheProgramOnceItHasEnded) {
    // Large enough for the slow server to take a few seconds over it, and no
    // alert due to write meanwhile.
    EvAgenda quiet = AgendaRecords::demoRecord();
    quiet.codeRappel = 0;
    QByteArray big;
    for (int i = 0; i < 600; ++i)
        big += quiet.toBytes();
    server.write("agenda.dat", big);
    frmMain &m = start();
    Forms::get<frmAgenda>();
    ASSERT_TRUE(transfersEnded());  // the start's download
    ASSERT_EQ(readFile("agenda/agenda.dat"), big);
    FtpServer slow(64 * 1024);
    ASSERT_TRUE(slow.start());
    FtpPreferences p = FtpMirror::instance().preferences();
    p.host = slow.hostText();
    FtpMirror::instance().applyPreferences(p);

    struct AtEnd {
        bool uploadRunning;
        QByteArray onServer;
        QString pending;
    };
    QList<AtEnd> ends;
    Program::setEndHandlerForTests([&](int) {
        ends << AtEnd{FtpTransfers::shared().Inet1->busy(), slow.read("agenda.dat"), FtpMirror::pendingUploadName()};
    });
    const struct {
        const char *name;
        bool stop;
    } cases[] = {{"runs to its end", false}, {"Stop !", true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(slow.path(FtpTransfer::uploadName("agenda.dat")));
        const QByteArray before = slow.read("agenda.dat");
        EvAgenda ev = quiet;
        ev.titre = QString("changé avant de quitter").leftJustified(40, ' ');
        int mode = AgendaRecords::Add;
        ASSERT_TRUE(AgendaEngine::shared().WriteFich(0, ev, mode).ok);
        const QByteArray mine = readFile("agenda/agenda.dat");
        for (int i = 0; i < 30; ++i)
            FtpMirror::instance().TimerUpload_Timer();
        const int endsBefore = int(ends.size());
        bool quit = false;
        // Quit while the upload is under way: seen from its states (they reach this
        // thread before its end, however fast it goes) or from its file on the server.
        const auto quitDuringTheUpload = [&] {
            if (quit || !(FtpTransfers::shared().Inet1->busy() || slow.size(FtpTransfer::uploadName("agenda.dat")) > 0))
                return;
            quit = true;
            dialogs->answer(Msg::Yes);
            m.MenuQuit->trigger();
            EXPECT_EQ(ends.size(), endsBefore) << "the program waits for the upload";
            if (c.stop)
                QTest::mouseClick(Forms::get<frmFtp>().cmdStop, Qt::LeftButton);
        };
        QObject guard;
        QObject::connect(FtpTransfers::shared().Inet1, &FtpTransfer::stateChanged, &guard, quitDuringTheUpload);
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, quitDuringTheUpload);
        poll.start(10);
        ASSERT_TRUE(waitFor([&] { return quit; }, 30000)) << "the upload was never seen on the server";
        ASSERT_TRUE(waitFor([&] { return ends.size() > endsBefore; }, 30000));
        poll.stop();
        EXPECT_FALSE(ends.last().uploadRunning);
        EXPECT_EQ(ends.last().onServer, c.stop ? before : mine);
        EXPECT_EQ(ends.last().pending, c.stop ? QString("agenda.dat") : QString());
        ASSERT_NE(dialogs->last(), nullptr);
        EXPECT_EQ(dialogs->last()->text == "Arrêt Utilisateur", c.stop);
        pumpEvents(50);
        EXPECT_EQ(ends.size(), endsBefore + 1) << "one end only";
    }
}
