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
//   - found(texte, numero): add texte to ListResult with item data numero - 1, and to
//     frmHebdo.cmbSearch with item data numero;
//   - finished(...): labListArchive.caption := labelCaption, frmHebdo.frameSearch caption
//     := frameCaption; when count is 0 add noResultItem() to both lists;
//   - invalidated(): with clicEnab False, empty ListResult and the items of
//     frmHebdo.cmbSearch (its text stays); the re-run then fills them again.
//
// Each tick of the 10 ms timer tests records for at most kTickBudgetMs, so the
// window stays alive on large agendas, and hands that tick's results over at once
// (foundBatch) after their found signals. A tick that finds clicEnab False stops
// where it stands; the next start() with the same lower-cased text continues from there.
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
    const QList<SearchResult> &results() const { return results_; }
    int ticksDone() const { return ticks_; }  // slices that tested records, since construction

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
    // The date text of the last day tested, as shown and lower-cased.
    quint64 dateBits_ = ~quint64(0);
    QString dateTexte_;
    QByteArray dateLower_;
    QList<SearchResult> results_;
    int sliceLimit_ = 0;
    QString requested_;  // the search box text last given to start()
    bool hasRequest_ = false;
    QString derniereRecherche_;
    int posRecherche_ = 0;
    State state_ = State::Idle;
    int ticks_ = 0;
};
