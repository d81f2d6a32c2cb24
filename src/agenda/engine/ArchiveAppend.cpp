#include "agenda/engine/ArchiveAppend.h"

#include "agenda/engine/AgendaEngine.h"
#include "agenda/engine/EvAgenda.h"
#include "common/fonctionsTrov.h"
#include "platform/RegularFile.h"
#include "platform/SafeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <bit>
#include <vector>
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

// What stands under the archive's name when it is no file (a folder, a pipe, a device).
QString notAFileError(const QString &path, RegularFile::Kind kind) {
    return QStringLiteral("Écriture impossible du fichier %1 : %2")
        .arg(QDir::toNativeSeparators(path), RegularFile::whatItIs(kind));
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

// A hash of one whole record, in four lanes so that they run side by side.
quint64 recordHash(const char *r) {
    constexpr quint64 P = 0x9E3779B97F4A7C15ull;
    auto word = [r](int i) {
        quint64 w;
        std::memcpy(&w, r + 8 * i, 8);
        return w;
    };
    auto mix = [](quint64 h, quint64 w) { return std::rotl((h ^ w) * P, 29); };
    static_assert(L == 34 * 8 + 2);
    quint64 a = 1, b = 2, c = 3, d = 4;
    for (int i = 0; i < 32; i += 4) {
        a = mix(a, word(i));
        b = mix(b, word(i + 1));
        c = mix(c, word(i + 2));
        d = mix(d, word(i + 3));
    }
    a = mix(a, word(32));
    b = mix(b, word(33));
    c = mix(c, quint64(quint8(r[272])) | quint64(quint8(r[273])) << 8);
    quint64 h = a ^ std::rotl(b, 16) ^ std::rotl(c, 32) ^ std::rotl(d, 48);
    h ^= h >> 33;  // the final mix of MurmurHash3
    h *= 0xFF51AFD7ED558CCDull;
    h ^= h >> 33;
    h *= 0xC4CEB93FE53A87DBull;
    h ^= h >> 33;
    return h;
}

// Which of the records to archive the archive already holds. The records to
// archive are grouped by content; the archive is then read once, kScanRecords
// at a time, and each of its records looked up among the groups by its hash
// (a small bit table first turns most of them away), then compared whole. Each
// copy the archive holds, wherever it stands, stands for one copy to archive:
// an event is appended as many times as the agenda brings it less the copies
// held, so a kill between two identical events loses neither. Memory: the
// groups and one piece.
class AlreadyArchived {
public:
    explicit AlreadyArchived(const QByteArray &records) : records_(records) {
        const qint64 n = records.size() / L;
        std::vector<quint64> hashes(static_cast<size_t>(n));
        std::vector<qint64> order(static_cast<size_t>(n));
        for (qint64 i = 0; i < n; ++i) {
            hashes[size_t(i)] = recordHash(at(i));
            order[size_t(i)] = i;
        }
        std::sort(order.begin(), order.end(), [&](qint64 x, qint64 y) {
            if (hashes[size_t(x)] != hashes[size_t(y)])
                return hashes[size_t(x)] < hashes[size_t(y)];
            if (const int c = std::memcmp(at(x), at(y), L))
                return c < 0;
            return x < y;
        });
        groupOf_.resize(size_t(n));
        for (const qint64 i : order) {
            if (groups_.empty() || groups_.back().hash != hashes[size_t(i)] || std::memcmp(at(groups_.back().first), at(i), L) != 0)
                groups_.push_back({hashes[size_t(i)], i, 0, 0});
            ++groups_.back().copies;
            groupOf_[size_t(i)] = quint32(groups_.size() - 1);
        }
        missing_ = n;
        // About 16 bits a group, two of them set by each: few false hits.
        quint64 bits = 1 << 16;
        while (bits < 16 * quint64(groups_.size()))
            bits <<= 1;
        filter_.assign(size_t(bits / 64), 0);
        mask_ = bits - 1;
        for (const Group &g : groups_)
            for (const quint64 bit : {g.hash & mask_, (g.hash >> 32) & mask_})
                filter_[size_t(bit / 64)] |= quint64(1) << (bit % 64);
    }

    // Reads the `whole` records of `fd`; 0, or the system's error.
    int scan(int fd, qint64 whole) {
        if (missing_ == 0 || whole == 0)
            return 0;
        ::posix_fadvise(fd, 0, off_t(whole * L), POSIX_FADV_SEQUENTIAL);
        QByteArray piece(std::min(whole, kScanRecords) * L, Qt::Uninitialized);
        for (qint64 first = 0; first < whole && missing_ > 0;) {
            const qint64 n = std::min(kScanRecords, whole - first);
            if (const int e = readAt(fd, piece.data(), n * L, first * L))
                return e;
            for (qint64 i = 0; i < n && missing_ > 0; ++i)
                look(piece.constData() + i * L);
            first += n;
        }
        return 0;
    }

    // The records not found, in their order; the first copies of a record are
    // those left out, so what a cut-short append wrote is the start of the rest.
    QByteArray fresh(qint64 *alreadyThere) const {
        if (missing_ == qint64(groupOf_.size()))
            return records_.left(qsizetype(groupOf_.size()) * L);  // none found: shared, not copied
        std::vector<qint64> left(groups_.size());
        for (size_t g = 0; g < groups_.size(); ++g)
            left[g] = groups_[g].found;
        QByteArray out;
        for (qint64 i = 0; i < qint64(groupOf_.size()); ++i) {
            qint64 &l = left[groupOf_[size_t(i)]];
            if (l > 0) {
                --l;
                ++*alreadyThere;
            } else {
                out.append(at(i), L);
            }
        }
        return out;
    }

private:
    struct Group {
        quint64 hash;
        qint64 first;   // its first record among those to archive
        qint64 copies;  // how many of them
        qint64 found;   // how many the archive holds, up to `copies`
    };

    const char *at(qint64 i) const { return records_.constData() + i * L; }

    bool maybe(quint64 h) const {
        for (const quint64 bit : {h & mask_, (h >> 32) & mask_})
            if (!(filter_[size_t(bit / 64)] >> (bit % 64) & 1))
                return false;
        return true;
    }

    void look(const char *record) {
        const quint64 h = recordHash(record);
        if (!maybe(h))
            return;
        auto it = std::lower_bound(groups_.begin(), groups_.end(), h, [](const Group &g, quint64 v) { return g.hash < v; });
        for (; it != groups_.end() && it->hash == h; ++it) {
            if (std::memcmp(at(it->first), record, L) == 0) {
                if (it->found < it->copies) {
                    ++it->found;
                    --missing_;
                }
                return;
            }
        }
    }

    const QByteArray &records_;
    std::vector<Group> groups_;     // by hash
    std::vector<quint32> groupOf_;  // the group of each record to archive
    std::vector<quint64> filter_;
    quint64 mask_ = 0;
    qint64 missing_ = 0;  // copies to archive not found yet; none left ends the read
};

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
    // Records written to a pipe or a device would be gone for good once they
    // leave the agenda: what is there is looked at before any open, and the open
    // never waits (the name may change hands meanwhile: the open file is checked too).
    RegularFile::Kind kind = RegularFile::Kind::Missing;
    int fd = RegularFile::openDescriptor(native, O_RDWR, &kind);
    if (fd < 0 && errno == ENOENT) {
        fd = RegularFile::openDescriptor(native, O_RDWR | O_CREAT | O_EXCL, &kind);
        created = fd >= 0;
    }
    if (fd < 0) {
        const int e = errno;
        return failed(RegularFile::standsInTheWay(kind) ? notAFileError(path, kind) : writeError(path, e));
    }
    struct FdCloser {
        int fd;
        ~FdCloser() { ::close(fd); }
    } closer{fd};

    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return failed(readError(path, errno));
    const qint64 length = qint64(st.st_size);
    const qint64 whole = length / L, stray = length % L;

    // The records to archive that the archive already holds, wherever they stand.
    AlreadyArchived known(records);
    if (const int e = known.scan(fd, whole))
        return failed(readError(path, e));
    const QByteArray fresh = known.fresh(&out.alreadyThere);
    QByteArray strayBytes(stray, Qt::Uninitialized);
    if (stray > 0) {
        if (const int e = readAt(fd, strayBytes.data(), stray, whole * L))
            return failed(readError(path, e));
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
