/*
 * Copies a file through a temporary one that takes the destination's name last, and maps system
 * errors to classic numbers. prepareCopy() does the work: it reads the source, checks that it held
 * still, tries again if not, then closes the temporary file with its mode and time.
 * copyFileSafely() publishes the result at once, while a batch can prepare many copies, call
 * syncFolder() and then publish each writer.
 */
#include "services/engine/BackupCopy.h"

#include "common/FileUtils.h"
#include "platform/FileSystem.h"

#include <QFile>

#include <cerrno>

namespace backup {

namespace {

std::function<void(const QByteArray &, int)> g_afterCopy;

// Always returns false, so a caller can store the error and leave in one statement; error may be
// null.
bool fail(CopyError *error, int e) {
    if (error)
        *error = errorFromErrno(e);
    return false;
}

}  // namespace

void setAfterCopyHookForTests(std::function<void(const QByteArray &, int)> hook) { g_afterCopy = std::move(hook); }

// Codes not listed, such as EINVAL, become 75. Only a full disk and a name too long carry their
// own text; the rest take the wording of FileUtils.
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
    case EFBIG:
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
    const FileSystem::Info i = FileSystem::status(QFile::encodeName(path));
    if (!i.ok())
        return false;
    *seconds = i.mtimeSec;
    return true;
}

bool copyFileSafely(const QString &source, const QString &destination, CopyError *error) {
    return copyFileSafely(QFile::encodeName(source), QFile::encodeName(destination), error);
}

bool copyFileSafely(const QByteArray &source, const QByteArray &destination, CopyError *error) {
    FileSystem::CheckedWriter out;
    if (!prepareCopy(source, destination, out, true, error))
        return false;
    if (int e = out.publish())
        return fail(error, e);
    return true;
}

bool prepareCopy(const QByteArray &source, const QByteArray &destination, FileSystem::CheckedWriter &out,
                 bool flushData, CopyError *error, qint64 *bytes) {
    for (int attempt = 1;; ++attempt) {
        // Opened anew on each attempt, so a source replaced under its name is read from the new
        // file.
        FileSystem::Reader in;
        if (int e = in.open(source))
            return fail(error, e);  // what is not a regular file gives error 75
        const FileSystem::Info before = in.info();
        if (!before.ok())
            return fail(error, before.error);
        if (int e = out.open(destination))
            return fail(error, e);
        if (int e = out.copyFrom(in)) {
            out.abandon();
            return fail(error, e);
        }
        if (g_afterCopy)
            g_afterCopy(source, attempt);
        // The copy holds the version it started from only when the file did not move
        // meanwhile, whether written in place or replaced under its name.
        const FileSystem::Info after = in.info();
        // The open reader keeps looking at the old file after a rename over the source; the status
        // by name shows the new one.
        const FileSystem::Info named = FileSystem::status(source);
        const bool still = after.ok() && named.ok() && before.sameVersion(after) && before.sameVersion(named);
        // Attempts 1 and 2 throw the copy away and start over; the third is kept, but dated back.
        if (!still && attempt < kCopyAttempts) {
            out.abandon();
            continue;
        }
        // Never the time of one version on the bytes of another: a copy that may mix
        // versions is dated older than both, so the next run compares it again.
        const qint64 sec = still ? before.mtimeSec : before.mtimeSec - 1;
        // A moving source dated 1000 s and 500 ns thus gives a copy dated 999 s and 0 ns.
        const qint64 nsec = still ? before.mtimeNsec : 0;
        if (int e = out.close(before.mode, sec, nsec, flushData))
            return fail(error, e);
        // The size seen before copying, given only on success.
        if (bytes)
            *bytes = before.size;
        return true;
    }
}

bool syncFolder(const QByteArray &folder, CopyError *error) {
    const int e = FileSystem::syncFileSystem(folder);
    return e == 0 ? true : fail(error, e);
}

}  // namespace backup
