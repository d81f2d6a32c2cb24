/*
 * Wraps the Linux calls a copy needs, turning each failure into a returned errno value instead of
 * leaving it in errno. Copying runs in a fixed order: a Reader holds the source, a CheckedWriter
 * opens a temporary file beside the target, copyFrom() fills it, close() sets mode and time, and
 * publish() renames it into place. The writer's state is its descriptor plus the temporary name;
 * whichever of them is still held when a step fails or the object dies is released by abandon().
 * The free functions list, compare and flush without keeping state between calls, apart from
 * reusable per-thread buffers.
 */
#include "platform/FileSystem.h"

#include "platform/RegularFile.h"
#include "platform/SafeFile.h"

#include <QRandomGenerator>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace FileSystem {

namespace {

Info fromStat(const struct stat &st) {
    Info i;
    i.isFile = S_ISREG(st.st_mode);
    i.isFolder = S_ISDIR(st.st_mode);
    i.isLink = S_ISLNK(st.st_mode);
    i.size = qint64(st.st_size);
    i.mtimeSec = qint64(st.st_mtim.tv_sec);
    i.mtimeNsec = qint64(st.st_mtim.tv_nsec);
    i.mode = quint32(st.st_mode);
    i.device = quint64(st.st_dev);
    i.inode = quint64(st.st_ino);
    return i;
}

// An errno of 0 becomes EIO, so a result built here can never pass ok().
Info failed(int e) {
    Info i;
    i.error = e ? e : EIO;
    return i;
}

// Writes everything or says why not: a short write is never taken for a whole one.
int writeAll(int fd, const char *data, size_t size) {
    // write() may take part of the data: with 10 bytes asked and 4 taken, the next turn starts 4
    // bytes further on with 6 left.
    while (size > 0) {
        const ssize_t w = ::write(fd, data, size);
        if (w < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (w == 0)
            return ENOSPC;
        data += w;
        size -= size_t(w);
    }
    return 0;
}

// The two parts of the safe writer's temporary names around the target's name.
struct TemporaryForm {
    QByteArray before;
    QByteArray after;
};
// Finds the fixed text around the name by asking for the prefix of a one-letter name and cutting
// at that letter. A result of "aXb" would give before "a" and after "b". The static is built once,
// on first use.
const TemporaryForm &temporaryForm() {
    static const TemporaryForm form = [] {
        const QByteArray marker("X");
        const QByteArray p = SafeFile::temporaryPrefix(QString::fromLatin1(marker)).toUtf8();
        const qsizetype at = p.indexOf(marker);
        return TemporaryForm{p.left(at), p.mid(at + marker.size())};
    }();
    return form;
}

// Lower case only, since QByteArray::number(…, 16) writes the suffix that way.
bool isHex(const QByteArray &s) {
    if (s.isEmpty() || s.size() > 8)
        return false;
    for (char c : s)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    return true;
}

}  // namespace

Info status(const QByteArray &path) {
    struct stat st {};
    if (::stat(path.constData(), &st) != 0)
        return failed(errno);
    return fromStat(st);
}

Info lstatus(const QByteArray &path) {
    struct stat st {};
    if (::lstat(path.constData(), &st) != 0)
        return failed(errno);
    return fromStat(st);
}

int list(const QByteArray &folder, std::vector<Entry> &entries) {
    entries.clear();
    const int dfd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd < 0)
        return errno;
    // From here the stream owns dfd: closedir() closes it too, so dfd is closed by hand only when
    // fdopendir() fails. errno is saved first because close() may change it.
    DIR *d = ::fdopendir(dfd);
    if (!d) {
        const int e = errno;
        ::close(dfd);
        return e;
    }
    int result = 0;
    for (;;) {
        // readdir() returns null both at the end and on an error; clearing errno beforehand is
        // what tells them apart. After an error, the entries read so far stay in the vector.
        errno = 0;
        const dirent *ent = ::readdir(d);
        if (!ent) {
            result = errno;
            break;
        }
        const char *n = ent->d_name;
        if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0)))
            continue;
        Entry e;
        e.name = QByteArray(n);
        e.link = ent->d_type == DT_LNK;
        // Some file systems don't report the type in the listing, so the entry itself is examined
        // without following it.
        if (ent->d_type == DT_UNKNOWN) {
            struct stat lst {};
            if (::fstatat(dfd, n, &lst, AT_SYMLINK_NOFOLLOW) == 0)
                e.link = S_ISLNK(lst.st_mode);
        }
        struct stat st {};
        // This one follows links, so kind, size and time are the target's. A link whose target
        // can't be reached for whatever reason, a loop included, is kept as Broken with the error
        // in its info.
        if (::fstatat(dfd, n, &st, 0) != 0) {
            const int err = errno;
            if (!e.link)
                continue;  // gone since the listing
            e.kind = Entry::Broken;
            e.info = failed(err);
        } else {
            e.info = fromStat(st);
            e.kind = S_ISREG(st.st_mode) ? Entry::File : S_ISDIR(st.st_mode) ? Entry::Folder : Entry::Special;
            // Whether this user may write it matters for folders only (a listing option).
            e.readOnly = !(st.st_mode & S_IWUSR)
                         || (S_ISDIR(st.st_mode) && ::faccessat(dfd, n, W_OK, AT_EACCESS) != 0);
        }
        entries.push_back(std::move(e));
    }
    ::closedir(d);
    return result;
}

