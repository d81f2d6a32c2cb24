#include "services/engine/BackupCopy.h"

#include "common/FileUtils.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace backup {

CopyError errorFromErrno(int e) {
    CopyError err;
    switch (e) {
    case ENOENT: err.numero = 53; break;
    case ENOTDIR: err.numero = 76; break;
    case EACCES:
    case EPERM:
    case EROFS: err.numero = 70; break;
    case ENOSPC:
    case EDQUOT:
        err.numero = 61;
        err.description = QStringLiteral("Disque plein");
        return err;
    case EIO: err.numero = 57; break;
    case ENAMETOOLONG:
        err.numero = 75;
        err.description = QStringLiteral("Nom de fichier trop long");
        return err;
    default: err.numero = 75; break;
    }
    err.description = FileUtils::errorDescription(err.numero);
    return err;
}

bool modificationSeconds(const QString &path, qint64 *seconds) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return false;
    *seconds = qint64(st.st_mtim.tv_sec);
    return true;
}

namespace {

bool fail(CopyError *error, int e) {
    if (error)
        *error = errorFromErrno(e);
    return false;
}

// Copies the open source into the open target; the kernel's own copy first.
bool copyData(int in, int out, int *err) {
    bool kernelCopy = true;
    for (;;) {
        if (kernelCopy) {
            const ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, size_t(1) << 30, 0);
            if (n > 0)
                continue;
            if (n == 0)
                return true;
            if (errno == EINTR)
                continue;
            if (errno == ENOSYS || errno == EXDEV || errno == EINVAL || errno == EOPNOTSUPP || errno == EBADF) {
                kernelCopy = false;  // file systems without it: plain reads and writes from where it stopped
                continue;
            }
            *err = errno;
            return false;
        }
        static thread_local std::vector<char> buffer(size_t(1) << 20);
        const ssize_t n = ::read(in, buffer.data(), buffer.size());
        if (n == 0)
            return true;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            *err = errno;
            return false;
        }
        ssize_t done = 0;
        while (done < n) {
            const ssize_t w = ::write(out, buffer.data() + done, size_t(n - done));
            if (w < 0) {
                if (errno == EINTR)
                    continue;
                *err = errno;
                return false;
            }
            done += w;
        }
    }
}

}  // namespace

bool copyFileSafely(const QString &source, const QString &destination, CopyError *error, bool sourceIsRegular) {
    const QByteArray src = QFile::encodeName(source);
    // Only regular files are read: opening a pipe or a device could block or disturb it.
    struct stat avant {};
    if (!sourceIsRegular && ::stat(src.constData(), &avant) != 0)
        return fail(error, errno);
    if (!sourceIsRegular && !S_ISREG(avant.st_mode)) {
        if (error)
            *error = {75, FileUtils::errorDescription(75)};
        return false;
    }
    const QByteArray dst = QFile::encodeName(destination);

    const int in = ::open(src.constData(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (in < 0)
        return fail(error, errno);
    struct stat st {};
    if (::fstat(in, &st) != 0) {
        const int e = errno;
        ::close(in);
        return fail(error, e);
    }
    if (!S_ISREG(st.st_mode)) {  // replaced by something else since the check
        ::close(in);
        if (error)
            *error = {75, FileUtils::errorDescription(75)};
        return false;
    }

    const qsizetype slash = dst.lastIndexOf('/');
    QByteArray tmpl = (slash >= 0 ? dst.left(slash + 1) : QByteArray()) + ".corvane-copie-XXXXXX";
    const int out = ::mkostemp(tmpl.data(), O_CLOEXEC);
    if (out < 0) {
        const int e = errno;
        ::close(in);
        return fail(error, e);
    }

    int e = 0;
    bool ok = copyData(in, out, &e);
    if (ok && ::fchmod(out, st.st_mode & 07777) != 0) {
        // Some file systems keep no permission bits: the copy stays usable.
    }
    if (ok) {
        const struct timespec times[2] = {st.st_atim, st.st_mtim};
        if (::futimens(out, times) != 0) {
            e = errno;
            ok = false;
        }
    }
    ::close(in);
    if (::close(out) != 0 && ok) {
        e = errno;
        ok = false;
    }
    if (ok && ::rename(tmpl.constData(), dst.constData()) != 0) {
        e = errno;
        ok = false;
    }
    if (!ok) {
        ::unlink(tmpl.constData());
        return fail(error, e);
    }
    return true;
}

bool syncFolder(const QString &folder, CopyError *error) {
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return fail(error, errno);
    const bool ok = ::syncfs(fd) == 0;
    const int e = errno;
    ::close(fd);
    return ok ? true : fail(error, e);
}

}  // namespace backup
