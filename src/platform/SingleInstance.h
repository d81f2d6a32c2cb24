#pragma once
#include <QString>
#include <memory>

class QLockFile;

// One running instance per data root: the first holds a lock, a second start sees it.
class SingleInstance {
public:
    explicit SingleInstance(const QString &dataRoot);
    ~SingleInstance();
    // True when this process got the lock (no other instance runs on this data root).
    bool acquire();
    QString lockPath() const { return path_; }
private:
    QString path_;
    std::unique_ptr<QLockFile> lock_;
};
