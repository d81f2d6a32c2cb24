#pragma once
#include <QByteArray>
#include <QString>
#include <vector>

// The file system as the backup sees it: paths and names are the bytes the
// system stores (a name need not be UTF-8), errors are system error codes
// (0 = success). Every system call of the copy engine goes through here.
namespace FileSystem {

struct Info {
    int error = 0;            // 0 when the path could be read
    bool isFile = false;      // regular file
    bool isFolder = false;
    bool isLink = false;      // only from lstatus()
    qint64 size = 0;
    qint64 mtimeSec = 0;
    qint64 mtimeNsec = 0;
    quint32 mode = 0;         // permission bits and type
    quint64 device = 0;
    quint64 inode = 0;
    bool ok() const { return error == 0; }
    // Same file, same size, same time to the nanosecond.
    bool sameVersion(const Info &o) const {
        return device == o.device && inode == o.inode && size == o.size && mtimeSec == o.mtimeSec
               && mtimeNsec == o.mtimeNsec;
    }
};

Info status(const QByteArray &path);   // follows links
Info lstatus(const QByteArray &path);  // the entry itself

struct Entry {
    enum Kind { File, Folder, Special, Broken };  // Special: pipe, socket, device; Broken: link to nothing
    QByteArray name;
    Kind kind = File;
    bool link = false;      // the entry is a symbolic link (its kind is its target's)
    bool readOnly = false;  // not writable by its owner, or (folders) by this user
    Info info;              // of the target, links followed (not filled for Broken)
};

// Lists a folder in the file system's own order, without "." and "..", each
// entry classified and dated. Returns 0 or the error of the listing.
int list(const QByteArray &folder, std::vector<Entry> &entries);

// 0 when created; EEXIST when something already holds the name; else the error.
int makeFolder(const QByteArray &path);
int removeFile(const QByteArray &path);
// The path with links and "." ".." resolved; empty when it does not resolve.
QByteArray canonical(const QByteArray &path);
// Flushes the file system holding `path` to disk.
int syncFileSystem(const QByteArray &path);
// Whether two files hold the same bytes. Returns 0 or the error of a read.
int sameContent(const QByteArray &a, const QByteArray &b, bool *same);

// A file open for reading; only regular files are opened (a pipe or a device
// could block or be disturbed by a read).
class Reader {
public:
    Reader() = default;
    ~Reader();
    Reader(const Reader &) = delete;
    Reader &operator=(const Reader &) = delete;
    int open(const QByteArray &path);  // 0, or the error; EINVAL for what is not a regular file
    Info info() const;                 // what the open file is now
    void close();
    int fd() const { return fd_; }

private:
    int fd_ = -1;
};

// A whole file written through a temporary file beside its target, whose name
// starts with SafeFile::temporaryPrefix(name): every byte written is checked,
// the data reach the disk, and only then does the temporary file take the name
// in one step. Any failure abandons it and leaves the target as it was.
// Many files may share one flush: close() each without flushing, flush their
// file system once (syncFileSystem), then publish() each.
class CheckedWriter {
public:
    CheckedWriter() = default;
    ~CheckedWriter();  // abandons what was not published
    CheckedWriter(const CheckedWriter &) = delete;
    CheckedWriter &operator=(const CheckedWriter &) = delete;

    int open(const QByteArray &target);
    // Copies what remains of `from` to the end.
    int copyFrom(Reader &from);
    // Sets the permission bits (set-user and set-group bits never kept) and the
    // modification time, flushes the data when asked, and closes the file.
    int close(quint32 mode, qint64 mtimeSec, qint64 mtimeNsec, bool flushData);
    // Gives the closed file its name: over what holds it, or only when the name is free.
    int publish(bool replace = true);
    void abandon();
    const QByteArray &temporaryPath() const { return temp_; }
    const QByteArray &target() const { return target_; }

    // Whether a name in a folder is a temporary file this writer makes.
    static bool isTemporaryName(const QByteArray &name);

private:
    QByteArray target_;
    QByteArray temp_;
    int fd_ = -1;
};

}  // namespace FileSystem
