#pragma once
#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>

struct EvAgenda;

// What the search looks at in one record, in the order it tests them.
struct SearchRecord {
    QString titre;        // the title as stored: 40 characters, trailing blanks kept
    QString commentaire;  // the comment as stored: 200 characters
    QString dateTexte;    // "jj/mm/aaaa"
    QString heureDebut;   // the 8-character start time as stored

    static SearchRecord fromEvAgenda(const EvAgenda &ev);
};

// One result line: the date text, a blank and the trimmed title, with its record number (from 1).
struct SearchResult {
    QString texte;
    int numero = 0;
};

// The editor's incremental free-text search over the record index.
//
// The editor holds one instance (its TimerSearch runs inside) and wires it so:
//   - setSource() gives it the records as the editor's index holds them (the bytes
//     of the data file, read at each tick, never copied); every reading of the data
//     file that changed the index (readFich) calls invalidate(), so no listed result
//     ever names a renumbered record;
//   - the Change handler of cmbDate, while clicEnab is True, sets labNumbEvent to
//     typingCaption(text) and calls start(text);
//   - setClicksEnabled() gives the search read access to frmAgenda.clicEnab;
//   - restarted(s): clear ListResult; with clicEnab False note the caret of
//     frmHebdo.cmbSearch, clear it, set its text to s, put the caret back; clicEnab True;
//   - resultsAdded(first, count): add results [first, first + count) to ListResult
//     (item data numero - 1) and to frmHebdo.cmbSearch (item data numero); the lists
//     hold the numbers and draw each line from its record when shown (resultText);
//   - finished(...): labListArchive.caption := labelCaption, frmHebdo.frameSearch caption
//     := frameCaption; when count is 0 add noResultItem() to both lists;
//   - invalidated(): with clicEnab False, empty ListResult and the items of
//     frmHebdo.cmbSearch (its text stays); the re-run then fills them again.
//
// Each tick of the 10 ms timer tests records for at most kTickBudgetMs, so the
// window stays alive on large agendas, and hands that tick's results over at once
// (foundBatch, then resultsAdded) after their found signals. The results are kept
// as record numbers: a search listing every event holds no line of text, and the
// texts of found and foundBatch are only made when something listens. A tick
// that finds clicEnab False stops where it stands; the next start() with the
// same lower-cased text continues from there.
class EventSearch : public QObject {
    Q_OBJECT
public:
    static constexpr int kSliceSize = 50;  // a slice limit that tests may set to step the search
    static constexpr int kIntervalMs = 10;
    static constexpr int kTickBudgetMs = 20;

    enum class State { Idle, Running, Finished };

    explicit EventSearch(QObject *parent = nullptr);

    // Reads frmAgenda.clicEnab (True when unset).
    void setClicksEnabled(std::function<bool()> clicEnab);
    // At most this many records per tick besides the time budget (0: the budget alone).
    void setSliceLimit(int records) { sliceLimit_ = records; }

    // Where the records come from: whole 274-byte records in file order (position
    // = record number - 1), asked for at each tick.
    void setSource(std::function<QByteArray()> records);
    // Records of its own instead (a list of search records or of events); like
    // invalidate(), it drops the current results.
    void setRecords(const QList<SearchRecord> &records);
    void setEvents(const QList<EvAgenda> &events);
    // Records the search looks at now.
    int recordCount() const;

    // The records changed: the current search is invalidated, its results dropped
    // at once and, when a search text was given, the search runs again from record
    // 1 over the new records.
    void invalidate();

    // The text of the search box changed (cmbDate Change while clicEnab is True).
    void start(const QString &texte);

    // One slice (the TimerSearch handler; public so tests can step it).
    void tick();

    State state() const { return state_; }
    bool isRunning() const { return timer_.isActive(); }
    int position() const { return posRecherche_; }            // last record number tested
    QString searchedText() const { return derniereRecherche_; }  // lower-cased
    QString requestedText() const { return requested_; }         // as the user typed it
    // The results with their lines (made when first asked for, then kept while the results stand).
    const QList<SearchResult> &results() const;
    // The record numbers of the results, in order.
    const QList<int> &resultNumbers() const { return numeros_; }
    // The line of record `numero` (from 1) as the results show it, from the records
    // searched now; empty when there is no such record.
    QString resultText(int numero) const;
    // The same over given records: the date as short date text, a blank and the trimmed title.
    static QString resultLine(const QByteArray &records, int numero);
    int ticksDone() const { return ticks_; }  // slices that tested records, since construction
    // Result lines made so far, by any search (each line a list shows or compares is made again).
    static qint64 linesMade();

    // labNumbEvent while the user types in cmbDate: "Recherche de " + 13 first characters + "...".
    static QString typingCaption(const QString &texte);
    // Texts of the end of a search.
    static QString labelCaption(const QString &s, int n);  // labListArchive
    static QString frameCaption(const QString &s, int n);  // frmHebdo.frameSearch
    static QString noResultItem();                         // "Aucun événement trouvé."
    // Whether record `r` matches the lower-cased text `s`.
    static bool matches(const SearchRecord &r, const QString &s);

Q_SIGNALS:
    void restarted(const QString &s);
    void found(const QString &texte, int numero);
    // The results of one tick, in order, once that tick's found signals went out.
    void foundBatch(const QList<SearchResult> &results);
    // Results [first, first + count) of resultNumbers() were added (once per tick, after foundBatch).
    void resultsAdded(int first, int count);
    void finished(const QString &labelCaption, const QString &frameCaption, int count);
    // Results were dropped by an invalidation (clear both result lists).
    void invalidated();

private:
    // Whether the record at `r` (274 bytes) holds the search text; its result line is made on a match.
    void TestRecherche(const char *r);
    void finish();
    QByteArray currentRecords() const;

    QTimer timer_;
    std::function<bool()> clicEnab_;
    std::function<QByteArray()> source_;
    QByteArray own_;  // records of its own (setRecords, setEvents)
    // The search text in the code page's bytes, lower-cased; `needleOk_` false when
    // it holds a character no record can hold (nothing then matches).
    QByteArray needle_;
    bool needleOk_ = true;
    // The date text of the last day tested, lower-cased.
    quint64 dateBits_ = ~quint64(0);
    QByteArray dateLower_;
    QList<int> numeros_;
    mutable QList<SearchResult> lines_;  // results() as made so far, in step with numeros_
    void dropResults();
    int sliceLimit_ = 0;
    QString requested_;  // the search box text last given to start()
    bool hasRequest_ = false;
    QString derniereRecherche_;
    int posRecherche_ = 0;
    State state_ = State::Idle;
    int ticks_ = 0;
};
