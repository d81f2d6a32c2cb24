// The hidden flag: the parent folder's ".hidden" list on this machine's own file
// system, and the DOS attribute on a FAT volume when the machine lets the test mount one.
#include "support/TestEnv.h"

#include "platform/HiddenFlag.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <QElapsedTimer>

#include <atomic>
#include <chrono>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <linux/msdos_fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

class HiddenFlagTest : public CorvaneTest {
protected:
    QString makeFile(const QString &path) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
        return path;
    }
    QByteArray listOf(const QString &dir) {
        QFile f(dir + "/.hidden");
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
    }
};

quint32 fatAttributes(const QString &path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    quint32 attr = 0xFFFFFFFF;
    if (fd >= 0) {
        ::ioctl(fd, FAT_IOCTL_GET_ATTRIBUTES, &attr);
        ::close(fd);
    }
    return attr;
}

bool run(const QString &program, const QStringList &args) {
    QProcess p;
    p.start(program, args);
    return p.waitForFinished(20000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

}  // namespace

TEST_F(HiddenFlagTest, HiddenListKeepsTheOtherNames) {
    const QString dir = tmp->path() + "/d";
    const QString a = makeFile(dir + "/a.txt");
    const QString b = makeFile(dir + QString::fromUtf8("/b é.txt"));
    if (HiddenFlag::methodFor(a) != HiddenFlag::Method::HiddenList)
        GTEST_SKIP() << "the temporary folder lies on a FAT or NTFS volume";
    // A list the user wrote, CR LF included, names that are not there kept as they are.
    const QByteArray users("ailleurs\r\nautre\n");
    {
        QFile f(dir + "/.hidden");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(users);
    }
    EXPECT_EQ(HiddenFlag::state(a), HiddenFlag::State::Shown);
    EXPECT_TRUE(HiddenFlag::setHidden(a, true));
    EXPECT_TRUE(HiddenFlag::setHidden(a, true));  // twice: listed once
    EXPECT_TRUE(HiddenFlag::setHidden(b, true));
    // Each added line goes first, the user's lines follow untouched.
    EXPECT_EQ(listOf(dir), QString::fromUtf8("b é.txt\na.txt\n").toUtf8() + users);
    EXPECT_EQ(HiddenFlag::state(b), HiddenFlag::State::Hidden);

    EXPECT_TRUE(HiddenFlag::setHidden(a, false));
    EXPECT_EQ(listOf(dir), QString::fromUtf8("b é.txt\n").toUtf8() + users);
    EXPECT_EQ(HiddenFlag::state(a), HiddenFlag::State::Shown);
    EXPECT_TRUE(HiddenFlag::setHidden(a, false));  // already shown: nothing to do
    EXPECT_TRUE(HiddenFlag::setHidden(b, false));
    EXPECT_EQ(listOf(dir), users);
    EXPECT_TRUE(QFileInfo::exists(a) && QFileInfo::exists(b));
}

// Hide and show twice over lists as users write them: every byte of theirs comes
// back, but for the lines naming the path, which showing takes out whoever wrote them.
TEST_F(HiddenFlagTest, TheOtherLinesSurviveHideAndShowByteForByte) {
    const struct {
        const char *name;
        QByteArray list;   // empty: no list at first
        QByteArray shown;  // the list once the path is shown
    } cases[] = {
        {"no list", QByteArray(), "<none>"},
        {"names that are not UTF-8", QByteArray("caf\xe9\nna\xefve\xff\n"), QByteArray("caf\xe9\nna\xefve\xff\n")},
        {"CR LF lines", QByteArray("ailleurs\r\nautre\r\n"), QByteArray("ailleurs\r\nautre\r\n")},
        {"a last line without its line end", QByteArray("premier\ndernier"), QByteArray("premier\ndernier")},
        {"the user's own line for the watched name", QByteArray("autre\na.txt\r\ncaf\xe9\n"),
         QByteArray("autre\ncaf\xe9\n")},
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString dir = tmp->path() + "/cas" + QString::number(n++);
        const QString a = makeFile(dir + "/a.txt");
        if (HiddenFlag::methodFor(a) != HiddenFlag::Method::HiddenList)
            GTEST_SKIP() << "the temporary folder lies on a FAT or NTFS volume";
        if (!c.list.isEmpty()) {
            QFile f(dir + "/.hidden");
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.list);
        }
        const bool usersOwnLine = c.shown != listOf(dir);
        EXPECT_EQ(HiddenFlag::state(a), usersOwnLine ? HiddenFlag::State::Hidden : HiddenFlag::State::Shown);
        for (int cycle = 0; cycle < 2; ++cycle) {
            SCOPED_TRACE(cycle);
            const QByteArray before = listOf(dir);
            QString error;
            EXPECT_TRUE(HiddenFlag::setHidden(a, true, &error)) << error.toStdString();
            EXPECT_EQ(HiddenFlag::state(a), HiddenFlag::State::Hidden);
            // Already listed: nothing to add. Else its line goes first.
            if (usersOwnLine && cycle == 0)
                EXPECT_EQ(listOf(dir), before);
            else
                EXPECT_EQ(listOf(dir), "a.txt\n" + (before == "<none>" ? QByteArray() : before));
            EXPECT_TRUE(HiddenFlag::setHidden(a, false, &error)) << error.toStdString();
            EXPECT_EQ(HiddenFlag::state(a), HiddenFlag::State::Shown);
            EXPECT_EQ(listOf(dir), c.shown);
        }
    }
}

