#include "platform/HiddenFlag.h"

#include "platform/SafeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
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
//
// The list belongs to the user and the file managers: its bytes are kept as
// they are (names that are not UTF-8, the CR of a CR LF line, a last line
// without its end). Hiding adds one line for the name; showing takes out every
// line that names it exactly, whoever wrote it, and nothing else.

// No real list comes near this; a larger file is not read (it may be anything).
constexpr qint64 kListLimit = 4 * 1024 * 1024;

struct ListPlace {
    QString folder;
    QString list;  // <folder>/.hidden
    QString name;
};

bool listPlace(const QString &path, ListPlace *place) {
    const QFileInfo fi(QDir::cleanPath(QFileInfo(path).absoluteFilePath()));
    if (fi.fileName().isEmpty() || fi.fileName() == "." || fi.fileName() == "..")
        return false;  // the root, or a name no list can hold
    place->folder = fi.absolutePath();
    place->list = place->folder + QStringLiteral("/.hidden");
    place->name = fi.fileName();
    return true;
}

QString listError(const QString &list, const QString &why) { return list + QStringLiteral(" : ") + why; }

QString tooLarge() { return QStringLiteral("fichier trop grand (plus de %1 Mo)").arg(kListLimit / (1024 * 1024)); }

// The list's bytes, read only when it is a plain file of a sane size: a link is
// never followed, a named pipe or a device never opened for reading (that would
// wait for a writer or read without end). `exists` is false when there is none.
bool readListBytes(const QString &list, QByteArray *bytes, bool *exists, QString *error) {
    bytes->clear();
    *exists = false;
    const QByteArray file = native(list);
    struct stat st {};
    if (::lstat(file.constData(), &st) != 0) {
        if (errno == ENOENT)
            return true;
        *error = listError(list, systemError(errno));
        return false;
    }
    auto unusable = [&](const struct stat &s) -> QString {
        if (S_ISLNK(s.st_mode))
            return QStringLiteral("c'est un lien, il n'est pas suivi");
        if (!S_ISREG(s.st_mode))
            return QStringLiteral("ce n'est pas un fichier ordinaire");
        if (s.st_size > kListLimit)
            return tooLarge();
        return QString();
    };
    QString why = unusable(st);
    if (!why.isEmpty()) {
        *error = listError(list, why);
        return false;
    }
    // Checked again on the open file: it may have been replaced in between.
    const int fd = ::open(file.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        *error = listError(list, systemError(errno));
        return false;
    }
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    if (::fstat(fd, &st) != 0) {
        *error = listError(list, systemError(errno));
        return false;
    }
    why = unusable(st);
    if (!why.isEmpty()) {
        *error = listError(list, why);
        return false;
    }
    QByteArray data;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            *error = listError(list, systemError(errno));
            return false;
        }
        if (n == 0)
            break;
        data.append(buffer, n);
        if (data.size() > kListLimit) {
            *error = listError(list, tooLarge());
            return false;
        }
    }
    *bytes = data;
    *exists = true;
    return true;
}

// One line of the list: where it starts and how long it is with its LF.
struct LineSpan {
    qsizetype start, length;
};

std::vector<LineSpan> lineSpans(const QByteArray &bytes) {
    std::vector<LineSpan> spans;
    qsizetype pos = 0;
    while (pos < bytes.size()) {
        const qsizetype lf = bytes.indexOf('\n', pos);
        const qsizetype end = lf < 0 ? bytes.size() : lf + 1;
        spans.push_back({pos, end - pos});
        pos = end;
    }
    return spans;
}

// The name a line lists: the line without its LF, and without the CR of a CR LF line.
bool lineNames(const QByteArray &bytes, const LineSpan &span, const QByteArray &name) {
    const char *line = bytes.constData() + span.start;
    qsizetype length = span.length;
    if (length > 0 && line[length - 1] == '\n')
        --length;
    if (length > 0 && line[length - 1] == '\r')
        --length;
    return length == name.size() && std::memcmp(line, name.constData(), size_t(length)) == 0;
}

bool listed(const QByteArray &bytes, const QByteArray &name) {
    for (const LineSpan &span : lineSpans(bytes))
        if (lineNames(bytes, span, name))
            return true;
    return false;
}

// A kill between the writing and the renaming of the list leaves the writer's
// temporary file beside it: the next write of that list takes such files away,
// and only those (a regular file named exactly as the writer names them).
void sweepListTemporaries(const QString &folder) {
    const QString prefix = SafeFile::temporaryPrefix(QStringLiteral(".hidden"));
    static const QRegularExpression own(QStringLiteral("^") + QRegularExpression::escape(prefix) +
                                        QStringLiteral("[0-9a-f]{1,6}$"));
    const QStringList names =
        QDir(folder).entryList({prefix + QLatin1Char('*')}, QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : names) {
        if (!own.match(name).hasMatch())
            continue;
        const QByteArray file = native(folder + QLatin1Char('/') + name);
        struct stat st {};
        if (::lstat(file.constData(), &st) == 0 && S_ISREG(st.st_mode))
            ::unlink(file.constData());
    }
}

bool writeList(const ListPlace &place, const QByteArray &bytes, QString *error) {
    sweepListTemporaries(place.folder);
    if (bytes.isEmpty()) {
        // Nothing left to hide in that folder: the list goes with its last name.
        if (::unlink(native(place.list).constData()) != 0 && errno != ENOENT) {
            *error = listError(place.list, systemError(errno));
            return false;
        }
        return true;
    }
    return SafeFile::writeWhole(place.list, bytes, error);
}

bool listedState(const QString &path) {
    ListPlace place;
    QByteArray bytes;
    bool exists = false;
    QString ignored;
    return listPlace(path, &place) && readListBytes(place.list, &bytes, &exists, &ignored) &&
           listed(bytes, native(place.name));
}

bool setListed(const QString &path, bool hidden, QString *error) {
    ListPlace place;
    if (!listPlace(path, &place)) {
        *error = QStringLiteral("no parent folder");
        return false;
    }
    const QByteArray name = native(place.name);
    if (name.contains('\n')) {
        *error = QStringLiteral("un nom qui contient un saut de ligne ne peut pas être listé dans .hidden");
        return false;
    }
    QByteArray bytes;
    bool exists = false;
    if (!readListBytes(place.list, &bytes, &exists, error))
        return false;
    if (hidden) {
        if (listed(bytes, name))
            return true;  // already listed, by the user or by an earlier hiding
        // First in the list, so that taking it out again gives back the list's bytes exactly.
        return writeList(place, name + '\n' + bytes, error);
    }
    QByteArray rest;
    bool named = false;
    for (const LineSpan &span : lineSpans(bytes)) {
        if (lineNames(bytes, span, name))
            named = true;
        else
            rest.append(bytes.constData() + span.start, span.length);
    }
    return !named || writeList(place, rest, error);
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
        case HiddenFlag::Method::HiddenList:
            if (listedState(path))
                attr = kHiddenBit;
            break;
        }
        return (attr & kHiddenBit) ? HiddenFlag::State::Hidden : HiddenFlag::State::Shown;
    }

    bool setHidden(const QString &path, bool hidden, QString *error) override {
        QString dummy;
        QString &err = error ? *error : dummy;
        if (!exists(path)) {
            // A path deleted while hidden: showing it still takes its name out of the list.
            if (!hidden && listedState(path))
                return setListed(path, false, &err);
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
