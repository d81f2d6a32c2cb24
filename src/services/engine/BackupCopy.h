#pragma once
#include "platform/FileSystem.h"

#include <QByteArray>
#include <QString>
#include <functional>

// One file copy of the backup, made so that the destination name only ever
// holds a complete file: the data go to a checked temporary file beside it,
// which then takes the name in one step. Pipes, sockets and devices are never
// opened. Paths are the system's bytes: a name need not be UTF-8.
namespace backup {

struct CopyError {
    int numero = 0;         // classic error number (53, 61, 70, 75...)
    QString description;    // its French description
};

// Copies `source` to `destination` (replacing it), keeping the source's
// modification time and permission bits (never the set-user or set-group bit).
// A source that changes while it is copied is copied again, a few times; when
// it never holds still, the copy is dated a second before the version it
// started from, so the next run sees it out of date. False with the error on
// failure; the destination is then as it was.
bool copyFileSafely(const QByteArray &source, const QByteArray &destination, CopyError *error);
bool copyFileSafely(const QString &source, const QString &destination, CopyError *error);

// The same in two halves, so that many copies share one flush to disk: the
// data go to `out`'s temporary file beside `destination`, checked against a
// changing source as above, and the file is closed without its name; the
// caller flushes the file system, then publishes it. `bytes` gets its size.
bool prepareCopy(const QByteArray &source, const QByteArray &destination, FileSystem::CheckedWriter &out,
                 bool flushData, CopyError *error, qint64 *bytes = nullptr);

// How many times a changing source is read before its copy is left out of date.
constexpr int kCopyAttempts = 3;

// The classic error number and description of a system error code.
CopyError errorFromErrno(int e);

// Modification time in whole seconds; false when the path cannot be read.
bool modificationSeconds(const QString &path, qint64 *seconds);

// Flushes the file system holding `folder` to disk. False with the error on failure.
bool syncFolder(const QByteArray &folder, CopyError *error);

// Tests: runs after each attempt's data are written, before the source is
// checked again (to change the source under the copy).
void setAfterCopyHookForTests(std::function<void(const QByteArray &source, int attempt)> hook);

}  // namespace backup
