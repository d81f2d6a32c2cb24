/*
 * Wraps stat, access and readdir for Qt paths, encoding names on the way in and decoding them on
 * the way out. Failures come back as errno values.
 */
#include "platform/PosixFiles.h"

#include <QFile>

#include <cerrno>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

namespace PosixFiles {

Status status(const QString &path) {
    const QByteArray native = QFile::encodeName(path);
    Status s;
    struct stat st {};
    if (::stat(native.constData(), &st) != 0) {
        // Saved before lstat, which may overwrite errno. A dangling link therefore has both exists
        // set and a nonzero error.
        s.error = errno;
        struct stat lst {};
        if (::lstat(native.constData(), &lst) == 0) {
            s.exists = true;
            s.danglingLink = true;
        }
        return s;
    }
    s.exists = true;
    s.isDir = S_ISDIR(st.st_mode);
    s.isRegular = S_ISREG(st.st_mode);
    // The owner's bit keeps the answer meaningful when running as root.
    s.writable = ::access(native.constData(), W_OK) == 0 && (st.st_mode & S_IWUSR);
    return s;
}

bool listFolder(const QString &folder, int *error, const std::function<bool(const QString &name)> &each) {
    *error = 0;
    DIR *d = ::opendir(QFile::encodeName(folder).constData());
    if (!d) {
        const int e = errno;
        if (e == ENOENT || e == ENOTDIR)
            return true;
        *error = e;
        return false;
    }
    for (;;) {
        // readdir returns null both at the end and on failure; only errno tells them apart, and
        // the callback may have changed it.
        errno = 0;
        const dirent *ent = ::readdir(d);
        if (!ent) {
            // Read before closedir, which can change errno.
            const int e = errno;
            ::closedir(d);
            *error = e;
            return e == 0;
        }
        const QString name = QFile::decodeName(ent->d_name);
        if (name == QLatin1String(".") || name == QLatin1String(".."))
            continue;
        if (!each(name)) {
            ::closedir(d);
            return false;
        }
    }
}

}  // namespace PosixFiles