int makeFolder(const QByteArray &path) { return ::mkdir(path.constData(), 0777) == 0 ? 0 : errno; }

int removeFile(const QByteArray &path) { return ::unlink(path.constData()) == 0 ? 0 : errno; }

QByteArray canonical(const QByteArray &path) {
    // With a null buffer realpath() allocates the result by malloc, hence the copy and the free().
    char *r = ::realpath(path.constData(), nullptr);
    if (!r)
        return QByteArray();
    QByteArray out(r);
    std::free(r);
    return out;
}

int syncFileSystem(const QByteArray &path) {
    // Never waits on a pipe put in the folder's place (only a folder serves syncfs).
    const int fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    const int result = ::syncfs(fd) == 0 ? 0 : errno;
    ::close(fd);
    return result;
}

// Compares in blocks of 64 KiB after a cheap check of the sizes. A return of 0 just means the
// comparison ran; the answer is in *same, which stays false on every path but the last one, where
// both files end together. The Readers close themselves at each return.
int sameContent(const QByteArray &a, const QByteArray &b, bool *same) {
    *same = false;
    Reader ra;
    Reader rb;
    if (int e = ra.open(a))
        return e;
    if (int e = rb.open(b))
        return e;
    if (ra.info().size != rb.info().size)
        return 0;
    static thread_local std::vector<char> bufA(size_t(1) << 16);
    static thread_local std::vector<char> bufB(size_t(1) << 16);
    for (;;) {
        const ssize_t na = ::read(ra.fd(), bufA.data(), bufA.size());
        if (na < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        ssize_t nb = 0;
        // Reads may come back short, so b is read until it matches a's block: for 65536 bytes of
        // a, b may give 40000 and then 25536. Without this, memcmp would compare bytes not yet
        // read.
        while (nb < na) {
            const ssize_t r = ::read(rb.fd(), bufB.data() + nb, size_t(na - nb));
            if (r < 0) {
                if (errno == EINTR)
                    continue;
                return errno;
            }
            if (r == 0)
                return 0;  // shorter than it said: not the same
            nb += r;
        }
        // a has ended; b is equal only if it has no further byte, which catches a file that grew
        // after the sizes were compared.
        if (na == 0) {
            char extra = 0;
            *same = ::read(rb.fd(), &extra, 1) == 0;
            return 0;
        }
        if (std::memcmp(bufA.data(), bufB.data(), size_t(na)) != 0)
            return 0;
    }
}

// ---------------------------------------------------------------------------

Reader::~Reader() { close(); }

// Closing first lets one Reader serve several files in turn; after a failed open it holds none.
int Reader::open(const QByteArray &path) {
    close();
    // A pipe put in the file's place never holds the open; what is no file gives EINVAL.
    const int fd = RegularFile::openDescriptor(path, O_RDONLY);
    if (fd < 0)
        return errno;
    fd_ = fd;
    return 0;
}

// Asks the descriptor rather than the path, so the answer stays about the opened file even if
// another has taken its name.
Info Reader::info() const {
    struct stat st {};
    if (fd_ < 0)
        return failed(EBADF);
    if (::fstat(fd_, &st) != 0)
        return failed(errno);
    return fromStat(st);
}

void Reader::close() {
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

// ---------------------------------------------------------------------------

CheckedWriter::~CheckedWriter() { abandon(); }

// Accepts the older form with exactly six characters after it, or before + name + after + hex
// digits. The search for the second part runs from the end because the target's own name may
// contain the same text.
bool CheckedWriter::isTemporaryName(const QByteArray &name) {
    // The form the copies used before they went through this writer.
    static const QByteArray older(".corvane-copie-");
    if (name.startsWith(older) && name.size() == older.size() + 6)
        return true;
    const TemporaryForm &f = temporaryForm();
    if (!name.startsWith(f.before))
        return false;
    const qsizetype at = name.lastIndexOf(f.after);
    // At least one byte of the target's name must stand between the two parts.
    if (at <= f.before.size())
        return false;
    return isHex(name.mid(at + f.after.size()));
}

// Drops any unpublished file, then creates the temporary one in the target's own folder, because
// rename() can't cross file systems. "/a/b.txt" splits into "/a/" and "b.txt"; without a slash the
// folder is empty and the path stays relative.
int CheckedWriter::open(const QByteArray &target) {
    abandon();
    target_ = target;
    const qsizetype slash = target.lastIndexOf('/');
    const QByteArray folder = slash >= 0 ? target.left(slash + 1) : QByteArray();
    QByteArray name = slash >= 0 ? target.mid(slash + 1) : target;
    // A name near the system's limit leaves room for the temporary name's additions.
    if (name.size() > NAME_MAX - 24)
        name.truncate(NAME_MAX - 24);
    const TemporaryForm &f = temporaryForm();
    // O_EXCL refuses a name already in use, so a clash just draws another number, up to 100 times.
    // Mode 0600 keeps the contents private to the owner until close() sets the final bits.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QByteArray candidate = folder + f.before + name + f.after
                                     + QByteArray::number(QRandomGenerator::global()->generate() & 0xFFFFFF, 16);
        const int fd = ::open(candidate.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return errno;
        }
        fd_ = fd;
        temp_ = candidate;
        return 0;
    }
    return EEXIST;
}

int CheckedWriter::copyFrom(Reader &from) {
    if (fd_ < 0 || from.fd() < 0)
        return EBADF;
    bool kernelCopy = true;
    static thread_local std::vector<char> buffer(size_t(1) << 20);
    for (;;) {
        if (kernelCopy) {
            // Null offsets make the kernel use and advance both descriptors' own positions. That
            // is why the read loop below can take over midway without repeating or skipping bytes.
            // Each call asks for up to 1 GiB, and 0 means the end of the source.
            const ssize_t n = ::copy_file_range(from.fd(), nullptr, fd_, nullptr, size_t(1) << 30, 0);
            if (n > 0)
                continue;
            if (n == 0)
                return 0;
            if (errno == EINTR)
                continue;
            if (errno == ENOSYS || errno == EXDEV || errno == EINVAL || errno == EOPNOTSUPP || errno == EBADF) {
                kernelCopy = false;  // file systems without it: plain reads and writes from where it stopped
                continue;
            }
            return errno;
        }
        const ssize_t n = ::read(from.fd(), buffer.data(), buffer.size());
        if (n == 0)
            return 0;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (int e = writeAll(fd_, buffer.data(), size_t(n)))
            return e;
    }
}

// Must follow the last write, which would otherwise renew the modification time set here. The
// first error is the one returned, and it also removes the temporary file, so publish() then
// answers EBADF.
int CheckedWriter::close(quint32 mode, qint64 mtimeSec, qint64 mtimeNsec, bool flushData) {
    if (fd_ < 0)
        return EBADF;
    int e = 0;
    // A copy never carries the set-user or set-group bit: it could be run as its owner.
    if (::fchmod(fd_, mode_t(mode & 0777)) != 0) {
        // Some file systems keep no permission bits: the copy stays usable.
    }
    struct timespec times[2];
    times[0].tv_sec = 0;
    // Leaves the access time untouched; only the modification time is set.
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = time_t(mtimeSec);
    times[1].tv_nsec = long(mtimeNsec);
    if (::futimens(fd_, times) != 0)
        e = errno;
    if (!e && flushData && ::fdatasync(fd_) != 0)
        e = errno;
    // The member is cleared before closing so that abandon() can't close the same number twice,
    // which might by then belong to another file.
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0 && !e)
        e = errno;
    if (e)
        abandon();
    return e;
}

