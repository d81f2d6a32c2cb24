#pragma once
#include <QString>

// "The program's folder": every data path of the program is relative to it.
// CORVANE_HOME when set; else the executable's folder when writable; else the
// user's data folder. Files shipped with the program live under share/ beside
// the executable and are looked up there when the data root lacks them.
namespace DataRoot {

QString root();                              // absolute, no trailing "/"
void setRoot(const QString &folder);         // tests: a fresh temporary folder
void reset();                                // back to the environment's choice

// "\agenda\agenda.dat", "agenda\agenda.dat" or "agenda/agenda.dat" -> <root>/agenda/agenda.dat
QString path(const QString &relative);
// A file shipped with the program: the data root's copy when it exists, else share/<relative>.
QString shipped(const QString &relative);
QString shareFolder();
// The running executable's own file (for its date) and its file name.
QString executablePath();

}  // namespace DataRoot
