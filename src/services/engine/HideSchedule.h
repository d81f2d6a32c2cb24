#pragma once
#include <QByteArray>
#include <QString>
#include <array>
#include <vector>

// Zaza Veza's rules, without a window: the list file hide.dat, the dump out.txt,
// the window place file xy.txt, the time-window decision, and the watch that
// hides and shows the listed paths.
namespace timehide {

constexpr int kMaxEntries = 31;
constexpr int kMaxTimes = 18;  // nine windows of a start and an end
constexpr int kMaxWindows = kMaxTimes / 2;

struct Entry {
    QString path;
    std::array<QString, kMaxTimes> times;  // column 2k starts window k, column 2k+1 ends it
};

// ---- hide.dat: entries of two lines (the path, then the times separated by
// single blanks, each "hh:mm:ss"). Lines end with CR LF or LF; the file is Windows-1252, or
// UTF-8 when it reads as such (a list written with this desktop's editors).
struct HideList {
    enum class Fault { None, TooManyEntries, TooManyTimes, MissingTimes, EmptyPath, BadTime };
    std::vector<Entry> entries;  // the entries read completely before any fault
    Fault fault = Fault::None;
    int faultLine = 0;           // 1-based line of hide.dat where the fault lies
    QString faultText;           // BadTime: the time text that is not "hh:mm:ss"
};
HideList parseHideList(const QByteArray &bytes);
// The text saying what is wrong with a malformed list, line by line (empty when it is sound).
QString faultMessage(const HideList &list);

// ---- out.txt: each entry's path, CR, then its non-empty times each followed by a blank, CR.
QByteArray dumpBytes(const std::vector<Entry> &entries);

// ---- xy.txt: left CR top CR, in twips.
constexpr int kDefaultLeft = 4995, kDefaultTop = 195;
struct Place {
    QString leftText, topText;  // as read (the check compares against them)
    bool valid = false;         // both whole numbers
    int left = 0, top = 0;
};
Place parsePlace(const QByteArray &bytes);
QByteArray placeBytes(const QString &leftText, const QString &topText);

// ---- The decision.
// True when `now` ("hh:mm:ss") lies strictly between the start and the end of
// one of the entry's windows, compared as texts. An empty start runs from
// midnight; an empty end never matches.
bool isInside(const QString &now, const Entry &entry);

// The entry's line after the caption the check gave it: "fichier i : " and the
// path, cut to its first and last 35 characters around six dots beyond 80.
QString shortenedPath(const QString &path);
QString entryLine(int index, const QString &path);

// Window heights in twips: fixed at opening from the entry count, and as the
// entry lines leave it (each sets it 60 twips below; an empty list keeps it).
int openingHeight(int entryCount);
inline int finishedHeight(int entryCount) { return openingHeight(entryCount) - (entryCount > 0 ? 60 : 0); }

// ---- The watch: what each check did to one entry.
struct Change {
    enum class Kind { Hidden, Shown, HideFailed, ShowFailed };
    int index;
    Kind kind;
    QString error;  // why the flag could not change
};

class HideWatch {
public:
    // Remembers each entry's hidden state as it is now. False at the first path
    // that cannot be read, whose index goes to *failed; nothing is then watched.
    bool start(std::vector<Entry> entries, int *failed);

    // One check at the time of day `now` ("hh:mm:ss"): hides the entries entering
    // one of their windows and shows those leaving them, each once. A path whose
    // flag cannot change is tried again at every check and reported once.
    std::vector<Change> check(const QString &now);

    const std::vector<Entry> &entries() const { return entries_; }
    bool rememberedHidden(int index) const { return state_.at(index).hidden; }

private:
    struct State {
        bool hidden = false;
        bool failureReported = false;
    };
    std::vector<Entry> entries_;
    std::vector<State> state_;
};

}  // namespace timehide
