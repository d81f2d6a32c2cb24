#pragma once
#include "agenda/engine/EvAgenda.h"

#include <QByteArray>
#include <QObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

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

// The in-memory record index: one row per record, in file order. It holds the
// records' bytes (the engine's copy of the file, not a second one) and makes a
// row's texts when they are asked for.
struct AgendaIndex {
    QByteArray records;  // whole records
    long numAlerte = 0;  // the next alert's record number, 0 = none
    EvAgenda evAlerte;   // a copy of that record
    long count() const { return long(records.size() / EvAgenda::kLength); }
    // Row i (from 0). cmbNameEvent: the title as stored, 40 characters.
    QString titre(long i) const;
    // cmbDate: "jj/mm/aaaa", one blank, the trimmed title.
    QString date(long i) const;
    // The rows (from 0, below `limit`) whose date text's first 10 characters are
    // `debut`, in order: the records of one day.
    QList<long> rowsStartingWith(const QString &debut, long limit) const;
    // Every row's text.
    QStringList titres() const;
    QStringList dates() const;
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

// True when the file counts at least one record and one of them is valid. A
// file that counts records but holds no valid one (shifted by a byte, another
// kind of file) is not an agenda: the load keeps it whole and asks the user.
bool anyValid(const QByteArray &file);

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

// What finds a record again after the file changed: its date, start time and
// title as stored. The other fields may have changed meanwhile.
struct RecordKey {
    double dateEv = 0;
    QString heureDebut;
    QString titre;
    static RecordKey of(const EvAgenda &ev) { return {ev.dateEv, ev.heureDebut, ev.titre}; }
    bool operator==(const RecordKey &o) const {
        return dateEv == o.dateEv && heureDebut == o.heureDebut && titre == o.titre;
    }
};

// A record as a window last saw it: its key and the number it had then.
struct RecordRef {
    RecordKey key;
    long hint = 0;
};

// The one rule that finds records again in `file`: a record stays at its hint
// when the record there still carries its key; otherwise it is the only other
// record carrying the key. Gone, or several look alike: 0 (acting on a guess
// could change another event). Each record answers one reference at most, hints
// first. The numbers come back in the order of `refs`.
QList<long> locate(const QByteArray &file, const QList<RecordRef> &refs);

// `file` with record n (from 1) replaced by `ev` where it stands (no re-sorting);
// a counted but incomplete last record is completed first. Empty when the file
// holds no record n.
QByteArray replacedInPlace(const QByteArray &file, long n, const EvAgenda &ev);

}  // namespace AgendaRecords

// The agenda data file agenda\agenda.dat and its engine, the file's one owner:
// reading (the whole file, one record, a run of records), finding a record again,
// the ordered rewrite, the alert's write in place, the delete of a set of records,
// the merge of an import, the verification at load and the automatic archiving.
// No window: windows ask it and show its results.
//
// Every change of the file is announced by `changed` once the new file stands
// (never after a failed write). The program shares one engine, `shared()`; the
// planner refills its grid from the signal, and the FTP mirror's upload countdown
// listens to it too:
//     connect(&AgendaEngine::shared(), &AgendaEngine::changed, this,
//             [](AgendaEngine::Change c) { if (AgendaEngine::sendsToMirror(c)) ...; });
class AgendaEngine : public QObject {
    Q_OBJECT
public:
    explicit AgendaEngine(QObject *parent = nullptr);
    ~AgendaEngine() override;

    // The engine of the program's windows, created on first use.
    static AgendaEngine &shared();
    // Tests: the next shared() starts a new engine (hooks, index and counters cleared).
    static void releaseShared();

    // NotAFile: a folder, a pipe, a device or a socket stands under the name.
    enum class FileState { Missing, Empty, TooShort, Usable, NotAFile };

