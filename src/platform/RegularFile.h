#pragma once
#include <QByteArray>
#include <QIODevice>
#include <QString>

class QFile;

// The one check every reader of a data file makes before it reads: is this a
// regular file? A named pipe put where a file should be would hold the open
// until some writer comes, a device such as /dev/zero would be read without
// end, a socket cannot be read at all: none of them is ever opened blocking nor
// read. Links are followed: a link to a regular file is a regular file.
namespace RegularFile {

enum class Kind { Missing, Regular, Folder, Pipe, Socket, Device, Other };

// What `path` names, links followed; a link to nothing counts as missing.
Kind kindOf(const QString &path);

// Something other than a regular file stands there (a missing name does not count):
// nothing is read from it, written to it, nor put in its place.
inline bool standsInTheWay(Kind kind) { return kind != Kind::Missing && kind != Kind::Regular; }

// What stands there instead of a file, in words for the user ("c'est un tube
// nommé"...); empty for a regular or a missing file.
QString whatItIs(Kind kind);

// "Lecture impossible du fichier <path> : c'est un tube nommé, pas un fichier":
// what a box says of a file refused for what stands in its place.
QString cannotRead(const QString &path, Kind kind);

// Opens `file` (by its file name) when it names a regular file: ReadOnly,
// WriteOnly | Append or ReadWrite, the last two creating a missing file as QFile
// does. Otherwise false, the file left closed, and `found` (if given) says what
// is there. The open never waits on a pipe that took the file's place meanwhile.
// The file then works through the descriptor that was checked: QFile no longer
// answers fileName() or exists() for it, so a caller asks those before.
bool open(QFile &file, QIODevice::OpenMode mode, Kind *found = nullptr);
inline bool openForReading(QFile &file, Kind *found = nullptr) { return open(file, QIODevice::ReadOnly, found); }
inline bool openForAppending(QFile &file, Kind *found = nullptr) {
    return open(file, QIODevice::WriteOnly | QIODevice::Append, found);
}

// The same open on the system's own terms, for callers that work on the
// descriptor: `flags` as for open(2) (O_RDONLY, O_RDWR, O_CREAT...). The
// descriptor (blocking again), or -1 with errno set (EINVAL when something
// other than a file stands there); `found` says what is there.
int openDescriptor(const QByteArray &nativePath, int flags, Kind *found = nullptr);

}  // namespace RegularFile
