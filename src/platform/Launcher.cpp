/*
 * Turns a Windows program name into a detached Linux process. The lower-cased name selects an
 * ordered list of candidates, the first one found on PATH has its argument placeholders filled in,
 * and the current backend starts it. Executables given by path and documents skip the table and go
 * straight to that backend. The backend pointer and the system information handler are shared by
 * the whole process and kept without locking.
 */
#include "platform/Launcher.h"

#include "platform/Registry.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace {

class SystemLauncher : public LaunchBackend {
public:
    bool startDetached(const QString &program, const QStringList &args, const QString &workDir,
                       qint64 *pid) override {
        return QProcess::startDetached(program, args, workDir, pid);
    }
    bool openDocument(const QString &path) override {
        return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
    }
};

SystemLauncher g_system;
// Not owned: whoever installs a backend must keep it alive until it is replaced. Null selects
// g_system.
LaunchBackend *g_backend = nullptr;
std::function<void()> g_sysInfo;

const QStringList kTextEditors = {"gnome-text-editor", "gedit", "mousepad", "kate", "kwrite", "xed",
                                  "pluma", "featherpad", "leafpad", "geany"};

std::vector<Launcher::Candidate> listOf(const QStringList &programs, const QStringList &args = {}) {
    std::vector<Launcher::Candidate> out;
    for (const QString &p : programs)
        out.push_back({p, args});
    return out;
}

}  // namespace

RecordingLauncher::RecordingLauncher() {
    // Keeps the raw pointer, not backend(), so a null default is restored as null. Nested
    // recorders must be destroyed in reverse order of creation.
    previous_ = g_backend;
    Launcher::setBackend(this);
}
RecordingLauncher::~RecordingLauncher() { Launcher::setBackend(previous_); }

namespace Launcher {

void setBackend(LaunchBackend *b) { g_backend = b; }
LaunchBackend *backend() { return g_backend ? g_backend : &g_system; }
void setSystemInfoHandler(std::function<void()> handler) { g_sysInfo = std::move(handler); }

std::vector<Candidate> candidatesFor(const QString &windowsName) {
    const QString n = windowsName.toLower();
    if (n == "notepad")
        return listOf(kTextEditors);
    if (n == "write") {
        // The word processor; /usr/bin/write (messages to terminals) is never meant.
        std::vector<Candidate> out = {{"lowriter", {}}, {"libreoffice", {"--writer"}}, {"abiword", {}},
                                      {"calligrawords", {}}};
        return out;
    }
    if (n == "cmd.exe" || n == "cmd")
        return listOf({"x-terminal-emulator", "gnome-terminal", "konsole", "xfce4-terminal", "mate-terminal",
                       "lxterminal", "qterminal", "xterm"});
    if (n == "charmap")
        return listOf({"gucharmap", "gnome-characters", "kcharselect"});
    if (n == "winver")
        return listOf({"hardinfo"});
    if (n == "regedit")
        return listOf(kTextEditors, {"%FILE%"});
    if (n == "control")
        return listOf({"gnome-control-center", "systemsettings", "xfce4-settings-manager", "mate-control-center",
                       "lxqt-config", "cinnamon-settings"});
    if (n == "explorer")
        return listOf({"nautilus", "dolphin", "thunar", "nemo", "caja", "pcmanfm", "pcmanfm-qt"}, {"%HOME%"});
    // An unknown name gives an empty list, so startProgram finds nothing to start and returns
    // false.
    return {};
}

bool startProgram(const QString &windowsName) {
    for (const Candidate &c : candidatesFor(windowsName)) {
        const QString exe = QStandardPaths::findExecutable(c.program);
        if (exe.isEmpty())
            continue;
        // The path is compared after links are resolved, so a candidate that is merely a link to
        // the terminal tool is skipped too.
        if (QFileInfo(exe).canonicalFilePath() == "/usr/bin/write")
            continue;
        QStringList args;
        // Only an argument equal to the whole placeholder is replaced; "regedit" thus becomes an
        // editor opened on the user-scope registry file.
        for (const QString &a : c.args) {
            if (a == "%FILE%")
                args << Registry::fileName(Registry::Scope::User);
            else if (a == "%HOME%")
                args << QDir::homePath();
            else
                args << a;
        }
        // The first program found settles the result: if it fails to start, later candidates are
        // not tried.
        return backend()->startDetached(exe, args, QDir::homePath());
    }
    // Reached only when no candidate was found, so an installed hardinfo takes precedence over the
    // built-in box.
    if (windowsName.toLower() == "winver" && g_sysInfo) {
        g_sysInfo();
        return true;
    }
    return false;
}

bool startExecutable(const QString &path, const QStringList &args, const QString &workDir, qint64 *pid) {
    return backend()->startDetached(path, args, workDir, pid);
}

bool openDocument(const QString &path) { return backend()->openDocument(path); }

}  // namespace Launcher
