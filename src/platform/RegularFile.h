#pragma once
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

// Opens `file` (by its file name) for reading when it names a regular file;
// otherwise false, the file left closed, and `found` (if given) says what is
// there. The open never waits on a pipe that took the file's place meanwhile.
// The file then reads through the descriptor that was checked: QFile no longer
// answers fileName() or exists() for it, so a reader asks those before.
bool openForReading(QFile &file, Kind *found = nullptr);

}  // namespace RegularFile
