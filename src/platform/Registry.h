#pragma once
#include <QString>

// The program's registry: string values by key path ("Agenda\Settings\BeepEnabled")
// under HKCU\Software\halvenir\corvane\, kept in an INI file. One machine-wide
// value lives in a second file of the same layer.
namespace Registry {

enum class Scope { User, Machine };

bool exists(const QString &keyPath, Scope scope = Scope::User);
// The stored text, or `fallback` when the value is missing.
QString read(const QString &keyPath, const QString &fallback = QString(), Scope scope = Scope::User);
// Writes and syncs at once: the program may end right after. False when the file cannot be written.
bool write(const QString &keyPath, const QString &value, Scope scope = Scope::User);
bool remove(const QString &keyPath, Scope scope = Scope::User);

// Tests keep both files in a folder of their own.
void setFolderForTests(const QString &folder);
void reset();
QString fileName(Scope scope);

}  // namespace Registry
