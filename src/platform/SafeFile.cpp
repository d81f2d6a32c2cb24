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

// The folder part of a path as written (no "..": through a linked folder it
// does not mean the same as for the system).
QString folderOf(const QString &path) {
    const qsizetype slash = path.lastIndexOf(u'/');
    return slash < 0 ? QStringLiteral(".") : slash == 0 ? QStringLiteral("/") : path.left(slash);
}

QString nameOf(const QString &path) { return path.mid(path.lastIndexOf(u'/') + 1); }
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
    auto remove = [&removed](const QString &path) {
        if (::unlink(native(path).constData()) != 0)
            return false;
        removed << path;
        return true;
    };
    // Only names of the writer's form are looked at, and no link is followed but
    // the marks this writer leaves beside a link it writes through (see open()):
    // the folders other links lead to are never read, and nothing of theirs is
    // taken but the one file a mark names.
    const QStringList names =
        QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString &name : names) {
        if (!isTemporaryName(name))
            continue;
        const QString path = folder + u'/' + name;
        struct stat st {};
        if (::lstat(native(path).constData(), &st) != 0)
            continue;
        if (S_ISREG(st.st_mode)) {
            remove(path);
            continue;
        }
        const QString temporary = S_ISLNK(st.st_mode) ? markedTemporary(path) : QString();
        if (temporary.isEmpty())
            continue;
        struct stat t {};
        if (::lstat(native(temporary).constData(), &t) == 0) {
            if (!S_ISREG(t.st_mode) || !remove(temporary))
                continue;  // not the writer's file after all, or not yet removable: the mark stays
        } else if (errno != ENOENT && errno != ENOTDIR) {
            continue;  // its folder cannot be reached now: tried again at a later start
        }
        remove(path);
    }
    return removed;
}

QString SafeFile::markedTemporary(const QString &mark) {
    QByteArray text(4096, Qt::Uninitialized);
    const ssize_t n = ::readlink(native(mark).constData(), text.data(), size_t(text.size()));
    if (n <= 0 || n >= text.size())
        return QString();
    text.truncate(n);
    // The mark says where, in full, the temporary file it stands for was made,
    // which bears the same drawn digits as the mark's own name.
    const QString temporary = QFile::decodeName(text);
    const QString markName = nameOf(mark), tempName = nameOf(temporary);
    auto digits = [](const QString &name) { return name.mid(name.lastIndexOf(QStringLiteral(".tmp-"))); };
    if (!temporary.startsWith(u'/') || !isTemporaryName(markName) || !isTemporaryName(tempName)
        || digits(markName) != digits(tempName))
        return QString();
    return temporary;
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
        const QString digits = QString::number(QRandomGenerator::global()->generate() & 0xFFFFFF, 16);
        const QString candidate = folder + "/" + temporaryPrefix(nameOf(m_path)) + digits;
        // Written through a link, the temporary file stands in a folder that may
        // not be the program's: a mark beside the link (a link of the writer's
        // form to it) tells the start's sweep which file a killed write left
        // there, so that it needs to read no other folder. Made first, it never
        // misses a temporary file; where it cannot be made, the write goes on.
        QString mark;
        if (!m_link.isEmpty()) {
            mark = folderOf(m_link) + "/" + temporaryPrefix(nameOf(m_link)) + digits;
            const QString where = candidate.startsWith(u'/') ? candidate : QDir::currentPath() + u'/' + candidate;
            if (::symlink(native(where).constData(), native(mark).constData()) != 0) {
                if (errno == EEXIST)
                    continue;
                mark.clear();
            }
        }
        const int fd = ::open(native(candidate).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            const int err = errno;
            if (!mark.isEmpty())
                ::unlink(native(mark).constData());
            if (err == EEXIST)
                continue;
            return fail(QStringLiteral("Écriture impossible :"), err);
        }
        m_fd = fd;
        m_tempPath = candidate;
        m_mark = mark;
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
    dropMark();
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
    dropMark();
}

void SafeFile::dropMark() {
    if (!m_mark.isEmpty()) {
        ::unlink(native(m_mark).constData());
        m_mark.clear();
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
