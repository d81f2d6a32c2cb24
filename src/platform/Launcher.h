#pragma once
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

// Starts programs by their Windows names through a table of Linux equivalents,
// and opens documents and folders with their associated program. Never through
// a shell; failures are silent, as callers ignore them.
class LaunchBackend {
public:
    virtual ~LaunchBackend() = default;
    // `pid` (when given) receives the started process's id, 0 when none is known.
    virtual bool startDetached(const QString &program, const QStringList &args, const QString &workDir,
                               qint64 *pid = nullptr) = 0;
    virtual bool openDocument(const QString &path) = 0;
};

namespace Launcher {

struct Candidate {
    QString program;    // looked up on PATH
    QStringList args;   // "%FILE%" stands for the program's settings file
};

// The Linux equivalents of a Windows program name, in order of preference
// ("notepad", "write", "cmd.exe", "charmap", "winver", "regedit", "control", "explorer").
std::vector<Candidate> candidatesFor(const QString &windowsName);

// Resolves the first candidate found on PATH and starts it detached. False when none is found.
bool startProgram(const QString &windowsName);
// Starts an executable given by full path with its arguments (no shell). False on failure.
bool startExecutable(const QString &path, const QStringList &args, const QString &workDir = QString(),
                     qint64 *pid = nullptr);
// Opens a document or folder with its associated program.
bool openDocument(const QString &path);

// The built-in "winver" box (system information), used when no program answers.
void setSystemInfoHandler(std::function<void()> handler);

void setBackend(LaunchBackend *backend);  // null: QProcess and QDesktopServices
LaunchBackend *backend();

}  // namespace Launcher

// Test back end: records what would start. Installs itself for its lifetime.
class RecordingLauncher : public LaunchBackend {
public:
    struct Started { QString program; QStringList args; QString workDir; };
    RecordingLauncher();
    ~RecordingLauncher() override;
    bool startDetached(const QString &program, const QStringList &args, const QString &workDir,
                       qint64 *pid = nullptr) override {
        started.push_back({program, args, workDir});
        if (pid)
            *pid = 0;
        return succeed;
    }
    bool openDocument(const QString &path) override {
        opened.push_back(path);
        return succeed;
    }
    std::vector<Started> started;
    QStringList opened;
    bool succeed = true;
private:
    LaunchBackend *previous_ = nullptr;
};
