#include "platform/HiddenFlag.h"

#include "platform/SafeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/msdos_fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

constexpr unsigned long kFatMagic = MSDOS_SUPER_MAGIC;
constexpr unsigned long kNtfs3Magic = 0x7366746e;  // the kernel's read-write NTFS driver
constexpr unsigned long kFuseMagic = 0x65735546;   // ntfs-3g runs in user space
// The NTFS attribute word, big-endian whatever the machine; both NTFS drivers offer it.
const char *const kNtfsAttribute = "system.ntfs_attrib_be";
constexpr quint32 kHiddenBit = 2;  // the same bit on FAT and NTFS

QString systemError(int err) { return QString::fromLocal8Bit(std::strerror(err)); }

QByteArray native(const QString &path) { return QFile::encodeName(path); }

bool exists(const QString &path) {
    struct stat st;
    return !path.isEmpty() && ::lstat(native(path).constData(), &st) == 0;
}

// ---- FAT: the DOS attribute byte through the driver's ioctl.

class OpenFd {
public:
    explicit OpenFd(const QString &path) : fd(::open(native(path).constData(), O_RDONLY | O_CLOEXEC)) {}
    ~OpenFd() {
        if (fd >= 0)
            ::close(fd);
    }
    int fd;
};

bool fatAttributes(const QString &path, quint32 *attr, QString *error) {
    OpenFd f(path);
    if (f.fd < 0 || ::ioctl(f.fd, FAT_IOCTL_GET_ATTRIBUTES, attr) != 0) {
        if (error)
            *error = systemError(errno);
        return false;
    }
    return true;
}

bool setFatHidden(const QString &path, bool hidden, QString *error) {
    OpenFd f(path);
    quint32 attr = 0;
    if (f.fd < 0 || ::ioctl(f.fd, FAT_IOCTL_GET_ATTRIBUTES, &attr) != 0) {
        *error = systemError(errno);
        return false;
    }
    const quint32 wanted = hidden ? (attr | kHiddenBit) : (attr & ~kHiddenBit);
    if (wanted == attr)
        return true;
    if (::ioctl(f.fd, FAT_IOCTL_SET_ATTRIBUTES, &wanted) != 0) {
        *error = systemError(errno);
        return false;
    }
    return true;
}

// ---- NTFS: the attribute word as an extended attribute.

bool ntfsAttributes(const QString &path, quint32 *attr, QString *error) {
    quint32 be = 0;
    if (::getxattr(native(path).constData(), kNtfsAttribute, &be, sizeof be) != ssize_t(sizeof be)) {
        if (error)
            *error = systemError(errno);
        return false;
    }
    *attr = qFromBigEndian(be);
    return true;
}

bool setNtfsHidden(const QString &path, bool hidden, QString *error) {
    quint32 attr = 0;
    if (!ntfsAttributes(path, &attr, error))
        return false;
    const quint32 wanted = hidden ? (attr | kHiddenBit) : (attr & ~kHiddenBit);
    if (wanted == attr)
        return true;
    const quint32 be = qToBigEndian(wanted);
    if (::setxattr(native(path).constData(), kNtfsAttribute, &be, sizeof be, 0) != 0) {
        *error = systemError(errno);
        return false;
    }
    return true;
}

// ---- Elsewhere: the parent folder's ".hidden" list, one name a line.

struct ListPlace {
    QString list;  // <parent>/.hidden
    QString name;
};

bool listPlace(const QString &path, ListPlace *place) {
    const QFileInfo fi(QDir::cleanPath(path));
    if (fi.fileName().isEmpty() || fi.fileName() == "." || fi.fileName() == "..")
        return false;  // the root, or a name no list can hold
    place->list = fi.absolutePath() + QStringLiteral("/.hidden");
    place->name = fi.fileName();
    return true;
}