// A ".hidden" that is a link, a named pipe or far larger than any list is neither
// read nor written, and says so; the calls come back at once.
TEST_F(HiddenFlagTest, ALinkAPipeOrAnOversizedListIsLeftAloneAndNamed) {
    const QString elsewhere = tmp->path() + "/ailleurs/lettre.txt";
    makeFile(elsewhere);
    {
        QFile f(elsewhere);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("Ch\xe8re amie\n");
    }
    enum Kind { Link, Pipe, Oversized };
    for (Kind kind : {Link, Pipe, Oversized}) {
        SCOPED_TRACE(kind);
        const QString dir = tmp->path() + "/liste" + QString::number(kind);
        const QString a = makeFile(dir + "/a.txt");
        if (HiddenFlag::methodFor(a) != HiddenFlag::Method::HiddenList)
            GTEST_SKIP() << "the temporary folder lies on a FAT or NTFS volume";
        const QString list = dir + "/.hidden";
        const QByteArray native = QFile::encodeName(list);
        switch (kind) {
        case Link: ASSERT_TRUE(QFile::link(elsewhere, list)); break;
        case Pipe: ASSERT_EQ(::mkfifo(native.constData(), 0600), 0); break;
        case Oversized: {
            QFile f(list);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("a.txt\n");
            ASSERT_TRUE(f.resize(64 * 1024 * 1024));  // sparse: no disk taken
            break;
        }
        }
        // A reader stuck on the pipe would wait for a writer: one comes after a while, so
        // that a stuck call shows as slow rather than hanging the test.
        std::atomic<bool> done{false};
        std::thread writer([&] {
            for (int i = 0; i < 80 && !done; ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                if (i % 20 != 19)
                    continue;
                const int fd = ::open(native.constData(), O_WRONLY | O_NONBLOCK);
                if (fd >= 0)
                    ::close(fd);
            }
        });
        QElapsedTimer clock;
        clock.start();
        EXPECT_EQ(HiddenFlag::state(a), HiddenFlag::State::Shown);
        QString error;
        EXPECT_FALSE(HiddenFlag::setHidden(a, true, &error));
        const qint64 took = clock.elapsed();
        done = true;
        writer.join();
        EXPECT_LT(took, 800);
        EXPECT_TRUE(error.startsWith(list + " : ")) << error.toStdString();

        struct stat st {};
        ASSERT_EQ(::lstat(native.constData(), &st), 0);
        switch (kind) {
        case Link:
            EXPECT_TRUE(S_ISLNK(st.st_mode));
            break;
        case Pipe:
            EXPECT_TRUE(S_ISFIFO(st.st_mode));
            break;
        case Oversized:
            EXPECT_EQ(st.st_size, 64 * 1024 * 1024);
            break;
        }
    }
    QFile f(elsewhere);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("Ch\xe8re amie\n"));
}

// Deleted while hidden: the line written for it goes at the end of its window all the same.
TEST_F(HiddenFlagTest, APathDeletedWhileHiddenLosesItsLine) {
    const QString dir = tmp->path() + "/parti";
    const QString a = makeFile(dir + "/a.txt");
    if (HiddenFlag::methodFor(a) != HiddenFlag::Method::HiddenList)
        GTEST_SKIP() << "the temporary folder lies on a FAT or NTFS volume";
    {
        QFile f(dir + "/.hidden");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("autre\r\n");
    }
    ASSERT_TRUE(HiddenFlag::setHidden(a, true));
    ASSERT_TRUE(QFile::remove(a));
    EXPECT_EQ(HiddenFlag::state(a), HiddenFlag::State::Missing);
    QString error;
    EXPECT_TRUE(HiddenFlag::setHidden(a, false, &error)) << error.toStdString();
    EXPECT_EQ(listOf(dir), QByteArray("autre\r\n"));
    // A missing path is never listed anew.
    EXPECT_FALSE(HiddenFlag::setHidden(a, true, &error));
    EXPECT_EQ(listOf(dir), QByteArray("autre\r\n"));
}

