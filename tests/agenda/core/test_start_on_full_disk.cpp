// The real program started on a disk that takes no file larger than 512 bytes,
// with an agenda.dat that the start-up cleaning and verification both want to
// rewrite: every rewrite fails, and agenda.dat stays byte for byte.
#include "agenda/engine/PasswordStore.h"
#include "agenda/engine/AgendaFixtures.h"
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

using fixtures::ev;

namespace {
class StartOnFullDiskTest : public CorvaneTest {};
}  // namespace

TEST_F(StartOnFullDiskTest, TheCleaningAtStartKeepsAgendaDatByteForByte) {
    const QString program = QCoreApplication::applicationDirPath() + "/corvane";
    ASSERT_TRUE(QFileInfo(program).isExecutable()) << program.toStdString();

    // 40 records (10,960 bytes): one old enough to be archived, the others ahead
    // of today. None for the verification to mend: it runs before the cleaning
    // now, and its failure box on this full disk would wait for an answer that
    // this program without a desktop never gets (test_write_limits covers it).
    const QDate today = QDate::currentDate();
    QByteArray agenda = ev(QDate(2000, 1, 1), "09:00:00", "ancien").toBytes();
    agenda += ev(today.addDays(10), "08:00:00", "futur proche").toBytes();
    for (int i = 0; i < 38; ++i)
        agenda += ev(today.addDays(11 + i), "09:00:00", QStringLiteral("futur %1").arg(i)).toBytes();
    ASSERT_EQ(agenda.size(), 10960);
    writeFile("agenda/agenda.dat", agenda);
    // The skin logo in place: the store of the empty password, which a first start
    // makes before the agenda loads, would fail on this disk and wait on its box.
    writeFile("agenda/skins/logo_Corvan.bmp", modEncodeDecode::templateLogo());
    // No update check today: the updater is not started.
    writeFile("LastDateCheckUpdate.txt", today.toString("MM-dd-yyyy").toLatin1() + "\r\n");

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("CORVANE_HOME", DataRoot::root());
    env.insert("XDG_CONFIG_HOME", tmp->path() + "/config");
    env.insert("QT_QPA_PLATFORM", "offscreen");
    QProcess corvane;
    corvane.setProcessEnvironment(env);
    corvane.setChildProcessModifier([] { file_size_limit::applyInThisProcess(512); });
    corvane.start(program, {});
    ASSERT_TRUE(corvane.waitForStarted(5000));

    // lastClean.txt is written first; the rest of the cleaning follows in the same step.
    EXPECT_TRUE(waitFor([&] { return QFileInfo::exists(dataPath("tmp-agenda/lastClean.txt")); }, 30000));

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
    EXPECT_TRUE(ended);

    EXPECT_EQ(readFile("agenda/agenda.dat"), agenda);
    EXPECT_EQ(file_size_limit::leftovers(dataPath("agenda")), QStringList());
    EXPECT_EQ(file_size_limit::leftovers(dataPath("tmp-agenda")), QStringList());
    // The archive took the old record, whole; the full copy of the file did not fit.
    EXPECT_EQ(readFile("tmp-agenda/full_archives.dat"), agenda.left(274));
    EXPECT_EQ(QDir(dataPath("tmp-agenda")).entryList({"*archive-agenda.dat"}, QDir::Files), QStringList());
}
