#pragma once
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

// A record as the search tests it: its four texts lower-cased once, when the index
// is read, and the result line it gives when it matches.
struct SearchEntry {
    QString titre, commentaire, dateTexte, heureDebut;  // lower-cased
    QString ligne;  // the date text, a blank and the trimmed title
    static SearchEntry of(const SearchRecord &r);
};

// One result line: the date text, a blank and the trimmed title, with its record number (from 1).
struct SearchResult {
    QString texte;
    int numero = 0;
};

// The editor's incremental free-text search over the record index.
//
// The editor holds one instance (its TimerSearch runs inside) and wires it so:
//   - every reading of the data file (readFich) calls setRecords() with the records
//     in file order (SearchRecord::fromEvAgenda); this invalidates any search under
//     way or finished, so no listed result ever names a renumbered record;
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

    // The record index in file order (position = record number - 1). Replacing it
    // invalidates the current search: its results are dropped at once and, when a
    // search text was given, the search runs again from record 1 over the new index.
    void setRecords(QList<SearchRecord> records);
    // The same from the records themselves.
    void setEvents(const QList<EvAgenda> &events);
    // The same when only rows [first, first + removed) of the index gave way to `inserted`.
    void replaceEvents(int first, int removed, const QList<EvAgenda> &inserted);
    // The index as the search keeps it: each record's texts lower-cased.
    const QList<SearchEntry> &records() const { return entries_; }

    // Invalidation alone, for callers that change the index in place.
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
    void TestRecherche(const SearchEntry &ev);
    void finish();

    QTimer timer_;
    std::function<bool()> clicEnab_;
    QList<SearchEntry> entries_;  // the records lower-cased, made once per index
    QList<SearchResult> results_;
    int sliceLimit_ = 0;
    QString requested_;  // the search box text last given to start()
    bool hasRequest_ = false;
    QString derniereRecherche_;
    int posRecherche_ = 0;
    State state_ = State::Idle;
    int ticks_ = 0;
};
