// The hidden flag: the parent folder's ".hidden" list on this machine's own file
// system, and the DOS attribute on a FAT volume when the machine lets the test mount one.
#include "support/TestEnv.h"

#include "platform/HiddenFlag.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <fcntl.h>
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
    {
        QFile f(dir + "/.hidden");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("ailleurs\r\nautre\n");
    }
    EXPECT_EQ(HiddenFlag::state(a), HiddenFlag::State::Shown);
    EXPECT_TRUE(HiddenFlag::setHidden(a, true));
    EXPECT_TRUE(HiddenFlag::setHidden(a, true));  // twice: listed once
    EXPECT_TRUE(HiddenFlag::setHidden(b, true));
    EXPECT_EQ(listOf(dir), QString::fromUtf8("ailleurs\nautre\na.txt\nb é.txt\n").toUtf8());
    EXPECT_EQ(HiddenFlag::state(b), HiddenFlag::State::Hidden);

    EXPECT_TRUE(HiddenFlag::setHidden(a, false));
    EXPECT_EQ(listOf(dir), QString::fromUtf8("ailleurs\nautre\nb é.txt\n").toUtf8());
    EXPECT_EQ(HiddenFlag::state(a), HiddenFlag::State::Shown);
    EXPECT_TRUE(HiddenFlag::setHidden(a, false));  // already shown: nothing to do
    EXPECT_TRUE(QFileInfo::exists(a) && QFileInfo::exists(b));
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
