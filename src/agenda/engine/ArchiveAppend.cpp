#include "agenda/engine/ArchiveAppend.h"

#include "agenda/engine/AgendaEngine.h"
#include "agenda/engine/EvAgenda.h"
#include "common/fonctionsTrov.h"
#include "platform/SafeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ArchiveAppend {

namespace {

constexpr qint64 L = EvAgenda::kLength;
// Written in pieces, so that a kill can be tested between them; not a multiple
// of 274, so a piece may end within a record as a kill may.
constexpr qint64 kPiece = 64 * 1024;
constexpr qint64 kCopyPiece = 1024 * 1024;

QString systemText(int err) { return QString::fromLocal8Bit(std::strerror(err)); }

QString writeError(const QString &path, int err) {
    return QStringLiteral("Écriture impossible du fichier %1 : %2").arg(QDir::toNativeSeparators(path), systemText(err));
}

QString readError(const QString &path, int err) {
    return QStringLiteral("Lecture impossible du fichier %1 : %2").arg(QDir::toNativeSeparators(path), systemText(err));
}

// 0, or the system's error (EIO for a file shorter than expected).
int readAt(int fd, char *out, qint64 size, qint64 at) {
    while (size > 0) {
        const ssize_t n = ::pread(fd, out, size_t(size), off_t(at));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (n == 0)
            return EIO;
        out += n;
        size -= n;
        at += n;
    }
    return 0;
}

int writeAt(int fd, const char *data, qint64 size, qint64 at) {
    while (size > 0) {
        const ssize_t n = ::pwrite(fd, data, size_t(size), off_t(at));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (n == 0)
            return ENOSPC;
        data += n;
        size -= n;
        at += n;
    }
    return 0;
}

void syncFolder(const QString &path) {
    const int dir = ::open(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

// The whole archive (`length` bytes of `fd`) copied beside it under a dated
// name, never over another copy. Empty with `error` on failure.
QString keepCopy(int fd, const QString &path, qint64 length, const Hooks &hooks, QString *error) {
    const QString folder = QFileInfo(path).absolutePath();
    const QString base = fonctionsTrov::NomEstampille(QString::fromLatin1(kCopySuffix));
    QString name = base;
    for (int n = 2; QFileInfo::exists(folder + u'/' + name); ++n)
        name = base.left(base.size() - 4) + u'-' + QString::number(n) + QStringLiteral(".dat");
    const QString target = folder + u'/' + name;
    SafeFile copy(target);
    if (!copy.open()) {
        *error = copy.errorString();
        return QString();
    }
    QByteArray piece(std::min(length, kCopyPiece), Qt::Uninitialized);
    for (qint64 at = 0; at < length;) {
        const qint64 n = std::min(kCopyPiece, length - at);
        if (const int e = readAt(fd, piece.data(), n, at)) {
            *error = readError(path, e);
            return QString();
        }
        if (!copy.write(piece.constData(), n)) {
            *error = copy.errorString();
            return QString();
        }
        at += n;
    }
    if (hooks.beforeCopy) {
        const QString injected = hooks.beforeCopy(target);
        if (!injected.isEmpty()) {
            *error = injected;
            return QString();
        }
    }
    if (!copy.commit()) {
        *error = copy.errorString();
        return QString();
    }
    return name;
}

}  // namespace

Outcome append(const QString &path, const QByteArray &records, const Hooks &hooks) {
    Outcome out;
    auto failed = [&out](const QString &why) {
        out.ok = false;
        out.error = why;
        out.appended = 0;
        return out;
    };
    QDir().mkpath(QFileInfo(path).absolutePath());
    const QByteArray native = QFile::encodeName(path);
    bool created = false;
    int fd = ::open(native.constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT) {
        fd = ::open(native.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        created = fd >= 0;
    }
    if (fd < 0)
        return failed(writeError(path, errno));
    struct FdCloser {
        int fd;
        ~FdCloser() { ::close(fd); }
    } closer{fd};

    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return failed(readError(path, errno));
    const qint64 length = qint64(st.st_size);
    const qint64 whole = length / L, stray = length % L;

    // The archive's last records, as many as are being archived, and its stray bytes.
    const qint64 compared = std::min<qint64>(whole, records.size() / L);
    QByteArray tail(compared * L + stray, Qt::Uninitialized);
    if (const int e = readAt(fd, tail.data(), tail.size(), (whole - compared) * L))
        return failed(readError(path, e));
    QHash<QByteArray, int> there;
    for (qint64 i = 0; i < compared; ++i)
        ++there[tail.mid(i * L, L)];
    QByteArray fresh;
    for (qsizetype o = 0; o + L <= records.size(); o += L) {
        const QByteArray r = records.mid(o, L);
        auto it = there.find(r);
        if (it != there.end() && it.value() > 0) {
            --it.value();
            ++out.alreadyThere;
        } else {
            fresh += r;
        }
    }
    out.appended = fresh.size() / L;
    if (fresh.isEmpty()) {
        if (created)
            syncFolder(path);
        return out;  // nothing to write: stray bytes, if any, stay as they are
    }

    QByteArray toWrite = fresh;
    qint64 at = length;       // where writing starts
    qint64 restore = length;  // the length a failure goes back to
    if (stray > 0) {
        const QByteArray strayBytes = tail.right(stray);
        if (fresh.startsWith(strayBytes)) {
            toWrite = fresh.mid(stray);  // a write cut short: its record is completed
        } else {
            out.copy = keepCopy(fd, path, length, hooks, &out.error);
            if (out.copy.isEmpty())
                return failed(out.error);
            const qint64 counted = RecordFile::recordCount(length) * L;
            if (counted < length) {
                if (::ftruncate(fd, off_t(counted)) != 0)
                    return failed(writeError(path, errno));
                at = restore = counted;
            } else {
                // Read as one more record, as the archive browser counts it: completed with blanks.
                toWrite = EvAgenda::blankBytes().mid(stray) + fresh;
            }
        }
    }

    for (qint64 done = 0; done < toWrite.size();) {
        const qint64 n = std::min(kPiece, toWrite.size() - done);
        if (const int e = writeAt(fd, toWrite.constData() + done, n, at + done)) {
            // What was written of this append goes; the archive keeps its records.
            if (::ftruncate(fd, off_t(restore)) == 0)
                ::fsync(fd);
            return failed(writeError(path, e));
        }
        done += n;
        out.bytesWritten += n;
        if (hooks.afterPiece && done < toWrite.size())
            hooks.afterPiece();
    }
    if (::fsync(fd) != 0) {
        const int e = errno;
        if (::ftruncate(fd, off_t(restore)) == 0)
            ::fsync(fd);
        return failed(writeError(path, e));
    }
    if (created)
        syncFolder(path);
    return out;
}

}  // namespace ArchiveAppend
