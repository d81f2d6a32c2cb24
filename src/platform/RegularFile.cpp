#include "platform/RegularFile.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace RegularFile {

namespace {

Kind kindOfMode(mode_t mode) {
    if (S_ISREG(mode))
        return Kind::Regular;
    if (S_ISDIR(mode))
        return Kind::Folder;
    if (S_ISFIFO(mode))
        return Kind::Pipe;
    if (S_ISSOCK(mode))
        return Kind::Socket;
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return Kind::Device;
    return Kind::Other;
}

}  // namespace

Kind kindOf(const QString &path) {
    struct stat st {};
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &st) != 0)
        return Kind::Missing;
    return kindOfMode(st.st_mode);
}

QString whatItIs(Kind kind) {
    switch (kind) {
    case Kind::Missing:
    case Kind::Regular: return QString();
    case Kind::Folder: return QStringLiteral("c'est un dossier, pas un fichier");
    case Kind::Pipe: return QStringLiteral("c'est un tube nommé, pas un fichier");
    case Kind::Socket: return QStringLiteral("c'est une socket, pas un fichier");
    case Kind::Device: return QStringLiteral("c'est un périphérique, pas un fichier");
    case Kind::Other: break;
    }
    return QStringLiteral("ce n'est pas un fichier ordinaire");
}

QString cannotRead(const QString &path, Kind kind) {
    return QStringLiteral("Lecture impossible du fichier %1 : %2").arg(QDir::toNativeSeparators(path), whatItIs(kind));
}

int openDescriptor(const QByteArray &nativePath, int flags, Kind *found) {
    Kind kind = Kind::Missing;
    auto refuse = [&](int error) {
        if (found)
            *found = kind;
        errno = error;
        return -1;
    };
    // What is there is learnt before any open: opening a device may already act on it.
    struct stat st {};
    if (::stat(nativePath.constData(), &st) == 0) {
        kind = kindOfMode(st.st_mode);
        if (kind != Kind::Regular)
            return refuse(EINVAL);
    }
    const int fd = ::open(nativePath.constData(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0) {
        // A pipe without reader refuses a writer that will not wait: say what is there now.
        const int error = errno;
        kind = ::stat(nativePath.constData(), &st) == 0 ? kindOfMode(st.st_mode) : Kind::Missing;
        return refuse(error);
    }
    // The name may have changed hands since the look: the open file is what counts.
    if (::fstat(fd, &st) != 0 || (kind = kindOfMode(st.st_mode)) != Kind::Regular) {
        const int error = kind == Kind::Regular ? errno : EINVAL;
        ::close(fd);
        return refuse(error);
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if (found)
        *found = kind;
    return fd;
}

bool open(QFile &file, QIODevice::OpenMode mode, Kind *found) {
    int flags = O_RDONLY;
    if (mode & QIODevice::WriteOnly)
        flags = ((mode & QIODevice::ReadOnly) ? O_RDWR : O_WRONLY) | O_CREAT;
    if (mode & QIODevice::Append)
        flags |= O_APPEND;
    Kind kind = Kind::Missing;
    const int fd = openDescriptor(QFile::encodeName(file.fileName()), flags, &kind);
    if (found)
        *found = kind;
    if (fd < 0) {
        // Nothing that may be opened there: QFile's own open fails the same way
        // and says why in its words, as the callers have always reported it.
        if (standsInTheWay(kind) || !file.open(mode))
            return false;
        if ((kind = kindOf(file.fileName())) != Kind::Regular) {
            file.close();
            if (found)
                *found = kind;
            return false;
        }
        return true;
    }
    if (!file.open(fd, mode, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    return true;
}

}  // namespace RegularFile
