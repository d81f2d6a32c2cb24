#pragma once
#include <QString>
#include <memory>

class QLockFile;

// One running instance per data root: the first holds a lock, a second start
// sees it. The data root is known by its canonical path, so the same folder
// reached through a link is the same root. The lock lives in a folder that only
// this user can write (the session's runtime folder, else a private folder in
// the user's cache), never under a name others could make first.
class SingleInstance {
public:
    explicit SingleInstance(const QString &dataRoot);
    ~SingleInstance();
    // True when this process got the lock (no other instance runs on this data root).
    // False when another instance holds it, or when the lock could not be made:
    // errorString() then says why.
    bool acquire();
    QString lockPath() const { return path_; }
    // Empty when the lock was taken or another instance holds it; otherwise why
    // the lock could not be made (French, for the user).
    QString errorString() const { return error_; }

    // The folder where the locks live, made when missing and checked to be the
    // user's alone. Empty with the reason in `error` when there is none.
    static QString lockFolder(QString *error);

private:
    QString path_;
    QString error_;
    std::unique_ptr<QLockFile> lock_;
};