// A kill between the writing and the renaming leaves the writer's temporary file:
// the next write of that list takes it away, and nothing else.
TEST_F(HiddenFlagTest, TemporariesLeftByAKillGoAtTheNextWriteOfTheList) {
    const QString dir = tmp->path() + "/restes";
    const QString a = makeFile(dir + "/a.txt");
    if (HiddenFlag::methodFor(a) != HiddenFlag::Method::HiddenList)
        GTEST_SKIP() << "the temporary folder lies on a FAT or NTFS volume";
    const QStringList leftovers = {"..hidden.tmp-1a2b3c", "..hidden.tmp-f"};
    const QStringList others = {"..hidden.tmp-notes", ".hidden.tmp-1a2b3c", "..hidden.tmp-1a2b3c4",
                                "..agenda.dat.tmp-1a2b3c", "..hidden.tmp-abc.bak"};
    for (const QString &name : leftovers + others)
        makeFile(dir + "/" + name);
    ASSERT_TRUE(QDir().mkpath(dir + "/..hidden.tmp-abcdef"));  // a folder of that name is not ours
    ASSERT_TRUE(HiddenFlag::setHidden(a, true));
    for (const QString &name : leftovers)
        EXPECT_FALSE(QFileInfo::exists(dir + "/" + name)) << name.toStdString();
    for (const QString &name : others)
        EXPECT_TRUE(QFileInfo::exists(dir + "/" + name)) << name.toStdString();
    EXPECT_TRUE(QFileInfo(dir + "/..hidden.tmp-abcdef").isDir());
    EXPECT_EQ(listOf(dir), QByteArray("a.txt\n"));
}

TEST_F(HiddenFlagTest, TheListGoesWithItsLastName) {
    const QString dir = tmp->path() + "/seul";
    const QString a = makeFile(dir + "/a");
    if (HiddenFlag::methodFor(a) != HiddenFlag::Method::HiddenList)
        GTEST_SKIP() << "the temporary folder lies on a FAT or NTFS volume";
    ASSERT_TRUE(HiddenFlag::setHidden(a, true));
    EXPECT_EQ(listOf(dir), QByteArray("a\n"));
    ASSERT_TRUE(HiddenFlag::setHidden(a, false));
    EXPECT_FALSE(QFileInfo::exists(dir + "/.hidden"));
}

TEST_F(HiddenFlagTest, PathsThatCannotCarryTheFlag) {
    QString error;
    const QString missing = tmp->path() + "/nulle-part/x";
    EXPECT_EQ(HiddenFlag::state(missing), HiddenFlag::State::Missing);
    EXPECT_FALSE(HiddenFlag::setHidden(missing, true, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(tmp->path() + "/nulle-part"));
    EXPECT_EQ(HiddenFlag::state(QString()), HiddenFlag::State::Missing);
    if (HiddenFlag::methodFor("/") == HiddenFlag::Method::HiddenList) {
        error.clear();
        EXPECT_FALSE(HiddenFlag::setHidden("/", true, &error));  // the root has no parent list
        EXPECT_FALSE(error.isEmpty());
    }
}

// A FAT volume: the DOS hidden bit changes alone, read-only and archive stay.
TEST_F(HiddenFlagTest, DosHiddenBitOnAFatVolume) {
    QFile filesystems("/proc/filesystems");
    const bool vfat = filesystems.open(QIODevice::ReadOnly) && filesystems.readAll().contains("vfat");
    const QString mkfs = QStandardPaths::findExecutable("mkfs.fat");
    if (::geteuid() != 0 || !vfat || mkfs.isEmpty())
        GTEST_SKIP() << "mounting a FAT image needs root, the vfat driver and mkfs.fat";
    const QString image = tmp->path() + "/fat.img";
    const QString mnt = tmp->path() + "/fat";
    ASSERT_TRUE(QDir().mkpath(mnt));
    {
        QFile f(image);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(4 * 1024 * 1024));
    }
    ASSERT_TRUE(run(mkfs, {image}));
    if (!run("mount", {"-o", "loop", image, mnt}))
        GTEST_SKIP() << "this machine refuses loop mounts";
    struct Unmount {
        QString dir;
        ~Unmount() { run("umount", {dir}); }
    } unmount{mnt};

    const QString file = makeFile(mnt + "/ETE.TXT");
    const QString dir = mnt + "/DOSSIER";
    ASSERT_TRUE(QDir().mkpath(dir));
    ASSERT_EQ(HiddenFlag::methodFor(file), HiddenFlag::Method::DosAttribute);
    {
        const int fd = ::open(QFile::encodeName(file).constData(), O_RDONLY);
        quint32 attr = ATTR_RO | ATTR_ARCH;
        ASSERT_EQ(::ioctl(fd, FAT_IOCTL_SET_ATTRIBUTES, &attr), 0);
        ::close(fd);
    }
    EXPECT_EQ(HiddenFlag::state(file), HiddenFlag::State::Shown);
    ASSERT_TRUE(HiddenFlag::setHidden(file, true));
    EXPECT_EQ(fatAttributes(file), quint32(ATTR_RO | ATTR_ARCH | ATTR_HIDDEN));
    EXPECT_EQ(HiddenFlag::state(file), HiddenFlag::State::Hidden);
    ASSERT_TRUE(HiddenFlag::setHidden(file, false));
    EXPECT_EQ(fatAttributes(file), quint32(ATTR_RO | ATTR_ARCH));

    ASSERT_TRUE(HiddenFlag::setHidden(dir, true));
    EXPECT_TRUE(fatAttributes(dir) & ATTR_HIDDEN);
    EXPECT_TRUE(fatAttributes(dir) & ATTR_DIR);
    EXPECT_FALSE(QFileInfo::exists(mnt + "/.hidden"));
}
