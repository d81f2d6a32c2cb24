// A click on the notice: the running main program (a stand-in of the test's
// own) is asked to quit, and the checked setup then starts once.
#include "UpdaterFixture.h"

#include "platform/Launcher.h"
#include "updater/engine/ProgramEnder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString kSetup = QStringLiteral("setup_corvane63.exe");
const QString kStandIn = QStringLiteral("updater_standin");

}  // namespace

class HandoverTest : public UpdaterTest {
protected:
    void SetUp() override {
        UpdaterTest::SetUp();
        // The program has 20 s to answer; the tests give it less, and their
        // stand-ins take longer than that to decide.
        ASSERT_EQ(UpdaterPlaces::fromEnvironment().quitWaitMs, 20000);
        places.quitWaitMs = 1500;
        // The setup really starts: the real launcher, not the recording one.
        launcher.reset();
        journal = tmp->path() + "/standin.txt";
        publishPage(linkPage(kSetup));
        // The setup notes its start in the stand-in's journal: the order of events.
        publishSetup(kSetup, "#!/bin/sh\necho setup >> '" + journal.toUtf8() + "'\n");
    }
    void TearDown() override {
        if (standIn.state() != QProcess::NotRunning) {
            standIn.kill();
            standIn.waitForFinished(5000);
        }
        UpdaterTest::TearDown();
    }

    void startStandIn(const QString &mode, int questionMs = 0) {
        standIn.start(QCoreApplication::applicationDirPath() + "/" + kStandIn,
                      {DataRoot::root(), journal, mode, QString::number(questionMs)});
        ASSERT_TRUE(standIn.waitForStarted(5000));
        ASSERT_TRUE(waitUntil([&] { return readWhole(journal).contains("ready"); }, 10000));
    }

    // The notice shown, ready for a click.
    Form1 &showNotice() {
        Form1 &w = startUpdater(updaterLine(62, kStandIn + ".exe"));
        loadAndAnalyse(w);
        w.TimerSplash_Timer();
        return w;
    }
    bool setupRan() const { return readWhole(journal).contains("setup"); }
    // The checked copies that were started, in their private folders.
    QStringList privateCopies() const {
        return QDir(DataRoot::root()).entryList({".setup-*"}, QDir::Dirs | QDir::Hidden);
    }

    QString journal;
    QProcess standIn;
};

TEST_F(HandoverTest, ClickAsksTheProgramToQuitThenStartsTheSetupOnce) {
    startStandIn("obeys");
    Form1 &w = showNotice();
    ASSERT_TRUE(w.isVisible());
    QTest::mouseClick(w.labMess, Qt::LeftButton);  // the label's click is the window's
    EXPECT_EQ(w.TimerSplash->interval(), 11);
    QTest::mouseClick(&w, Qt::LeftButton);  // a second click does nothing

    ASSERT_TRUE(waitUntil([&] { return standIn.state() == QProcess::NotRunning; }, 10000));
    EXPECT_EQ(standIn.exitStatus(), QProcess::NormalExit);  // it quit by itself
    EXPECT_EQ(standIn.exitCode(), 0);
    ASSERT_TRUE(waitUntil([&] { return w.hasEnded(); }, 30000));
    pumpEvents(100);  // a second start would have written its line by now
    // The setup ran once, after the program had ended.
    EXPECT_EQ(readWhole(journal), "ready\nquit\nquitting\nended\nsetup\n");
    EXPECT_EQ(Program::endRequests(), 1);
    // Its private copy went with it; the downloaded setup stays where it was.
    EXPECT_EQ(privateCopies(), QStringList());
    EXPECT_EQ(programFolderFiles(), (QStringList {kSetup, kSetup + ".sig"}));
}

