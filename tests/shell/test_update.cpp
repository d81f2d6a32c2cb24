// The once-a-day update check and the updater's argument string.
#include "ShellFixture.h"

#include "platform/DataRoot.h"
#include "platform/Program.h"
#include "platform/QuitRequest.h"
#include "platform/SingleInstance.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QDeadlineTimer>
#include <QTimer>

namespace {

QByteArray dateFile(const QString &mmddyyyy) {
    return mmddyyyy.toLatin1() +
           "\r\nmois - jour - ann\xe9"
           "e\r\n(Date de Derni\xe8re v\xe9rification de la mise \xe0 jour)\r\n";
}

}  // namespace

class UpdateTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        Clock::setFixed(QDateTime(QDate(2026, 7, 4), QTime(9, 30)));
    }
    QString updater() const { return QFileInfo(DataRoot::executablePath()).absolutePath() + "/updater"; }
    QString expectedArguments() const {
        return "setup_corvane\t1\tCorvane\t" + QFileInfo(DataRoot::executablePath()).fileName();
    }
};

TEST_F(UpdateTest, WithoutDateFileTheCheckRunsAndWritesTheFile) {
    frmMain &m = start();
    m.VerifMiseAJour();
    EXPECT_EQ(readFile("LastDateCheckUpdate.txt"), dateFile("07-04-2026"));
    ASSERT_EQ(launcher->started.size(), 1u);
    EXPECT_EQ(launcher->started[0].program, updater());
    EXPECT_EQ(launcher->started[0].args, QStringList{expectedArguments()});
    EXPECT_EQ(launcher->started[0].workDir, QString());
    EXPECT_EQ(expectedArguments(), "setup_corvane\t1\tCorvane\ttest_shell");

    // A second call the same day does nothing.
    m.VerifMiseAJour();
    EXPECT_EQ(launcher->started.size(), 1u);
    EXPECT_TRUE(dialogs->shown.empty());
}

