#pragma once
#include <QString>

// One file copy of the backup, made so that the destination name only ever
// holds a complete file: the data go to a temporary file beside it, which then
// takes the name in one step. Pipes, sockets and devices are never opened.
namespace backup {

struct CopyError {
    int numero = 0;         // classic error number (53, 61, 70, 75...)
    QString description;    // its French description
};

// Copies `source` to `destination` (replacing it), keeping the source's
// modification time and permission bits. False with the error on failure; the
// destination is then as it was.
// `sourceIsRegular` tells that the caller has just found the source a regular
// file, which saves looking again (the open file is checked all the same).
bool copyFileSafely(const QString &source, const QString &destination, CopyError *error,
                    bool sourceIsRegular = false);

// The classic error number and description of a system error code.
CopyError errorFromErrno(int e);

// Modification time in whole seconds; false when the path cannot be read.
bool modificationSeconds(const QString &path, qint64 *seconds);

// Flushes the file system holding `folder` to disk. False with the error on failure.
bool syncFolder(const QString &folder, CopyError *error);

}  // namespace backup
