#include "platform/SafeFile.h"

#include "platform/RegularFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
qint64 g_failAfter = -1;

QByteArray native(const QString &path) { return QFile::encodeName(path); }

// The folder part of a path as written (no "..": through a linked folder it
// does not mean the same as for the system).
QString folderOf(const QString &path) {
    const qsizetype slash = path.lastIndexOf(u'/');
    return slash < 0 ? QStringLiteral(".") : slash == 0 ? QStringLiteral("/") : path.left(slash);
}

QString nameOf(const QString &path) { return path.mid(path.lastIndexOf(u'/') + 1); }

// The target's name in one of the writer's temporary names: the hex digits
// drawn hold no dot, so the last ".tmp-" is the writer's.
QString targetOfTemporary(const QString &name) { return name.mid(1, name.lastIndexOf(QStringLiteral(".tmp-")) - 1); }
}  // namespace

QString SafeFile::followLinks(const QString &path) {
    // As the system does: a relative link reads from the folder of the link.
    QString at = path;
    for (int hop = 0; hop < 40; ++hop) {
        struct stat st {};
        if (::lstat(native(at).constData(), &st) != 0 || !S_ISLNK(st.st_mode))
            return at;
        QByteArray target(4096, Qt::Uninitialized);
        const ssize_t n = ::readlink(native(at).constData(), target.data(), size_t(target.size()));
        if (n <= 0 || n >= target.size())
            return QString();
        target.truncate(n);
        const QString next = QFile::decodeName(target);
        at = next.startsWith(u'/') ? next : folderOf(at) + u'/' + next;
    }
    return QString();  // links that go round
}

SafeFile::SafeFile(const QString &path) : m_link(path) {
    // A link keeps pointing where it did, through every link of a chain: the
    // file they lead to is the one replaced, beside which the temporary file goes.
    m_path = followLinks(path);
    if (m_path == path)
        m_link.clear();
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
    // Regular files only: a link of such a name is not ours.
    auto sweep = [&removed](const QString &in, const QString &name) {
        const QByteArray path = native(in + u'/' + name);
        struct stat st {};
        if (::lstat(path.constData(), &st) == 0 && S_ISREG(st.st_mode) && ::unlink(path.constData()) == 0)
            removed << (in + u'/' + name);
    };
    // A file written through a link has its temporary file beside the file the
    // link leads to, in a folder that may not be the program's: only the linked
    // files' own temporary names are taken there, each such folder read once.
    QHash<QString, QSet<QString>> linkedFiles;
    const QStringList names =
        QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString &name : names) {
        if (isTemporaryName(name)) {
            sweep(folder, name);
            continue;
        }
        struct stat st {};
        if (::lstat(native(folder + u'/' + name).constData(), &st) != 0 || !S_ISLNK(st.st_mode))
            continue;
        const QString target = followLinks(folder + u'/' + name);
        if (!target.isEmpty() && RegularFile::kindOf(target) != RegularFile::Kind::Folder)
            linkedFiles[folderOf(target)].insert(nameOf(target));
    }
    for (auto it = linkedFiles.cbegin(); it != linkedFiles.cend(); ++it) {
        const QStringList beside = QDir(it.key()).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
        for (const QString &b : beside)
            if (isTemporaryName(b) && it.value().contains(targetOfTemporary(b)))
                sweep(it.key(), b);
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
    m_reason.clear();
    m_written = 0;
    if (m_path.isEmpty()) {  // links that go round: nothing to replace
        m_reason = QStringLiteral("c'est un lien qui ne mène à aucun fichier (les liens tournent en rond)");
        m_error = QStringLiteral("Écriture impossible : ") + QDir::toNativeSeparators(m_link) + QStringLiteral(" : ") + m_reason;
        return false;
    }
    // Only a regular file is replaced: a folder, a pipe or a device that stands
    // under the name (or where its link leads) is not the program's to take away.
    const RegularFile::Kind kind = RegularFile::kindOf(m_path);
    if (RegularFile::standsInTheWay(kind)) {
        m_error = QStringLiteral("Écriture impossible : ") + QDir::toNativeSeparators(m_path) + QStringLiteral(" : ")
                  + RegularFile::whatItIs(kind);
        return false;
    }
    const QString folder = folderOf(m_path);
    // A link whose file is missing is written through, when its folder is there.
    if (!m_link.isEmpty() && kind == RegularFile::Kind::Missing && !QFileInfo(folder).isDir()) {
        m_reason = QStringLiteral("c'est un lien vers %1, dont le dossier n'existe pas")
                       .arg(QDir::toNativeSeparators(QDir::cleanPath(m_path)));
        m_error = QStringLiteral("Écriture impossible : ") + QDir::toNativeSeparators(m_link) + QStringLiteral(" : ") + m_reason;
        return false;
    }
    // Keep the permissions of the file being replaced; a new file gets the usual ones (umask).
    struct stat st {};
    const bool hadFile = ::stat(native(m_path).constData(), &st) == 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString name = temporaryPrefix(nameOf(m_path)) +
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
    const int dir = ::open(native(folderOf(m_path)).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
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