TEST_F(UpdateTest, DateFileDecidesWhetherToRun) {
    const struct { QByteArray file; bool runs; } cases[] = {
        {dateFile("07-04-2026"), false},           // checked today
        {"07-04-2026\n", false},                   // LF alone still reads as today
        {dateFile("07-03-2026"), true},            // yesterday
        {dateFile("04-07-2026"), true},            // day and month the other way round
        {"n'importe quoi\r\n", true},              // damaged: one check today
        {"", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        writeFile("LastDateCheckUpdate.txt", c.file);
        launcher->started.clear();
        frmMain &m = start();
        m.VerifMiseAJour();
        EXPECT_EQ(launcher->started.size(), c.runs ? 1u : 0u);
        EXPECT_EQ(readFile("LastDateCheckUpdate.txt"), c.runs ? dateFile("07-04-2026") : c.file);
        Forms::unloadAll();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(UpdateTest, NextDayRunsAgain) {
    frmMain &m = start();
    m.VerifMiseAJour();
    Clock::advance(24 * 3600);
    m.VerifMiseAJour();
    EXPECT_EQ(launcher->started.size(), 2u);
    EXPECT_EQ(readFile("LastDateCheckUpdate.txt"), dateFile("07-05-2026"));
}

TEST_F(UpdateTest, UnreadableOrUnwritableDateFileEndsQuietly) {
    // A folder where the file should be: it can be neither read nor replaced.
    QDir().mkpath(dataPath("LastDateCheckUpdate.txt"));
    frmMain &m = start();
    m.VerifMiseAJour();
    EXPECT_TRUE(launcher->started.empty());
    EXPECT_TRUE(dialogs->shown.empty());
}

TEST_F(UpdateTest, FailedUpdaterStartIsNotRetriedTheSameDay) {
    launcher->succeed = false;
    frmMain &m = start();
    m.VerifMiseAJour();
    m.VerifMiseAJour();
    EXPECT_EQ(launcher->started.size(), 1u);
    EXPECT_EQ(readFile("LastDateCheckUpdate.txt"), dateFile("07-04-2026"));
    EXPECT_TRUE(dialogs->shown.empty());
}

TEST_F(UpdateTest, ArgumentStringHasFourTabSeparatedFields) {
    const struct { int revision; QString program; QString expected; } cases[] = {
        {0, "corvane", "setup_corvane\t0\tCorvane\tcorvane"},
        {83, "corvane", "setup_corvane\t83\tCorvane\tcorvane"},
        {1, "corvane-2", "setup_corvane\t1\tCorvane\tcorvane-2"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(frmMain::updaterArguments(c.revision, c.program), c.expected);
}

TEST_F(UpdateTest, CheckRunsOnceAfterStartThenOnTheFirstTickOfEachNewDay) {
    frmMain &m = start();
    EXPECT_TRUE(launcher->started.empty());
    m.Timer1_Timer();  // 2 s after start
    EXPECT_EQ(launcher->started.size(), 1u);
    ASSERT_TRUE(m.TimerMiseAJour->isActive());

    // Ticks of the same day do not even read the date file again.
    QFile::remove(dataPath("LastDateCheckUpdate.txt"));
    m.TimerMiseAJour_Timer();
    m.TimerMiseAJour_Timer();
    EXPECT_EQ(launcher->started.size(), 1u);

    Clock::setFixed(QDateTime(QDate(2026, 7, 5), QTime(0, 0, 30)));
    m.TimerMiseAJour_Timer();
    EXPECT_EQ(launcher->started.size(), 2u);
    EXPECT_EQ(readFile("LastDateCheckUpdate.txt"), dateFile("07-05-2026"));
    m.TimerMiseAJour_Timer();
    EXPECT_EQ(launcher->started.size(), 2u);
    EXPECT_TRUE(dialogs->shown.empty());
}

TEST_F(UpdateTest, QuitRequestOnTheChannelQuitsWithoutTheQuestion) {
    frmMain &m = start();
    ASSERT_FALSE(m.refusedAsSecondInstance());
    ASSERT_NE(tray, nullptr);
    const QString channel = QuitRequest::channelFor(SingleInstance(DataRoot::root()).lockPath());

    // Anything but the request is refused and changes nothing.
    {
        QLocalSocket other;
        other.connectToServer(channel);
        ASSERT_TRUE(other.waitForConnected(2000));
        other.write("bonjour\n");
        other.flush();
        ASSERT_TRUE(waitFor([&] { return other.state() == QLocalSocket::UnconnectedState; }, 5000));
        EXPECT_EQ(Program::endRequests(), 0);
    }

    QLocalSocket socket;
    socket.connectToServer(channel);
    ASSERT_TRUE(socket.waitForConnected(2000));
    socket.write(QuitRequest::kMessage);
    socket.flush();
    ASSERT_TRUE(waitFor([&] { return Program::endRequests() == 1; }, 5000));
    EXPECT_TRUE(dialogs->shown.empty());  // no "Etes-vous sûr(e)" question
    EXPECT_EQ(tray->removes, 1);
    // The requester is told that the program heard it and goes on to end.
    EXPECT_TRUE(waitFor([&] { return socket.bytesAvailable() >= 15; }, 5000));
    EXPECT_EQ(socket.readAll(), QByteArray("heard\nquitting\n"));
}

// A quit request still lets a window with unsaved work ask its question: the
// requester hears at once that the program answers, then its decision; Cancel
// keeps the program running, with the channel open for a later request.
TEST_F(UpdateTest, QuitRequestLetsUnsavedWorkAskFirst) {
    static bool keepRunning = true;
    static int asked = 0;
    static QLocalSocket *requester = nullptr;
    static QByteArray toldBeforeTheAnswer;
    Program::addEndGuard([] {
        // Guards stay for the whole process: outside this test's requests, it lets the program end.
        if (!requester)
            return true;
        ++asked;
        // While the question is on screen, the requester already knows it was heard.
        requester->waitForReadyRead(2000);
        toldBeforeTheAnswer = requester->readAll();
        return !keepRunning;
    });
    frmMain &m = start();
    ASSERT_FALSE(m.refusedAsSecondInstance());
    const QString channel = QuitRequest::channelFor(SingleInstance(DataRoot::root()).lockPath());
    auto request = [&]() -> QByteArray {
        QLocalSocket socket;
        requester = &socket;
        socket.connectToServer(channel);
        EXPECT_TRUE(socket.waitForConnected(2000));
        socket.write(QuitRequest::kMessage);
        socket.flush();
        const int before = asked;
        EXPECT_TRUE(waitFor([&] { return asked > before && socket.bytesAvailable() > 0; }, 5000));
        requester = nullptr;
        return socket.readAll();
    };
    const struct { bool keep; QByteArray decision; int ends, removes; } cases[] = {
        {true, "staying\n", 0, 0},
        {false, "quitting\n", 1, 1},
    };
    for (const auto &c : cases) {
        keepRunning = c.keep;
        toldBeforeTheAnswer.clear();
        EXPECT_EQ(request(), c.decision);
        EXPECT_EQ(toldBeforeTheAnswer, "heard\n");
        EXPECT_EQ(Program::endRequests(), c.ends);
        EXPECT_EQ(tray->removes, c.removes);
    }
}
