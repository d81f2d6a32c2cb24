#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>

// The program's one way to rewrite a whole file. The new content goes to a
// temporary file beside the target; every byte is checked as it is written
// (no buffer that could hide a full disk), the data reach the disk, and only
// then is the temporary file renamed over the target in one step. Any failure
// abandons the temporary file and leaves the target exactly as it was.
//
// Usage for content built in memory: SafeFile::writeWhole(path, bytes, &error).
// For content streamed in pieces (a copy of a large file):
//     SafeFile f(path);
//     if (!f.open() || !f.write(piece) || ... || !f.commit()) -> f.errorString()
class SafeFile {
public:
    explicit SafeFile(const QString &path);
    ~SafeFile();  // abandons an uncommitted temporary file
    SafeFile(const SafeFile &) = delete;
    SafeFile &operator=(const SafeFile &) = delete;

    bool open();
    bool write(const char *data, qint64 size);
    bool write(const QByteArray &data) { return write(data.constData(), data.size()); }
    // Flushes to disk, renames over the target, flushes the folder. False leaves the target untouched.
    bool commit();
    void abandon();

    QString errorString() const { return m_error; }
    // Why open() failed in words for a box after the file's name, when the
    // system's error does not say it (a link leading nowhere); empty otherwise.
    QString reason() const { return m_reason; }
    // Where `path` leads, link after link; itself when it is no link; empty
    // when the links go round.
    static QString followLinks(const QString &path);
    // The temporary file's path while open (empty otherwise).
    QString temporaryPath() const { return m_tempPath; }
    // Names of temporary files this class makes start with this, beside their target.
    static QString temporaryPrefix(const QString &targetFileName);
    // Whether `fileName` is one of the names this class gives its temporary files.
    static bool isTemporaryName(const QString &fileName);
    // Removes from `folder` (not its subfolders) the temporary files that writes
    // cut short by a kill left behind, and those that writes through its links
    // left beside the files they lead to, as the marks left beside those links
    // name them (the marks go too); nothing else. Returns their paths. Only
    // where no write of this program can be running.
    static QStringList sweepTemporaries(const QString &folder);

    // Writes `data` as the whole new content of `path`. On failure the old file is
    // untouched and `error` (if given) says why.
    static bool writeWhole(const QString &path, const QByteArray &data, QString *error = nullptr);

    // Tests: the next write of any SafeFile fails after `bytes` bytes (-1: never).
    static void failAfterBytesForTests(qint64 bytes);

private:
    bool fail(const QString &what, int err);
    void dropMark();
    // The temporary file a mark of a write through a link names; empty when
    // `mark` is not such a mark.
    static QString markedTemporary(const QString &mark);

    QString m_path;      // target, links resolved
    QString m_link;      // the name given, when it is a link
    QString m_reason;
    QString m_tempPath;
    QString m_mark;      // beside the link, while a write through it is under way
    int m_fd = -1;
    qint64 m_written = 0;
    QString m_error;
};