    // What changed the file.
    enum class Change {
        Record,    // WriteFich: an event added, updated or deleted from the editor or an alert's end
        InPlace,   // writeInPlace: the alert's open flag and saved time
        Deleted,   // deleteRecords: the planner's delete of several events
        Imported,  // mergeImport
        Replaced,  // replaceDataFile: a whole new content (a restore, a download)
        Created,   // the demo file of a new agenda
        Verified,  // VerifAgenda dropped or cleaned records at load
        Cleaned,   // NettoyageAgenda moved records to the archive
    };
    Q_ENUM(Change)
    // The changes the FTP mirror owes the server: the user's, and the cleaning's
    // (the server's copy must lose the archived events too); not the load's own
    // verification or demo file, nor a content that came from outside.
    static bool sendsToMirror(Change c) {
        return c == Change::Record || c == Change::InPlace || c == Change::Deleted || c == Change::Imported ||
               c == Change::Cleaned;
    }

    static QString dataFile();  // <root>/agenda/agenda.dat: the one place that names it
    FileState dataFileState() const;

    // ---- Reading, without touching the index.

    // The whole file as it stands. A missing file reads as empty (`exists` false).
    // On failure `openFailed` tells a file that would not open from a read cut short.
    struct Contents {
        bool ok = true;
        bool exists = false;
        bool openFailed = false;
        QByteArray bytes;
    };
    Contents contents() const;
    // The records the agenda counts, in file order (an incomplete last one completed).
    QList<EvAgenda> records() const;
    // Records counted in the file as it stands.
    long recordCount() const;
    // Record n (from 1); false with "Numéro d'enregistrement incorrect" when the
    // file holds no such whole record, or the system's text when it does not open.
    bool readRecord(long n, EvAgenda *ev, QString *error = nullptr) const;

    // The data file's bytes as they stand (empty when missing). The engine keeps
    // the last bytes it read or wrote and serves them again while the file on disk
    // is the same one (same inode, size, modification and change times).
    QByteArray fileBytes() const;

    // A run of reads over the file as it stood when the reader was made (the
    // planner's fill, its details), from the engine's copy in memory.
    class Reader {
    public:
        explicit Reader(const QString &path);
        explicit Reader(const QByteArray &bytes);
        ~Reader();
        bool isOpen() const;
        // Record n (from 1); false beyond the file's whole records.
        bool record(long n, EvAgenda *ev);
        // Whole records readable.
        long count() const;
        // The date value of record n (1..count()), read in place.
        double dateAt(long n) const;
        // The first record (from 1) dated on or after `ole`, in a file sorted by
        // date: a binary search. count() + 1 when there is none.
        long firstOnOrAfter(double ole) const;
    private:
        struct Impl;
        std::unique_ptr<Impl> d;
    };
    std::unique_ptr<Reader> reader() const;

    // Where a record stands now (see AgendaRecords::locate), 0 when it cannot be told.
    long locate(const AgendaRecords::RecordKey &key, long hint) const;

    // ---- The index.

    // Rebuilds the index from the data file. A missing or empty (0-byte) file is
    // first replaced by the demo file; a file that is not an agenda (1 to 9 bytes,
    // or records of which none is valid) is left alone and reported as `tooShort`
    // with an empty index (the window asks the user).
    struct ReadOutcome {
        bool ok = true;
        bool tooShort = false;
        QString error;
        long numAlerte = 0;
    };
    ReadOutcome readFich();
    const AgendaIndex &index() const { return index_; }
    // What the last rebuild changed: rows [first, first + removed) of the former
    // index became rows [first, first + inserted) of the new one, the rows after
    // them kept their texts in order. `whole`: every row may have changed.
    struct IndexChange {
        bool whole = true;
        long first = 0, removed = 0, inserted = 0;
        quint64 from = 0;  // the index generation it starts from
        quint64 to = 0;    // the generation it gives
    };
    const IndexChange &lastIndexChange() const { return indexChange_; }
    // The row changes that lead from index generation `generation` to the current
    // one, in order; empty when they are not known (every row may have changed).
    QList<IndexChange> indexChangesSince(quint64 generation) const;
    // Grows each time the index is rebuilt; a re-read of an unchanged file keeps
    // the index and its number, so the windows' lists need no refill.
    quint64 indexGeneration() const { return indexGeneration_; }

    // ---- Changes. Each emits `changed` once, after the new file stands.

    // Writes the demo record as the whole data file. A data file that holds bytes
    // is first kept as a dated safety copy (see keepSafetyCopy); when that copy
    // cannot be made the data file is left as it is and the result is false.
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

