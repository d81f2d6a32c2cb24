#include "platform/Registry.h"

#include "platform/RegularFile.h"

#include <QDir>
#include <QSettings>
#include <QStandardPaths>
#include <memory>

namespace {
QString g_folder;  // empty: the user's configuration folder

QString keyOf(const QString &keyPath) {
    QString k = keyPath;
    k.replace('\\', '/');
    while (k.startsWith('/'))
        k.remove(0, 1);
    return k;
}

// None when something else than a file holds the INI file's name: QSettings
// would wait on a pipe for ever, or read a device until memory runs out. The
// values then read as missing and every write fails.
std::unique_ptr<QSettings> open(Registry::Scope scope) {
    const QString file = Registry::fileName(scope);
    if (RegularFile::standsInTheWay(RegularFile::kindOf(file)))
        return nullptr;
    return std::make_unique<QSettings>(file, QSettings::IniFormat);
}
}  // namespace

namespace Registry {

QString fileName(Scope scope) {
    QString folder = g_folder;
    if (folder.isEmpty()) {
        folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/halvenir";
    }
    QDir().mkpath(folder);
    return folder + (scope == Scope::User ? "/corvane.ini" : "/corvane-machine.ini");
}

bool exists(const QString &keyPath, Scope scope) {
    auto s = open(scope);
    return s && s->contains(keyOf(keyPath));
}

QString read(const QString &keyPath, const QString &fallback, Scope scope) {
    auto s = open(scope);
    const QString key = keyOf(keyPath);
    if (!s || !s->contains(key))
        return fallback;
    return s->value(key).toString();
}

bool write(const QString &keyPath, const QString &value, Scope scope) {
    auto s = open(scope);
    if (!s)
        return false;
    s->setValue(keyOf(keyPath), value);
    s->sync();
    return s->status() == QSettings::NoError;
}

bool remove(const QString &keyPath, Scope scope) {
    auto s = open(scope);
    if (!s)
        return false;
    s->remove(keyOf(keyPath));
    s->sync();
    return s->status() == QSettings::NoError;
}

void setFolderForTests(const QString &folder) { g_folder = folder; }
void reset() { g_folder.clear(); }

}  // namespace Registry
