#pragma once
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringDecoder>
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include <utime.h>

// Folder trees on disk for the backup's tests: written file by file, read back whole.
namespace file_fixtures {

// Writes `bytes` as `path`, making its folders; a non-zero `mtime` (seconds since
// 1970) then dates the file, as the copy compares dates.
inline void put(const QString &path, const QByteArray &bytes, qint64 mtime = 0) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    f.write(bytes);
    f.close();
    if (mtime) {
        struct utimbuf t {time_t(mtime), time_t(mtime)};
        ::utime(QFile::encodeName(path).constData(), &t);
    }
}

// The file's bytes, or "<absent>" when it cannot be read.
inline QByteArray get(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<absent>");
}

// Every file below `root`, relative, with its bytes.
inline std::map<QString, QByteArray> tree(const QString &root) {
    std::map<QString, QByteArray> out;
    QDir base(root);
    std::function<void(const QString &)> walk = [&](const QString &dir) {
        for (const QFileInfo &fi : QDir(dir).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
            if (fi.isDir())
                walk(fi.filePath());
            else
                out[base.relativeFilePath(fi.filePath())] = get(fi.filePath());
        }
    };
    walk(root);
    return out;
}

// Journals and reports are Windows-1252.
inline QString decode(const QByteArray &b) { return QStringDecoder("windows-1252").decode(b); }

}  // namespace file_fixtures
