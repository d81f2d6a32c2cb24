// The real program started on a disk that takes no file larger than 512 bytes:
// every rewrite of agenda.dat fails, and agenda.dat stays byte for byte; a write
// past the limit never ends the program.
#include "agenda/engine/AgendaFixtures.h"
#include "agenda/engine/PasswordStore.h"
#include "platform/DataRoot.h"
#include "platform/QuitRequest.h"
#include "platform/SingleInstance.h"
#include "support/FileSizeLimit.h"
#include "support/TestEnv.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QProcess>
#include <QProcessEnvironment>

#include <csignal>
#include <functional>
#include <sys/resource.h>

using fixtures::ev;

namespace {

class StartOnFullDiskTest : public CorvaneTest {
protected:
    // Starts the real program on the test's data root with `prepare` run in its
    // process first (a file-size limit), waits for `ready`, then asks it to quit
    // through its quit channel. False when it had to be killed.
    bool runProgram(const std::function<void()> &prepare, const std::function<bool()> &ready) {
        const QString program = QCoreApplication::applicationDirPath() + "/corvane";
        EXPECT_TRUE(QFileInfo(program).isExecutable()) << program.toStdString();
        // No update check today: the updater is not started.
        writeFile("LastDateCheckUpdate.txt", QDate::currentDate().toString("MM-dd-yyyy").toLatin1() + "\r\n");
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("CORVANE_HOME", DataRoot::root());
        env.insert("XDG_CONFIG_HOME", tmp->path() + "/config");
        env.insert("QT_QPA_PLATFORM", "offscreen");
        corvane.setProcessEnvironment(env);
        corvane.setChildProcessModifier(prepare);
        corvane.start(program, {});
        if (!corvane.waitForStarted(5000))
            return false;
        EXPECT_TRUE(waitFor(ready, 30000));

        QLocalSocket socket;
        socket.connectToServer(QuitRequest::channelFor(SingleInstance(DataRoot::root()).lockPath()));
        if (socket.waitForConnected(5000)) {
            socket.write(QuitRequest::kMessage);
            socket.flush();
        }
        const bool ended = corvane.waitForFinished(20000);
        if (!ended) {
            corvane.kill();
            corvane.waitForFinished(5000);
        }
        return ended;
    }
    QProcess corvane;
};

}  // namespace

TEST_F(StartOnFullDiskTest, TheCleaningAtStartKeepsAgendaDatByteForByte) {
    // 40 records (10,960 bytes): one old enough to be archived, the others ahead
    // of today; the verification finds nothing to change, the cleaning rewrites.
    const QDate today = QDate::currentDate();
    QByteArray agenda = ev(QDate(2000, 1, 1), "09:00:00", "ancien").toBytes();
    for (int i = 0; i < 39; ++i)
        agenda += ev(today.addDays(11 + i), "09:00:00", QStringLiteral("futur %1").arg(i)).toBytes();
    ASSERT_EQ(agenda.size(), 10960);
    writeFile("agenda/agenda.dat", agenda);
    // A start that finds its skins in place: no picture to write, no box before the agenda loads.
    writeFile("agenda/skins/logo_Corvan.bmp", modEncodeDecode::templateLogo());

    // The archive takes the old record first (274 bytes fit); the full copy of the
    // file and the file itself do not.
    EXPECT_TRUE(runProgram([] { file_size_limit::applyInThisProcess(512); },
                           [&] { return QFileInfo(dataPath("tmp-agenda/full_archives.dat")).size() == 274; }));

    EXPECT_EQ(readFile("agenda/agenda.dat"), agenda);
    EXPECT_EQ(file_size_limit::leftovers(dataPath("agenda")), QStringList());
    EXPECT_EQ(file_size_limit::leftovers(dataPath("tmp-agenda")), QStringList());
    EXPECT_EQ(readFile("tmp-agenda/full_archives.dat"), agenda.left(274));
    EXPECT_EQ(QDir(dataPath("tmp-agenda")).entryList({"*archive-agenda.dat"}, QDir::Files), QStringList());
    // Not done: the next start makes the cleaning again (and archives nothing twice).
    EXPECT_FALSE(QFileInfo::exists(dataPath("tmp-agenda/lastClean.txt")));
}

// The program itself ignores the signal a write past the limit raises: the first
// start's skin pictures (far over 512 bytes) fail to be written, and the program
// goes on and quits when asked, leaving no temporary file.
TEST_F(StartOnFullDiskTest, AWritePastTheFileSizeLimitDoesNotEndTheProgram) {
    const bool ended = runProgram(
        [] {
            std::signal(SIGXFSZ, SIG_DFL);
            struct rlimit rl {};
            ::getrlimit(RLIMIT_FSIZE, &rl);
            rl.rlim_cur = 512;
            ::setrlimit(RLIMIT_FSIZE, &rl);
        },
        [&] { return QFileInfo(dataPath("agenda/skins/Defaut")).isDir(); });
    EXPECT_TRUE(ended);
    EXPECT_EQ(corvane.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(corvane.exitCode(), 0);
    EXPECT_EQ(file_size_limit::leftovers(dataPath("agenda/skins/Defaut")), QStringList());
    EXPECT_FALSE(QFileInfo::exists(dataPath("agenda/skins/Defaut/fond_agenda.gif")));
}
