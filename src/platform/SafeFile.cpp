#include "platform/SafeFile.h"

#include "platform/RegularFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
qint64 g_failAfter = -1;

QByteArray native(const QString &path) { return QFile::encodeName(path); }
}  // namespace

SafeFile::SafeFile(const QString &path) : m_path(path) {
    // A link keeps pointing where it did: the file it names is the one replaced.
    QFileInfo info(path);
    if (info.isSymLink()) {
        const QString target = info.symLinkTarget();
        if (!target.isEmpty())
            m_path = target;
    }
}

SafeFile::~SafeFile() { abandon(); }

QString SafeFile::temporaryPrefix(const QString &targetFileName) { return "." + targetFileName + ".tmp-"; }

bool SafeFile::isTemporaryName(const QString &fileName) {
    // temporaryPrefix(name) followed by what open() draws: 1 to 6 lower-case hex digits.
    static const QRegularExpression pattern(QStringLiteral("^\\..+\\.tmp-[0-9a-f]{1,6}$"));
    return pattern.match(fileName).hasMatch();
}

QStringList SafeFile::sweepTemporaries(const QString &folder) {
    QStringList removed;
    const QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QString &name : names) {
        if (!isTemporaryName(name))
            continue;
        const QByteArray path = native(folder + u'/' + name);
        struct stat st {};
        // Regular files only: a link of that name is not ours.
        if (::lstat(path.constData(), &st) != 0 || !S_ISREG(st.st_mode))
            continue;
        if (::unlink(path.constData()) == 0)
            removed << name;
    }
    return removed;
}

bool SafeFile::fail(const QString &what, int err) {
    m_error = what + " " + QDir::toNativeSeparators(m_path) + " : " + QString::fromLocal8Bit(std::strerror(err));
    abandon();
    return false;
}

bool SafeFile::open() {
    abandon();
    m_error.clear();
    m_written = 0;
    const QFileInfo target(m_path);
    // Only a regular file is replaced: a folder, a pipe or a device that stands
    // under the name (or where its link leads) is not the program's to take away.
    const RegularFile::Kind kind = RegularFile::kindOf(m_path);
    if (RegularFile::standsInTheWay(kind)) {
        m_error = QStringLiteral("Écriture impossible : ") + QDir::toNativeSeparators(m_path) + QStringLiteral(" : ")
                  + RegularFile::whatItIs(kind);
        return false;
    }
    const QString folder = target.absolutePath();
    // Keep the permissions of the file being replaced; a new file gets the usual ones (umask).
    struct stat st {};
    const bool hadFile = ::stat(native(m_path).constData(), &st) == 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString name = temporaryPrefix(target.fileName()) +
                             QString::number(QRandomGenerator::global()->generate() & 0xFFFFFF, 16);
        const QString candidate = folder + "/" + name;
        const int fd = ::open(native(candidate).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return fail(QStringLiteral("Écriture impossible :"), errno);
        }
        m_fd = fd;
        m_tempPath = candidate;
        if (hadFile)
            ::fchmod(fd, st.st_mode & 07777 & ~(S_ISUID | S_ISGID));
        return true;
    }
    return fail(QStringLiteral("Écriture impossible :"), EEXIST);
}

bool SafeFile::write(const char *data, qint64 size) {
    if (m_fd < 0) {
        if (m_error.isEmpty())
            m_error = QStringLiteral("Écriture impossible : fichier non ouvert");
        return false;
    }
    while (size > 0) {
        qint64 chunk = size;
        if (g_failAfter >= 0) {
            if (m_written >= g_failAfter)
                return fail(QStringLiteral("Écriture impossible :"), ENOSPC);
            chunk = std::min(chunk, g_failAfter - m_written);
        }
        const ssize_t n = ::write(m_fd, data, static_cast<size_t>(chunk));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return fail(QStringLiteral("Écriture impossible :"), errno);
        }
        if (n == 0)
            return fail(QStringLiteral("Écriture impossible :"), ENOSPC);
        data += n;
        size -= n;
        m_written += n;
    }
    return true;
}

bool SafeFile::commit() {
    if (m_fd < 0) {
        if (m_error.isEmpty())
            m_error = QStringLiteral("Écriture impossible : fichier non ouvert");
        return false;
    }
    if (::fsync(m_fd) != 0)
        return fail(QStringLiteral("Écriture impossible :"), errno);
    const int fd = m_fd;
    m_fd = -1;
    if (::close(fd) != 0) {
        m_fd = -1;
        const int err = errno;
        ::unlink(native(m_tempPath).constData());
        m_tempPath.clear();
        return fail(QStringLiteral("Écriture impossible :"), err);
    }
    if (::rename(native(m_tempPath).constData(), native(m_path).constData()) != 0) {
        const int err = errno;
        ::unlink(native(m_tempPath).constData());
        m_tempPath.clear();
        return fail(QStringLiteral("Remplacement impossible :"), err);
    }
    m_tempPath.clear();
    // The rename itself reaches the disk with its folder.
    const int dir = ::open(native(QFileInfo(m_path).absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

void SafeFile::abandon() {
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (!m_tempPath.isEmpty()) {
        ::unlink(native(m_tempPath).constData());
        m_tempPath.clear();
    }
}

bool SafeFile::writeWhole(const QString &path, const QByteArray &data, QString *error) {
    SafeFile f(path);
    const bool ok = f.open() && f.write(data) && f.commit();
    if (!ok && error)
        *error = f.errorString();
    return ok;
}

void SafeFile::failAfterBytesForTests(qint64 bytes) { g_failAfter = bytes; }