// A program that asks its own question first (unsaved work) is given all the
// time it needs, well past the wait: the setup starts only once it has ended,
// and not at all when the user keeps it running.
TEST_F(HandoverTest, ProgramThatAsksFirstIsWaitedForAndCanStay) {
    const struct { const char *mode, *decision; QByteArray journal; bool runsOn; } cases[] = {
        {"quits-late", "quitting", "ready\nquit\nquitting\nended\nsetup\n", false},
        {"cancels", "staying", "ready\nquit\nstaying\n", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.mode);
        QFile::remove(journal);
        const int endsBefore = Program::endRequests();
        startStandIn(c.mode, 2 * places.quitWaitMs);
        Form1 &w = showNotice();
        QTest::mouseClick(&w, Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return readWhole(journal).contains("quit\n"); }, 10000));
        // While it asks, past the wait: nothing ended, nothing started.
        ASSERT_TRUE(waitUntil([&] { return readWhole(journal).contains(c.decision); }, 20000));
        EXPECT_EQ(standIn.state(), QProcess::Running);

        ASSERT_TRUE(waitUntil([&] { return w.hasEnded(); }, 30000));
        pumpEvents(100);
        EXPECT_EQ(readWhole(journal), c.journal);
        if (c.runsOn) {
            EXPECT_EQ(standIn.state(), QProcess::Running);
            standIn.kill();
        } else {
            EXPECT_EQ(standIn.exitStatus(), QProcess::NormalExit);
        }
        standIn.waitForFinished(5000);
        // The checked setup stays for the next check; no private copy is left.
        EXPECT_EQ(programFolderFiles(), (QStringList {kSetup, kSetup + ".sig"}));
        EXPECT_EQ(Program::endRequests(), endsBefore + 1);
        Forms::unloadAll();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(HandoverTest, ProgramThatDoesNotAnswerIsEndedAfterTheWait) {
    startStandIn("ignores");
    Form1 &w = showNotice();
    QTest::mouseClick(&w, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return readWhole(journal).contains("quit"); }, 10000));
    // Still running while it is given its time.
    EXPECT_EQ(standIn.state(), QProcess::Running);
    EXPECT_FALSE(setupRan());
    ASSERT_TRUE(waitUntil([&] { return standIn.state() == QProcess::NotRunning; }, 15000));
    EXPECT_EQ(standIn.exitStatus(), QProcess::CrashExit);  // ended by force
    ASSERT_TRUE(waitUntil([&] { return w.hasEnded(); }, 30000));
    EXPECT_EQ(readWhole(journal), "ready\nquit\nsetup\n");
}

TEST_F(HandoverTest, WithoutAChannelTheProgramOfThisInstallationIsEnded) {
    startStandIn("deaf");
    Form1 &w = showNotice();
    QTest::mouseClick(&w, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return standIn.state() == QProcess::NotRunning; }, 10000));
    ASSERT_TRUE(waitUntil([&] { return w.hasEnded(); }, 30000));
    EXPECT_EQ(readWhole(journal), "ready\nsetup\n");
}

TEST_F(HandoverTest, NoProgramRunningStillStartsTheSetupAndTouchesNoOther) {
    // A process of this user under another executable stays untouched.
    QProcess other;
    other.start("sleep", {"60"});
    ASSERT_TRUE(other.waitForStarted(5000));
    Form1 &w = showNotice();
    QTest::mouseClick(&w, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return w.hasEnded(); }, 30000));
    EXPECT_EQ(readWhole(journal), "setup\n");
    EXPECT_EQ(other.state(), QProcess::Running);
    other.kill();
    other.waitForFinished(5000);
}

TEST_F(HandoverTest, SetupChangedBeforeTheClickIsDeletedAndNothingIsEnded) {
    startStandIn("obeys");
    Form1 &w = showNotice();
    writeWhole(w.cheminSetup, "#!/bin/sh\necho evil >> '" + journal.toUtf8() + "'\n");
    QTest::mouseClick(&w, Qt::LeftButton);
    EXPECT_EQ(w.TimerSplash->interval(), 11);  // slides away
    EXPECT_FALSE(QFileInfo::exists(w.cheminSetup));
    EXPECT_FALSE(QFileInfo::exists(w.cheminSetup + ".sig"));
    ASSERT_TRUE(waitUntil([&] { return w.hasEnded(); }, 30000));
    EXPECT_EQ(standIn.state(), QProcess::Running);
    EXPECT_EQ(readWhole(journal), "ready\n");
    EXPECT_EQ(programFolderFiles(), QStringList());
}

TEST_F(HandoverTest, WithoutAChannelAProgramOnAnotherDataFolderIsLeftAlone) {
    // The same executable started on another data folder: another agenda, not ours.
    QTemporaryDir elsewhere;
    ASSERT_TRUE(elsewhere.isValid());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("CORVANE_HOME", elsewhere.path());
    standIn.setProcessEnvironment(env);
    startStandIn("deaf");
    Form1 &w = showNotice();
    QTest::mouseClick(&w, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return w.hasEnded(); }, 30000));
    EXPECT_EQ(readWhole(journal), "ready\nsetup\n");
    EXPECT_EQ(standIn.state(), QProcess::Running);
}

TEST(ProgramEnderTest, FindsOnlyThisUsersProcessOfThatExecutable) {
    QProcess sleeper;
    sleeper.start("sleep", {"60"});
    ASSERT_TRUE(sleeper.waitForStarted(5000));
    const QString sleepPath = QFileInfo(QStringLiteral("/proc/%1/exe").arg(sleeper.processId())).symLinkTarget();
    EXPECT_TRUE(ProgramEnder::runsProgram(sleeper.processId(), sleepPath));
    EXPECT_FALSE(ProgramEnder::runsProgram(sleeper.processId(), QCoreApplication::applicationFilePath()));
    EXPECT_FALSE(ProgramEnder::runsProgram(0, sleepPath));
    EXPECT_EQ(ProgramEnder::findByExecutable(QCoreApplication::applicationDirPath() + "/no-such-program"), 0);
    sleeper.kill();
    sleeper.waitForFinished(5000);
}
