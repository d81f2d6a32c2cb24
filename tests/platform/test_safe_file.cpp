#include "support/TestEnv.h"

#include "platform/SafeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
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

// Every link of a chain stays as it was: the file at its end takes the new
// content, its temporary file stands beside that file.
TEST_F(SafeFileTest, FollowsAWholeChainOfLinks) {
    QDir(dataPath("")).mkpath("a/b");
    QDir(dataPath("")).mkpath("elsewhere");
    const struct {
        const char *name;
        QStringList links;  // "link=what it says", in order from the name written
    } chains[] = {
        {"relative, two links", {"link.txt=a/b/link2", "a/b/link2=../../elsewhere/real.txt"}},
        {"absolute, two links", {"link.txt=@a/b/link2", "a/b/link2=@elsewhere/real.txt"}},
        {"four links", {"link.txt=a/l2", "a/l2=b/l3", "a/b/l3=../../elsewhere/l4", "elsewhere/l4=real.txt"}},
    };
    for (const auto &chain : chains) {
        SCOPED_TRACE(chain.name);
        writeFile("elsewhere/real.txt", "old");
        for (const QString &l : chain.links) {
            const QString link = l.section(u'=', 0, 0), to = l.section(u'=', 1);
            const QString says = to.startsWith(u'@') ? dataPath(to.mid(1)) : to;
            QFile::remove(dataPath(link));
            ASSERT_EQ(::symlink(QFile::encodeName(says).constData(), QFile::encodeName(dataPath(link)).constData()), 0);
        }
        SafeFile f(dataPath("link.txt"));
        ASSERT_TRUE(f.open()) << f.errorString().toStdString();
        EXPECT_EQ(QFileInfo(f.temporaryPath()).absolutePath(), dataPath("elsewhere"));
        ASSERT_TRUE(f.write("new") && f.commit()) << f.errorString().toStdString();
        EXPECT_EQ(readFile("elsewhere/real.txt"), "new");
        for (const QString &l : chain.links)
            EXPECT_TRUE(QFileInfo(dataPath(l.section(u'=', 0, 0))).isSymLink()) << l.toStdString();
        for (const char *folder : {"", "a", "a/b", "elsewhere"})
            EXPECT_EQ(QDir(dataPath(folder)).entryList({".*.tmp-*"}, QDir::AllEntries | QDir::Hidden | QDir::System),
                      QStringList());
        for (const QString &l : chain.links)
            QFile::remove(dataPath(l.section(u'=', 0, 0)));
    }

    // Links that go round replace nothing.
    ASSERT_EQ(::symlink("round2", QFile::encodeName(dataPath("round1")).constData()), 0);
    ASSERT_EQ(::symlink("round1", QFile::encodeName(dataPath("round2")).constData()), 0);
    SafeFile round(dataPath("round1"));
    EXPECT_FALSE(round.open());
    EXPECT_FALSE(round.errorString().isEmpty());
    EXPECT_TRUE(QFileInfo(dataPath("round1")).isSymLink());
    EXPECT_TRUE(QFileInfo(dataPath("round2")).isSymLink());
}

// A write through a link killed before its rename leaves its temporary file
// beside the linked file; the sweep of the link's folder takes it, and of that
// folder nothing but the linked file's own temporary files.
TEST_F(SafeFileTest, TheSweepTakesWhatAKilledWriteLeftBesideALinkedFile) {
    QDir(dataPath("")).mkpath("data/sub");
    QDir(dataPath("")).mkpath("user");
    writeFile("user/real.dat", "old");
    ASSERT_EQ(::symlink("sub/link2", QFile::encodeName(dataPath("data/agenda.dat")).constData()), 0);
    ASSERT_EQ(::symlink("../../user/real.dat", QFile::encodeName(dataPath("data/sub/link2")).constData()), 0);

    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        SafeFile f(dataPath("data/agenda.dat"));
        if (f.open() && f.write(QByteArray(100000, 'n')))
            ::raise(SIGKILL);
        ::_exit(3);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    const QStringList left = QDir(dataPath("user")).entryList({".real.dat.tmp-*"}, QDir::Files | QDir::Hidden);
    ASSERT_EQ(left.size(), 1);

    // The user's other files there, even of the writer's form for other names, stay.
    const QStringList others = {"user/.notes.txt.tmp-12", "user/.real.dat.tmp-xyz", "user/.real.dat.tmp-1234567",
                                "user/real.dat.tmp-12"};
    for (const QString &o : others)
        writeFile(o, "autre");
    ASSERT_EQ(::symlink("real.dat", QFile::encodeName(dataPath("user/.real.dat.tmp-ab")).constData()), 0);

    const QStringList removed = SafeFile::sweepTemporaries(dataPath("data"));
    ASSERT_EQ(removed.size(), 1);
    EXPECT_EQ(QDir::cleanPath(removed[0]), dataPath("user") + u'/' + left[0]);
    EXPECT_EQ(readFile("user/real.dat"), "old");
    for (const QString &o : others)
        EXPECT_EQ(readFile(o), "autre") << o.toStdString();
    EXPECT_TRUE(QFileInfo(dataPath("user/.real.dat.tmp-ab")).isSymLink());
    EXPECT_TRUE(QFileInfo(dataPath("data/agenda.dat")).isSymLink());
    EXPECT_TRUE(QFileInfo(dataPath("data/sub/link2")).isSymLink());
}
