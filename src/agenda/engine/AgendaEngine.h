#pragma once
#include "agenda/engine/EvAgenda.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

// Record files: header-less files of 274-byte records numbered from 1 (the
// data file, its scratch copies, the archives). Pure operations on their bytes.
namespace RecordFile {

constexpr int lRecord = EvAgenda::kLength;

// Length / 274 rounded to the nearest whole number, an exact half to even:
// 137 bytes count 0 records, 138 bytes 1, 411 bytes 2.
qint64 recordCount(qint64 length);
// The counted records, whole: a counted but incomplete last record is completed
// with blanks (texts) and zeros (numbers), bytes beyond the count are left out.
QByteArray counted(const QByteArray &file);
// The counted records of `file` as values, in file order.
QList<EvAgenda> records(const QByteArray &file);
// The date value of record n (from 1) of a `counted` buffer, read in place.
double dateAt(const QByteArray &records, qint64 n);

}  // namespace RecordFile

// The in-memory record index: one item per record, in file order.
struct AgendaIndex {
    QStringList titres;  // cmbNameEvent: the title as stored, 40 characters
    QStringList dates;   // cmbDate: "jj/mm/aaaa", one blank, the trimmed title
    long numAlerte = 0;  // the next alert's record number, 0 = none
    EvAgenda evAlerte;   // a copy of that record
    long count() const { return long(titres.size()); }
};

// The record engine's rules, as pure functions over file contents.
namespace AgendaRecords {

enum Mode { Update = 0, Add = 1, Delete = 2 };

// The index and the next alert: the first record whose alert window is open or
// whose reminder code is active (1 to 7).
AgendaIndex buildIndex(const QByteArray &file);

// True when the record's date and start time are valid; the start time is
// normalised in `ev` ("9:05" -> "09:05:00"). A date that is not a whole day
// number between 01/01/1753 and 31/12/9999 is invalid, and so is the value 0
// of an empty record (30/12/1899 with no time, which never reads as a date).
bool RecordValide(EvAgenda &ev);

// The valid records, in order, with ";" -> "," and double quotes -> blank in
// comment and title; `dropped` receives how many were refused.
QByteArray verified(const QByteArray &file, qint64 *dropped = nullptr);

// The file after an update, add or delete (`a` from 1; an add ignores `a` and
// appends after the file's last record). `ev` goes before the first other
// record whose moment is strictly later. `result`: where `ev` now stands, or
// for a delete `a` (limited to the new count by the caller after its re-read).
struct Rewrite {
    bool ok = false;
    QByteArray bytes;
    long result = 0;
    QString error;
};
Rewrite rewritten(const QByteArray &file, long a, const EvAgenda &ev, int mode);

// The cleaning's split: records dated later than `cutoffOle` stay, the others go to the archive.
struct Split {
    QByteArray kept;
    QByteArray archived;
    qint64 archivedCount = 0;
};
Split splitForArchive(const QByteArray &file, double cutoffOle);

// The demo record of a new data file, dated today at the current time.
EvAgenda demoRecord();

}  // namespace AgendaRecords

// The agenda data file agenda\agenda.dat and its engine: reading and indexing,
// ordered rewrite, creation, verification at load and automatic archiving.
// No window: the editor window holds one and shows its messages.
class AgendaEngine {
public:
    enum class FileState { Missing, Empty, TooShort, Usable };

    static QString dataFile();  // <root>/agenda/agenda.dat
    FileState dataFileState() const;

    // Rebuilds the index from the data file. A missing or empty (0-byte) file is
    // first replaced by the demo file; a file of 1 to 9 bytes is left alone and
    // reported as `tooShort` with an empty index (the window asks the user).
    struct ReadOutcome {
        bool ok = true;
        bool tooShort = false;
        QString error;
        long numAlerte = 0;
    };
    ReadOutcome readFich();

    // Writes the demo record as the whole data file.
    bool CreatNewAgendaFile(QString *error = nullptr);

    // Update (mode 0), add (1) or delete (2), then re-read. After a successful add
    // `mode` is 0. An add appends after every record of the file, whatever `a`;
    // an update or delete of a record the file does not hold fails. On failure
    // agenda.dat is untouched, the index is not rebuilt and `numero` is 0.
    struct WriteOutcome {
        bool ok = false;
        long numero = 0;
        QString error;
        QString readError;  // the rewrite stood, but its re-read failed
    };
    WriteOutcome WriteFich(long a, const EvAgenda &ev, int &mode);

    struct Outcome {
        bool ok = true;
        QString error;
        bool ran = false;       // the cleaning ran (15 days passed), or the verification rewrote the file
        qint64 records = 0;     // records archived by the cleaning, dropped by the verification
    };
    // Keeps only the valid records, cleaned; a read or write failure keeps the old
    // file. A file too short to count one record is left for readFich.
    Outcome VerifAgenda();
    // Archives the records older than `moisArchivage` × 30 days, every 15 days at most.
    Outcome NettoyageAgenda(int moisArchivage);

    // Puts a whole new content in place of agenda.dat for the windows that rewrite
    // it entirely (multi-delete, import, restore): the scratch copy is written
    // first (none when `scratch` is empty), then the data file is replaced in one
    // step. On failure the old file stands and `error` says why. The index is not
    // rebuilt: the caller re-reads (readFich or LoadVar).
    bool replaceDataFile(const QString &scratch, const QByteArray &bytes, QString *error);

    const AgendaIndex &index() const { return index_; }

    // Called after every successful rewrite by WriteFich (the FTP upload is scheduled there).
    std::function<void()> onRewritten;
    // Called just before a new copy replaces a file; a non-empty text makes the
    // replacement fail with that error (tests use it to stand for a full disk).
    std::function<QString(const QString &target)> beforeReplace;

    // Bytes read and written by the engine since its creation.
    struct Traffic {
        qint64 read = 0;
        qint64 written = 0;
    } traffic;

private:
    bool readWhole(const QString &path, QByteArray *out, QString *error, bool missingIsEmpty);
    bool writeScratch(const QString &path, const QByteArray &bytes, QString *error);
    bool replaceWhole(const QString &target, const QByteArray &bytes, QString *error);

    AgendaIndex index_;
};
