#pragma once
#include <QByteArray>
#include <QString>
#include <functional>

// The archive of old events, tmp-agenda\full_archives.dat, only grows: records
// are written at its end in place, never by a rewrite of the whole file, so a
// cleaning writes what it archives and not the archive's size (gigabytes after
// years); it reads the archive once, a piece at a time, to leave out what it
// already holds. A kill while writing leaves whole records and the start of one
// more; the next cleaning recognises them and neither loses nor repeats an event.
namespace ArchiveAppend {

struct Outcome {
    bool ok = true;
    QString error;
    qint64 appended = 0;      // records written now
    qint64 alreadyThere = 0;  // records to archive that the archive already held
    qint64 bytesWritten = 0;
    QString copy;  // the dated copy kept before stray bytes at the end were dropped or completed
};

struct Hooks {
    // After each piece reaches the file; a piece may end within a record.
    std::function<void()> afterPiece;
    // Before the dated copy takes its name; a non-empty text fails the copy with it.
    std::function<QString(const QString &target)> beforeCopy;
};

// Appends `records` (whole 274-byte records, in order) to the archive at `path`,
// made when missing, leaving out those the archive already holds: an event is
// never archived twice. Such events come back from a cleaning cut short before
// the agenda lost them, from an older agenda brought back (the mirror's
// download, a restore) or from the archive browser's import, so they may stand
// anywhere in the archive: every whole record of it is compared, 274 bytes for
// 274 bytes, in one pass that holds one piece of the archive at a time. Each
// copy the archive holds stands for one copy to archive: identical events are
// appended as many times as the archive lacks them, never beyond the copies to
// archive, so none is lost to a kill between two of them. Stray bytes at the end that begin
// the first record to write are a write cut short: it is completed. Other stray
// bytes are dropped or completed with blanks as the record count reads them,
// after a dated copy of the whole archive beside it. On failure the archive
// keeps its length and `error` says why.
Outcome append(const QString &path, const QByteArray &records, const Hooks &hooks = {});

// The archive is read this many records at a time.
inline constexpr qint64 kScanRecords = 4096;

// The dated copies this keeps end with this name.
inline constexpr char kCopySuffix[] = "avant-reecriture-full_archives.dat";

}  // namespace ArchiveAppend
