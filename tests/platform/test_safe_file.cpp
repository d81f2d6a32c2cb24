#include "support/TestEnv.h"

#include "platform/SafeFile.h"

#include <QDir>
#include <QFile>
#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

class SafeFileTest : public CorvaneTest {
protected:
    void TearDown() override {
        SafeFile::failAfterBytesForTests(-1);
        CorvaneTest::TearDown();
    }
    QStringList leftovers() const {
        return QDir(dataPath("")).entryList(QStringList{".*.tmp-*"}, QDir::Files | QDir::Hidden);
    }
};

TEST_F(SafeFileTest, ReplacesTheWholeFileAndKeepsItsPermissions) {
    writeFile("data.txt", "old content");
    QFile::setPermissions(dataPath("data.txt"), QFile::ReadOwner | QFile::WriteOwner);
    QString error;
    ASSERT_TRUE(SafeFile::writeWhole(dataPath("data.txt"), "new", &error)) << error.toStdString();
    EXPECT_EQ(readFile("data.txt"), "new");
    EXPECT_EQ(QFile::permissions(dataPath("data.txt")) & 0x7077, QFile::ReadOwner | QFile::WriteOwner);
    EXPECT_TRUE(leftovers().isEmpty());
}

TEST_F(SafeFileTest, AFailedWriteKeepsTheOldBytesAndSaysWhy) {
    // Below and above the 16 KiB a buffered writer would hold back.
    for (const qint64 size : {qint64(100), qint64(40000)}) {
        writeFile("data.txt", "old content");
        SafeFile::failAfterBytesForTests(size / 2);
        QString error;
        EXPECT_FALSE(SafeFile::writeWhole(dataPath("data.txt"), QByteArray(size, 'x'), &error));
        EXPECT_FALSE(error.isEmpty());
        EXPECT_EQ(readFile("data.txt"), "old content");
        EXPECT_TRUE(leftovers().isEmpty());
        SafeFile::failAfterBytesForTests(-1);
    }
}

TEST_F(SafeFileTest, AFileSizeLimitIsReportedNotCommitted) {
    // A child process under a 512-byte limit (the disk seen as full from there).
    writeFile("data.txt", "old content");
    for (const int size : {1000, 40000}) {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            std::signal(SIGXFSZ, SIG_IGN);
            rlimit lim{512, 512};
            ::setrlimit(RLIMIT_FSIZE, &lim);
            const bool ok = SafeFile::writeWhole(dataPath("data.txt"), QByteArray(size, 'x'));
            ::_exit(ok ? 0 : 3);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 3) << size;
        EXPECT_EQ(readFile("data.txt"), "old content");
    }
    EXPECT_TRUE(leftovers().isEmpty());
}

TEST_F(SafeFileTest, NeverWritesOverAFolderAndFollowsLinks) {
    QDir(dataPath("")).mkpath("folder");
    EXPECT_FALSE(SafeFile::writeWhole(dataPath("folder"), "x"));
    EXPECT_TRUE(QFileInfo(dataPath("folder")).isDir());

    writeFile("real.txt", "old");
    ASSERT_TRUE(QFile::link(dataPath("real.txt"), dataPath("link.txt")));
    ASSERT_TRUE(SafeFile::writeWhole(dataPath("link.txt"), "new"));
    EXPECT_TRUE(QFileInfo(dataPath("link.txt")).isSymLink());
    EXPECT_EQ(readFile("real.txt"), "new");
}
