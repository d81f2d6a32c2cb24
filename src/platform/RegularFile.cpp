#include "platform/RegularFile.h"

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

bool openForReading(QFile &file, Kind *found) {
    Kind kind = Kind::Missing;
    auto refuse = [&] {
        if (found)
            *found = kind;
        return false;
    };
    const QByteArray native = QFile::encodeName(file.fileName());
    // What is there is learnt before any open: opening a device may already act on it.
    struct stat st {};
    if (::stat(native.constData(), &st) == 0) {
        kind = kindOfMode(st.st_mode);
        if (kind != Kind::Regular)
            return refuse();
    }
    const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        // Nothing that may be read there: QFile's own open fails the same way
        // and says why in its words, as the readers have always reported it.
        if (!file.open(QIODevice::ReadOnly))
            return refuse();
        if ((kind = kindOf(file.fileName())) != Kind::Regular) {
            file.close();
            return refuse();
        }
        if (found)
            *found = kind;
        return true;
    }
    // The name may have changed hands since the look: the open file is what counts.
    if (::fstat(fd, &st) != 0 || (kind = kindOfMode(st.st_mode)) != Kind::Regular) {
        ::close(fd);
        return refuse();
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return refuse();
    }
    if (found)
        *found = kind;
    return true;
}

}  // namespace RegularFile
