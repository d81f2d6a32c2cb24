/*
 * Resolves the program's file paths against one root folder, chosen at the first request and kept
 * in g_root until setRoot or reset changes it. path() places a relative name below that root;
 * shipped() falls back to the share folder when the root has no such file.
 */
#include "platform/DataRoot.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {
QString g_root;

QString chooseRoot() {
    const QByteArray env = qgetenv("CORVANE_HOME");
    if (!env.isEmpty()) {
        QDir d(QString::fromLocal8Bit(env));
        d.mkpath(".");
        return d.absolutePath();
    }
    // The executable's folder is known only once the application object exists. A first root()
    // call before that skips this choice, and the result stays cached.
    if (QCoreApplication::instance()) {
        const QString exeDir = QCoreApplication::applicationDirPath();
        QFileInfo fi(exeDir);
        if (fi.isDir() && fi.isWritable())
            return QDir(exeDir).absolutePath();
    }
    QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (data.isEmpty())
        data = QDir::homePath() + "/.local/share/corvane";
    QDir().mkpath(data);
    return QDir(data).absolutePath();
}
}  // namespace

namespace DataRoot {

QString root() {
    if (g_root.isEmpty())
        g_root = chooseRoot();
    return g_root;
}

void setRoot(const QString &folder) {
    QDir().mkpath(folder);
    g_root = QDir(folder).absolutePath();
}

void reset() { g_root.clear(); }

QString path(const QString &relative) {
    QString rel = relative;
    rel.replace('\\', '/');
    // Leading slashes go so that the join adds exactly one: "\agenda\a.dat" becomes
    // "agenda/a.dat".
    while (rel.startsWith('/'))
        rel.remove(0, 1);
    if (rel.isEmpty())
        return root();
    return root() + "/" + rel;
}

QString shareFolder() {
    const QString exeDir = QCoreApplication::instance() ? QCoreApplication::applicationDirPath()
                                                        : QDir::currentPath();
    return exeDir + "/share";
}

QString shipped(const QString &relative) {
    // Existence is tested at each call, so a copy placed in the root later takes over at once.
    const QString own = path(relative);
    if (QFileInfo::exists(own))
        return own;
    QString rel = relative;
    rel.replace('\\', '/');
    while (rel.startsWith('/'))
        rel.remove(0, 1);
    return shareFolder() + "/" + rel;
}

QString executablePath() {
    return QCoreApplication::instance() ? QCoreApplication::applicationFilePath() : QString();
}

}  // namespace DataRoot