    // Record n replaced where it stands, the file kept otherwise byte for byte
    // (the alert's start and the clearing of a stale open flag). The record's 274
    // bytes are written at their offset in one write and synced: after a kill at
    // any moment the file holds the old record or the new one. The index follows
    // the record where it stands (lastIndexChange() names its row).
    bool writeInPlace(long n, const EvAgenda &ev, QString *error = nullptr);

    // The records `refs` name, found again by the one rule, taken out in one
    // rewrite through the scratch copy agenda\agenda.tmp (removed afterwards).
    // Nothing is deleted when one of them cannot be found (`gone` is its index in
    // `refs`) or when no record would remain (`wouldEmpty`). `numbers`: where each
    // stood. The index is not rebuilt.
    struct DeleteOutcome {
        bool ok = false;
        int gone = -1;
        bool wouldEmpty = false;
        QList<long> numbers;
        QString error;
    };
    DeleteOutcome deleteRecords(const QList<AgendaRecords::RecordRef> &refs);

    // The import's merge: the file as it stands (empty when missing) is first
    // copied whole to `safetyCopy` (its folder created), then replaced by
    // `merge(current)`. A failure leaves agenda.dat as it was. The index is not rebuilt.
    struct MergeOutcome {
        bool ok = false;
        QString error;
    };
    MergeOutcome mergeImport(const QString &safetyCopy, const std::function<QByteArray(const QByteArray &)> &merge);

    // Puts a whole new content in place of agenda.dat (a restore, a download): the
    // scratch copy is written first (none when `scratch` is empty), then the data
    // file is replaced in one step. On failure the old file stands and `error`
    // says why. The index is not rebuilt: the caller re-reads (readFich or LoadVar).
    bool replaceDataFile(const QString &scratch, const QByteArray &bytes, QString *error);

    struct Outcome {
        bool ok = true;
        QString error;
        bool ran = false;       // the cleaning ran (15 days passed), or the verification rewrote the file
        qint64 records = 0;     // records archived by the cleaning, dropped by the verification
        bool notAnAgenda = false;  // left untouched: it counts records but none is valid
        QString safetyCopy;     // the dated copy kept before records or bytes were dropped
        QString archiveCopy;    // the cleaning's dated copy of full_archives.dat, kept before its stray end bytes went
    };
    // Keeps only the valid records, cleaned; a read or write failure keeps the old
    // file. Before records (or the bytes of an incomplete last record) are
    // dropped, the old file is kept as a dated safety copy; when that copy fails
    // the file is left as it is. A file too short to count one record, or one
    // that is not an agenda, is left for readFich.
    Outcome VerifAgenda();
    // Archives the records older than `moisArchivage` × 30 days, every 15 days at
    // most. A file that is not an agenda (no record counted, or none valid) is
    // left alone, and the cleaning waits until the file is one. The records go to
    // the archive first (no copy it already holds, see ArchiveAppend), then the data
    // file loses them, and only then lastClean.txt says the cleaning was made: a
    // cleaning cut short by a kill or a failure is made again at the next start.
    Outcome NettoyageAgenda(int moisArchivage);
    // The dated copy of agenda.dat a cleaning made (a second name of the old
    // file, or its bytes written whole where there can be none) waits under a
    // hidden name until the new agenda.dat stands. A cleaning killed before the
    // copy took its name leaves it hidden: at the start (nothing else writing)
    // it gets its name when agenda.dat was replaced, and goes otherwise, the
    // next cleaning making it again. Returns the copies named.
    static QStringList nameWaitingCopies();
    // Tests: the cleaning behaves as on a file system without hard links.
    static void refuseSecondNamesForTests(bool refuse);

    // The cleaning's steps; `atCleaningStep` is called after each (tests stop the
    // process there, as a kill would; benchmarks time the cleaning from its start).
    enum class CleaningStep {
        Started,         // the cleaning is due and begins, nothing written yet
        ArchivePiece,    // a piece of the archived records written, more to come
        ArchiveWritten,  // full_archives.dat holds the records
        CopyWaiting,     // the dated copy of the data file stands under its waiting name
        CopyWritten,     // the dated copy has its name (the new data file stands)
        AgendaWritten,   // agenda.dat no longer holds them
        DateWritten,     // lastClean.txt says today
    };
    std::function<void(CleaningStep)> atCleaningStep;