QStringList readList(const QString &list) {
    QFile f(list);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
    for (QString &l : lines)
        if (l.endsWith(QLatin1Char('\r')))
            l.chop(1);
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

bool setListed(const QString &path, bool hidden, QString *error) {
    ListPlace place;
    if (!listPlace(path, &place)) {
        *error = QStringLiteral("no parent folder");
        return false;
    }
    QStringList lines = readList(place.list);
    const bool listed = lines.contains(place.name);
    if (listed == hidden)
        return true;
    if (hidden)
        lines.append(place.name);
    else
        lines.removeAll(place.name);
    if (lines.isEmpty()) {
        // Nothing left to hide in that folder: the list goes with its last name.
        QFile f(place.list);
        if (!f.remove()) {
            *error = f.errorString();
            return false;
        }
        return true;
    }
    return SafeFile::writeWhole(place.list, (lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8(), error);
}

class FileSystemFlags : public HiddenFlagBackend {
public:
    HiddenFlag::State state(const QString &path) override {
        if (!exists(path))
            return HiddenFlag::State::Missing;
        quint32 attr = 0;
        switch (HiddenFlag::methodFor(path)) {
        case HiddenFlag::Method::DosAttribute:
            if (!fatAttributes(path, &attr, nullptr))
                return HiddenFlag::State::Missing;
            break;
        case HiddenFlag::Method::NtfsAttribute:
            if (!ntfsAttributes(path, &attr, nullptr))
                return HiddenFlag::State::Missing;
            break;
        case HiddenFlag::Method::HiddenList: {
            ListPlace place;
            if (listPlace(path, &place) && readList(place.list).contains(place.name))
                attr = kHiddenBit;
            break;
        }
        }
        return (attr & kHiddenBit) ? HiddenFlag::State::Hidden : HiddenFlag::State::Shown;
    }

    bool setHidden(const QString &path, bool hidden, QString *error) override {
        QString dummy;
        QString &err = error ? *error : dummy;
        if (!exists(path)) {
            err = systemError(ENOENT);
            return false;
        }
        switch (HiddenFlag::methodFor(path)) {
        case HiddenFlag::Method::DosAttribute:
            return setFatHidden(path, hidden, &err);
        case HiddenFlag::Method::NtfsAttribute:
            return setNtfsHidden(path, hidden, &err);
        case HiddenFlag::Method::HiddenList:
            return setListed(path, hidden, &err);
        }
        return false;
    }
};

FileSystemFlags g_fileSystem;
HiddenFlagBackend *g_backend = nullptr;

}  // namespace

namespace HiddenFlag {

State state(const QString &path) { return backend()->state(path); }

bool setHidden(const QString &path, bool hidden, QString *error) {
    QString dummy;
    return backend()->setHidden(path, hidden, error ? error : &dummy);
}

Method methodFor(const QString &path) {
    struct statfs fs;
    if (::statfs(native(path).constData(), &fs) != 0)
        return Method::HiddenList;
    const auto type = static_cast<unsigned long>(fs.f_type);
    if (type == kFatMagic)
        return Method::DosAttribute;
    if (type == kNtfs3Magic || type == kFuseMagic) {
        quint32 attr = 0;
        if (ntfsAttributes(path, &attr, nullptr))
            return Method::NtfsAttribute;
    }
    return Method::HiddenList;
}

void setBackend(HiddenFlagBackend *b) { g_backend = b; }
HiddenFlagBackend *backend() { return g_backend ? g_backend : &g_fileSystem; }

}  // namespace HiddenFlag

FakeHiddenFlags::FakeHiddenFlags() {
    previous_ = g_backend;
    HiddenFlag::setBackend(this);
}

FakeHiddenFlags::~FakeHiddenFlags() { HiddenFlag::setBackend(previous_); }

HiddenFlag::State FakeHiddenFlags::state(const QString &path) {
    auto it = flags.find(path);
    if (it == flags.end())
        return HiddenFlag::State::Missing;
    return it->second ? HiddenFlag::State::Hidden : HiddenFlag::State::Shown;
}

bool FakeHiddenFlags::setHidden(const QString &path, bool hidden, QString *error) {
    auto it = flags.find(path);
    if (it == flags.end() || locked.contains(path)) {
        ++refusals;
        if (error)
            *error = QStringLiteral("refused");
        return false;
    }
    it->second = hidden;
    changes.push_back({path, hidden});
    return true;
}
