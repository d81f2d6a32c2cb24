#include "platform/SingleInstance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString raison(int e) {
    switch (e) {
    case EACCES:
    case EPERM: return QStringLiteral("permission refusée");
    case ENOTDIR: return QStringLiteral("un élément du chemin n'est pas un dossier");
    case ENOENT: return QStringLiteral("chemin introuvable");
    case EROFS: return QStringLiteral("disque en lecture seule");
    case ENOSPC:
    case EDQUOT: return QStringLiteral("disque plein");
    default: return QString::fromLocal8Bit(std::strerror(e));
    }
}

// A folder that is there, is no link, belongs to this user and that no one else may write.
bool reserveALUtilisateur(const QString &folder, QString *error) {
    struct stat st {};
    if (::lstat(QFile::encodeName(folder).constData(), &st) != 0) {
        *error = QStringLiteral("dossier du verrou ") + folder + QStringLiteral(" : ") + raison(errno);
        return false;
    }
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() || (st.st_mode & 022) != 0) {
        *error = QStringLiteral("le dossier du verrou ") + folder
                 + QStringLiteral(" n'est pas un dossier réservé à l'utilisateur");
        return false;
    }
    return true;
}

}  // namespace

QString SingleInstance::lockFolder(QString *error) {
    // The session's runtime folder is private by definition; it is used only when it is so.
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && runtime.startsWith('/')) {
        const QString folder = QFile::decodeName(runtime);
        struct stat st {};
        if (::lstat(runtime.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid()
            && (st.st_mode & 077) == 0)
            return folder;
    }
    QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (cache.isEmpty())
        cache = QDir::homePath() + QStringLiteral("/.cache");
    const QString folder = cache + QStringLiteral("/corvane");
    // The parents are made as usual (a failure shows below); the lock's own folder only for this user.
    QDir().mkpath(cache);
    if (::mkdir(QFile::encodeName(folder).constData(), 0700) != 0 && errno != EEXIST) {
        *error = QStringLiteral("impossible de créer le dossier ") + folder + QStringLiteral(" : ") + raison(errno);
        return QString();
    }
    if (!reserveALUtilisateur(folder, error))
        return QString();
    return folder;
}

SingleInstance::SingleInstance(const QString &dataRoot) {
    // The same folder by any of its names: links and "." ".." resolved.
    QString root = QFileInfo(dataRoot).canonicalFilePath();
    if (root.isEmpty())
        root = QDir::cleanPath(QDir(dataRoot).absolutePath());
    const QByteArray h = QCryptographicHash::hash(QFile::encodeName(root), QCryptographicHash::Sha1).toHex().left(16);
    dataLock_ = root + u'/' + QString::fromLatin1(kDataLockName);
    const QString folder = lockFolder(&error_);
    if (!folder.isEmpty())
        path_ = folder + QStringLiteral("/corvane-") + QString::fromLatin1(h) + QStringLiteral(".lock");
}

SingleInstance::~SingleInstance() {
    if (dataLockFd_ >= 0)
        ::close(dataLockFd_);  // the lock goes with the descriptor
}

int SingleInstance::lockDataRoot() {
    QDir().mkpath(QFileInfo(dataLock_).absolutePath());  // a data root named but not made yet
    const QByteArray native = QFile::encodeName(dataLock_);
    int fd = ::open(native.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    // A lock file another user made: a lock is held through a read-only descriptor too.
    if (fd < 0 && (errno == EACCES || errno == EPERM || errno == EROFS))
        fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        error_ = QStringLiteral("impossible de créer le verrou ") + dataLock_ + QStringLiteral(" : ") + raison(errno);
        return -1;
    }
    // flock: the lock belongs to this open file, whatever path reached it, and
    // goes when the process ends, however it ends.
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        dataLockFd_ = fd;
        return 1;
    }
    const int e = errno;
    ::close(fd);
    if (e == EWOULDBLOCK)
        return 0;
    // A file system without locks: the other checks still tell.
    if (e == ENOLCK || e == EOPNOTSUPP || e == EINVAL)
        return 1;
    error_ = QStringLiteral("impossible de créer le verrou ") + dataLock_ + QStringLiteral(" : ") + raison(e);
    return -1;
}

bool SingleInstance::acquire() {
    if (path_.isEmpty())
        return false;  // error_ says why
    if (dataLockFd_ < 0) {
        const int data = lockDataRoot();
        if (data <= 0)
            return false;
    }
    lock_ = std::make_unique<QLockFile>(path_);
    lock_->setStaleLockTime(0);  // a lock left by a crashed instance is taken over (its process is gone)
    if (lock_->tryLock(0))
        return true;
    if (lock_->error() == QLockFile::LockFailedError)
        return false;
    // Not held by anyone: it could not be made.
    const int e = errno;
    error_ = QStringLiteral("impossible de créer le verrou ") + path_ + QStringLiteral(" : ")
             + (lock_->error() == QLockFile::PermissionError ? raison(EACCES) : raison(e ? e : EIO));
    return false;
}