    // Keeps `old` (the data file before a rewrite that drops something) in
    // agenda\sauvegardes under a dated name ending in `suffix`, never over
    // another copy. Returns the copy's file name, empty with `error` on failure.
    QString keepSafetyCopy(const QByteArray &old, const QString &suffix, QString *error);

    // Called just before a new copy replaces a file; a non-empty text makes the
    // replacement fail with that error (tests use it to stand for a full disk).
    std::function<QString(const QString &target)> beforeReplace;

    // Bytes read and written by the engine since its creation.
    struct Traffic {
        qint64 read = 0;
        qint64 written = 0;
    } traffic;

Q_SIGNALS:
    // agenda.dat has changed; the new file stands.
    void changed(AgendaEngine::Change what);

private:
    bool readWhole(const QString &path, QByteArray *out, QString *error, bool missingIsEmpty);
    bool writeScratch(const QString &path, const QByteArray &bytes, QString *error);
    bool replaceWhole(const QString &target, const QByteArray &bytes, QString *error);
    // The scratch file written with `bytes`, then put in the data file's place in
    // one step: the new content is written once. A scratch that cannot be moved
    // there (another file system, a linked data file) is copied in place.
    bool scratchTakesPlace(const QString &scratch, const QByteArray &bytes, QString *error);

    // Identity of the data file on disk, to tell whether the copy in memory still holds.
    struct Stamp {
        bool exists = false;
        quint64 inode = 0;
        qint64 size = 0, mtimeNs = 0, ctimeNs = 0;
        bool operator==(const Stamp &) const = default;
    };
    static Stamp stampOf(const QString &path);
    void rebuildIndex(const QByteArray &bytes);
    // `record` (274 bytes) written as record n at its offset and synced; the copy
    // in memory and the index follow it where it stands.
    bool writeRecordAt(long n, const QByteArray &record, QString *error);
    // WriteFich's update of a record that keeps its place: written there. `source`
    // (the caller's view of the copy in memory) is let go first, so the copy
    // changes in place.
    bool writeOwnPlace(long a, const QByteArray &record, QByteArray &source, QString *error);
    void indexRecordChanged(long n);
    // WriteFich on a sorted file whose index is the copy in memory: record `a`
    // (from 1; count + 1 for an add) moves to `place` (or is taken out) within
    // that copy, which is then written whole; on failure the copy moves back.
    bool rewriteInMemory(long a, const QByteArray &record, int mode, long place, QByteArray &source,
                         QString *error);
    // The copy in memory when it still matches the file (`fresh`), else nothing.
    bool cachedBytes(QByteArray *out) const;
    // `ownWrite`: the engine has just written these bytes, so they are trusted
    // until the file's identity changes; bytes read are checked once more when
    // the file changed within a clock tick of the reading.
    void remember(const QByteArray &bytes, bool ownWrite) const;
    // The file's identity taken again after the engine's own change of it.
    void restamp() const;
    // Whether `bytes` (the copy in memory, mostly) is sorted by moment; kept per content.
    bool sortedNow(const QByteArray &bytes) const;

    AgendaIndex index_;
    mutable QByteArray cache_;
    mutable Stamp cacheStamp_;
    mutable qint64 cacheTakenNs_ = 0;  // when the stamp was taken, to tell a racy one
    mutable bool cacheValid_ = false;
    mutable bool cacheTrusted_ = false;
    mutable quint64 cacheVersion_ = 0;  // grows with each new content of cache_
    mutable quint64 sortedVersion_ = ~quint64(0);
    mutable bool sorted_ = false;
    // The index was built from these bytes: a re-read of the same file keeps it.
    QByteArray indexedFrom_;
    bool indexValid_ = false;
    quint64 indexGeneration_ = 0;
    IndexChange indexChange_;
    QList<IndexChange> indexLog_;  // the last row changes, oldest first
    void noteIndexChange();
};