// Needs a successful close() first: a descriptor still open or no temporary name gives EBADF, as
// does a second publish().
int CheckedWriter::publish(bool replace) {
    if (fd_ >= 0 || temp_.isEmpty())
        return EBADF;
    int r = replace ? ::rename(temp_.constData(), target_.constData())
                    : ::renameat2(AT_FDCWD, temp_.constData(), AT_FDCWD, target_.constData(), RENAME_NOREPLACE);
    if (r != 0 && !replace && (errno == EINVAL || errno == ENOSYS)) {
        // A file system without that rename: a second name that cannot replace anything, then the first goes.
        r = ::link(temp_.constData(), target_.constData());
        if (r == 0)
            ::unlink(temp_.constData());
    }
    if (r != 0) {
        // Saved before abandon(), whose own calls may overwrite errno.
        const int e = errno;
        abandon();
        return e;
    }
    // The name now belongs to nobody here; forgetting it keeps the destructor from unlinking that
    // path later.
    temp_.clear();
    return 0;
}

// Harmless to repeat, since both members are reset. target_ is kept, so target() still answers
// afterwards.
void CheckedWriter::abandon() {
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    if (!temp_.isEmpty())
        ::unlink(temp_.constData());
    temp_.clear();
}

}  // namespace FileSystem
