#pragma once
#include <QString>
#include <functional>

// The Linux file system calls the file utilities need, in one small layer: what
// an entry is (following links, and telling a dangling link apart), whether the
// user may write it, and a folder's names in the file system's own order.
// Errors are the system's error numbers (errno); callers turn them into their own.
namespace PosixFiles {

struct Status {
    bool exists = false;        // the path or the link itself is there
    bool danglingLink = false;  // a link whose target is missing
    bool isDir = false;         // a folder, or a link to one
    bool isRegular = false;     // a regular file, or a link to one
    bool writable = false;      // the user may write it and its owner's write bit is set
    int error = 0;              // errno of the failed look-up when !exists
};
Status status(const QString &path);

// Calls `each` with every name of the folder but "." and "..", until it returns
// false (then listFolder returns false with `error` 0). A folder that is not there
// lists nothing and succeeds; another failure returns false with its errno.
bool listFolder(const QString &folder, int *error, const std::function<bool(const QString &name)> &each);

}  // namespace PosixFiles
