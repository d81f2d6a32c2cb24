#pragma once
#include <QString>
#include <memory>

class QLockFile;

// One running instance per data root: the first holds a lock, a second start
// sees it. The lock that tells lives with the data: a lock held on a file of the
// data root itself (kDataLockName), so every road to the folder meets it (a link,
// a bind mount, another session, user or HOME). Beside it, a lock in a folder
// that only this user can write (the session's runtime folder, else a private
// folder in the user's cache), named after the root's canonical path, which
// also names the instance's quit channel.
class SingleInstance {
public:
    explicit SingleInstance(const QString &dataRoot);
    ~SingleInstance();
    // True when this process got the lock (no other instance runs on this data root).
    // False when another instance holds it, or when the lock could not be made:
    // errorString() then says why.
    bool acquire();
    QString lockPath() const { return path_; }
    // The lock file in the data root; the running instance holds a lock on it.
    static constexpr char kDataLockName[] = ".corvane.lock";
    QString dataLockPath() const { return dataLock_; }
    // Empty when the lock was taken or another instance holds it; otherwise why
    // the lock could not be made (French, for the user).
    QString errorString() const { return error_; }

    // The folder where the locks live, made when missing and checked to be the
    // user's alone. Empty with the reason in `error` when there is none.
    static QString lockFolder(QString *error);

private:
    // The lock on the data root's lock file: held while the descriptor is open.
    // 1: taken; 0: another instance holds it; -1: could not be made (error_ says why).
    int lockDataRoot();

    QString path_;
    QString dataLock_;
    int dataLockFd_ = -1;
    QString error_;
    std::unique_ptr<QLockFile> lock_;
};
