#pragma once
#include "platform/RegularFile.h"

#include <QList>
#include <QString>
#include <QStringList>

// File and folder utilities of the backup. Paths may use "\" or "/"; a relative
// path is taken from the program's folder. Listing failures go to the day's error
// journal instead of a box (the backup runs unattended). The attribute bits are
// mapped in FileUtils.cpp: hidden = name starting with ".", read-only = not
// writable, system = pipes, sockets, devices and dangling links.
namespace find_file {
bool DirExists(const QString &chemin);
}

namespace sub_dir_to_array_and_more_file_manip {
// Windows-style attribute bits as this program sees them on Linux.
enum Attr { ReadOnly = 1, Hidden = 2, System = 4, Directory = 16 };

bool FileExists(const QString &chemin);
// Appends the final separator to `dossier` ("\", or "/" for a path written with "/" only);
// fills `noms` with the names without path, in enumeration order, and returns the count.
// Nothing found: `noms` is left as it was. A folder that is not there gives 0 without a journal line.
qint64 FilesToArray(QString &dossier, bool avecCaches, bool avecSysteme, QStringList &noms);
bool IsAttrSet(const QString &chemin, int bits);
qint64 SubDirsToArray(QString &dossier, QStringList &noms, bool avecLectureSeule, bool avecCaches);
QString BrowseForFolder(const QString &titre);
}  // namespace sub_dir_to_array_and_more_file_manip

namespace ErrorJournal {
// <data root>/journal_erreurs_mm-dd-yyyy.txt for today's date.
QString path();
// Appends "hh:mm:ss " + text + CR LF (Windows-1252). False when the journal cannot be written;
// a journal refused for what stands at its name is noted in JournalRefusals.
bool append(const QString &text);
// The library's own line: time, " Error: ", number, ". ", description, tag, path.
bool appendError(int number, const QString &description, const QString &tag, const QString &path);
}  // namespace ErrorJournal

// The journals are written unattended, a group of lines at a time: when
// something other than a file stands at a journal's name (a pipe, a device, a
// socket, a folder), its lines are lost. Each such journal is noted here once,
// so that the backup says so once when its task ends, not once per line.
namespace JournalRefusals {
struct Refusal {
    QString path;
    RegularFile::Kind kind = RegularFile::Kind::Missing;
};
void note(const QString &path, RegularFile::Kind kind);
// The journals noted since the last take, in the order first noted; forgets them.
QList<Refusal> take();
}  // namespace JournalRefusals

// Helpers the procedures above share, open to the backup too.
namespace FileUtils {
// A path as the program writes it ("\" or "/", absolute or relative to the
// program's folder) as a local absolute path with "/".
QString localPath(const QString &chemin);
// The Windows-style attribute bits of a local path (sub_dir_to_array_and_more_file_manip::Attr),
// or -1 when the path cannot be read (then *numero is the classic error number).
int attributes(const QString &local, int *numero = nullptr);
// True for a regular file that may be opened; otherwise false with the error number and description.
bool openableFile(const QString &local, int *numero, QString *description);
// The French description of a classic error number ("Fichier introuvable" for 53...).
QString errorDescription(int numero);
// Adds `text` at the end of the file (Windows-1252), making its folder first.
// False when the file cannot be opened or written whole; then `found` (if
// given) says what stands at the name when it is not a file.
bool appendText(const QString &chemin, const QString &text, RegularFile::Kind *found = nullptr);
}  // namespace FileUtils
