#include "support/FolderOpenings.h"
#include "support/TestEnv.h"

#include "platform/SafeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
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
    // Beside the link the write went through, the writer's mark of it.
    const QString mark = ".agenda.dat" + left[0].mid(left[0].lastIndexOf(".tmp-"));
    ASSERT_TRUE(QFileInfo(dataPath("data/" + mark)).isSymLink());

    // The user's other files there, even of the writer's form for other names, stay.
    const QStringList others = {"user/.notes.txt.tmp-12", "user/.real.dat.tmp-xyz", "user/.real.dat.tmp-1234567",
                                "user/real.dat.tmp-12"};
    for (const QString &o : others)
        writeFile(o, "autre");
    ASSERT_EQ(::symlink("real.dat", QFile::encodeName(dataPath("user/.real.dat.tmp-ab")).constData()), 0);

    const QStringList removed = SafeFile::sweepTemporaries(dataPath("data"));
    ASSERT_EQ(removed.size(), 2);
    EXPECT_EQ(QDir::cleanPath(removed[0]), dataPath("user") + u'/' + left[0]);
    EXPECT_EQ(removed[1], dataPath("data/" + mark));
    EXPECT_FALSE(QFileInfo(dataPath("data/" + mark)).isSymLink());
    EXPECT_EQ(readFile("user/real.dat"), "old");
    for (const QString &o : others)
        EXPECT_EQ(readFile(o), "autre") << o.toStdString();
    EXPECT_TRUE(QFileInfo(dataPath("user/.real.dat.tmp-ab")).isSymLink());
    EXPECT_TRUE(QFileInfo(dataPath("data/agenda.dat")).isSymLink());
    EXPECT_TRUE(QFileInfo(dataPath("data/sub/link2")).isSymLink());
}

// Links the program never writes through (a picture elsewhere) lead the sweep
// nowhere: their folders are not even read, and another program's file there
// named like a temporary of the picture stays. In the same folder, a linked
// data file whose write was killed still has its temporary file taken, by the
// mark the writer left beside the link, without a look into its folder either.
TEST_F(SafeFileTest, TheSweepReadsNoFolderALinkLeadsTo) {
    for (const char *f : {"agenda/images", "pictures", "user"})
        QDir(dataPath("")).mkpath(f);
    writeFile("pictures/vacances.gif", "GIF89a");
    writeFile("pictures/.vacances.gif.tmp-12", "autre programme");
    writeFile("user/real.dat", "old");
    ASSERT_EQ(::symlink("../../pictures/vacances.gif", QFile::encodeName(dataPath("agenda/images/Im001.gif")).constData()), 0);
    ASSERT_EQ(::symlink(QFile::encodeName(dataPath("user/real.dat")).constData(),
                        QFile::encodeName(dataPath("agenda/images/liste.dat")).constData()),
              0);
    // A write of the linked file killed before its rename.
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        SafeFile f(dataPath("agenda/images/liste.dat"));
        if (f.open() && f.write(QByteArray(1000, 'n')))
            ::raise(SIGKILL);
        ::_exit(3);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    const QStringList left = QDir(dataPath("user")).entryList({".real.dat.tmp-*"}, QDir::Files | QDir::Hidden);
    ASSERT_EQ(left.size(), 1);

    FolderOpenings pictures(dataPath("pictures")), user(dataPath("user"));
    ASSERT_TRUE(pictures.watching() && user.watching());
    SafeFile::sweepTemporaries(dataPath("agenda/images"));
    EXPECT_EQ(pictures.count(), 0) << "the picture's folder was read";
    EXPECT_EQ(user.count(), 0) << "the linked file's folder was read";
    EXPECT_EQ(readFile("pictures/.vacances.gif.tmp-12"), "autre programme");
    EXPECT_EQ(readFile("pictures/vacances.gif"), "GIF89a");
    EXPECT_EQ(QDir(dataPath("user")).entryList(QDir::Files | QDir::Hidden), QStringList{"real.dat"});
    EXPECT_EQ(readFile("user/real.dat"), "old");
    EXPECT_EQ(QDir(dataPath("agenda/images")).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
              (QStringList{"Im001.gif", "liste.dat"}));
}

// Only the writer's own marks are followed: a link of the writer's form in the
// program's folder that says something else, or names a file of another form,
// is left with what it leads to.
TEST_F(SafeFileTest, TheSweepFollowsOnlyTheWritersOwnMarks) {
    QDir(dataPath("")).mkpath("data");
    QDir(dataPath("")).mkpath("user");
    const QStringList files = {"user/.real.dat.tmp-ab", "user/.real.dat.tmp-cd", "user/notes.txt", "user/.x.tmp-ab"};
    for (const QString &f : files)
        writeFile(f, "autre");
    ::mkdir(QFile::encodeName(dataPath("user/.dossier.tmp-ab")).constData(), 0755);
    const struct {
        const char *mark;
        QString says;
    } marks[] = {
        {".agenda.dat.tmp-ab", "../user/.real.dat.tmp-ab"},         // not a full path
        {".agenda.dat.tmp-ef", dataPath("user/.real.dat.tmp-cd")},  // other digits
        {".notes.tmp-ab", dataPath("user/notes.txt")},               // not of the writer's form
        {".lien.tmp-ab", dataPath("user/.dossier.tmp-ab")},          // a folder
    };
    for (const auto &m : marks)
        ASSERT_EQ(::symlink(QFile::encodeName(m.says).constData(), QFile::encodeName(dataPath("data/") + m.mark).constData()), 0);

    EXPECT_EQ(SafeFile::sweepTemporaries(dataPath("data")), QStringList());
    for (const QString &f : files)
        EXPECT_EQ(readFile(f), "autre") << f.toStdString();
    EXPECT_TRUE(QFileInfo(dataPath("user/.dossier.tmp-ab")).isDir());
    for (const auto &m : marks)
        EXPECT_TRUE(QFileInfo(dataPath("data/") + m.mark).isSymLink()) << m.mark;

    // The writer's own mark whose temporary file is already gone goes alone.
    ASSERT_EQ(::symlink(QFile::encodeName(dataPath("user/.real.dat.tmp-99")).constData(),
                        QFile::encodeName(dataPath("data/.agenda.dat.tmp-99")).constData()),
              0);
    EXPECT_EQ(SafeFile::sweepTemporaries(dataPath("data")), QStringList{dataPath("data/.agenda.dat.tmp-99")});
}
