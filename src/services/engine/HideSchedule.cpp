/*
 * Reads a list of paths with their times of day, decides whether a given time lies in an entry's
 * windows, and sets or clears the hidden flag of the paths. parseHideList turns the file's bytes
 * into entries up to the first fault, and faultMessage puts that fault into words.
 * HideWatch::start takes the entries over with the state each path has at that moment; check then
 * compares the wanted state with the remembered one and calls HiddenFlag where they differ. The
 * entry and state lists run index for index, so they are replaced together.
 */
#include "services/engine/HideSchedule.h"

#include "platform/HiddenFlag.h"

#include <QStringDecoder>
#include <algorithm>
#include <map>
#include <QStringEncoder>

namespace timehide {

namespace {

// UTF-8 is tried first because its sequences have a strict form, while Windows-1252 takes nearly
// any bytes and would not show a wrong choice. One bad sequence sends the whole text to
// Windows-1252, or to Latin-1 when Qt has no such codec.
QString decodeList(const QByteArray &bytes) {
    QByteArray body = bytes;
    if (body.startsWith("\xEF\xBB\xBF"))
        body.remove(0, 3);
    // Stateless makes a sequence cut off at the end of the data count as an error instead of being
    // held for a next call.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString asUtf8 = utf8.decode(body);
    if (!utf8.hasError())
        return asUtf8;
    QStringDecoder ansi("windows-1252");
    return ansi.isValid() ? ansi.decode(body) : QString::fromLatin1(body);
}

// The next line from `pos`; false when no character is left. `ended` tells
// whether a line end (CR LF, LF or a lone CR) closed it.
bool nextLine(const QString &text, qsizetype &pos, QString *line, bool *ended) {
    if (pos >= text.size())
        return false;
    qsizetype end = pos;
    while (end < text.size() && text[end] != QLatin1Char('\r') && text[end] != QLatin1Char('\n'))
        ++end;
    *line = text.mid(pos, end - pos);
    *ended = end < text.size();
    // Steps onto the LF of a CR LF pair so that it closes one line, not two: in "a", CR, LF, "b"
    // the next line starts at 3.
    if (end < text.size() && text[end] == QLatin1Char('\r') && end + 1 < text.size() &&
        text[end + 1] == QLatin1Char('\n'))
        ++end;
    // After a last line without its end this is one past the size, which the >= test at the top
    // accepts.
    pos = end + 1;
    return true;
}

// Splits the times line at every blank: two blanks give an empty text between
// them, a final blank an empty last text. False beyond kMaxTimes texts.
bool splitTimes(const QString &line, std::array<QString, kMaxTimes> *times) {
    int column = 0;
    QString gathered;
    for (QChar c : line) {
        if (c == QLatin1Char(' ')) {
            if (column >= kMaxTimes)
                return false;
            (*times)[column++] = gathered;
            gathered.clear();
        } else {
            gathered += c;
        }
    }
    // Eighteen texts have seventeen blanks between them. An eighteenth blank, even a final one,
    // brings column to 18 and the line is refused here rather than written past the array.
    if (column >= kMaxTimes)
        return false;
    (*times)[column] = gathered;
    return true;
}

// "hh:mm:ss" on the 24-hour clock, two digits in each field.
bool isTimeText(const QString &t) {
    // The size test comes first so that the fixed indexes exist. The digit test below keeps out
    // signs and blanks that toInt would accept.
    if (t.size() != 8 || t[2] != QLatin1Char(':') || t[5] != QLatin1Char(':'))
        return false;
    for (int i : {0, 1, 3, 4, 6, 7})
        if (t[i] < QLatin1Char('0') || t[i] > QLatin1Char('9'))
            return false;
    return t.left(2).toInt() <= 23 && t.mid(3, 2).toInt() <= 59 && t.mid(6, 2).toInt() <= 59;
}

QByteArray ansi(const QString &text) {
    QStringEncoder enc("windows-1252");
    return enc.isValid() ? QByteArray(enc.encode(text)) : text.toLatin1();
}

}  // namespace

// Two lines are read per round and lineNo counts them as they are taken, so a fault carries its
// 1-based line. An entry is added after its last check, so a fault leaves the complete entries
// before it usable.
HideList parseHideList(const QByteArray &bytes) {
    HideList out;
    const QString text = decodeList(bytes);
    qsizetype pos = 0;
    int lineNo = 0;
    QString path, times;
    bool ended = false;
    while (nextLine(text, pos, &path, &ended)) {
        ++lineNo;
        if (path.isEmpty()) {
            // An empty path line closes the list; entries after it would be lost without a word.
            if (!text.mid(pos).trimmed().isEmpty()) {
                out.fault = HideList::Fault::EmptyPath;
                out.faultLine = lineNo;
            }
            break;
        }
        if (int(out.entries.size()) == kMaxEntries) {
            out.fault = HideList::Fault::TooManyEntries;
            out.faultLine = lineNo;
            break;
        }
        Entry e;
        e.path = path;
        // A last times line without its line end is whole all the same.
        if (!ended || !nextLine(text, pos, &times, &ended)) {
            out.fault = HideList::Fault::MissingTimes;
            out.faultLine = lineNo + 1;
            break;
        }
        ++lineNo;
        if (!splitTimes(times, &e.times)) {
            out.fault = HideList::Fault::TooManyTimes;
            out.faultLine = lineNo;
            break;
        }
        // A time in another form would never match: named rather than silently never hidden.
        const auto bad = std::find_if(e.times.begin(), e.times.end(),
                                      [](const QString &t) { return !t.isEmpty() && !isTimeText(t); });
        if (bad != e.times.end()) {
            out.fault = HideList::Fault::BadTime;
            out.faultLine = lineNo;
            out.faultText = *bad;
            break;
        }
        out.entries.push_back(std::move(e));
    }
    return out;
}

QString faultMessage(const HideList &list) {
    QString detail;
    switch (list.fault) {
    case HideList::Fault::None:
        return QString();
    case HideList::Fault::TooManyEntries:
        detail = QStringLiteral("plus de 31 fichiers/dossiers sont listés.");
        break;
    case HideList::Fault::TooManyTimes:
        detail = QStringLiteral("plus de 18 heures sur la ligne des heures.");
        break;
    case HideList::Fault::MissingTimes:
        detail = QStringLiteral("la ligne des heures manque.");
        break;
    case HideList::Fault::EmptyPath:
        detail = QStringLiteral("la ligne du chemin est vide.");
        break;
    case HideList::Fault::BadTime:
        detail = QStringLiteral("« ") + list.faultText + QStringLiteral(" » n'est pas une heure de la forme hh:mm:ss.");
        break;
    }
    // The parser keeps the entries read before the fault, so their number tells the user what is
    // still watched.
    const QString watched =
        list.entries.empty()
            ? QStringLiteral("Zaza Veza ne surveille aucun fichier/dossier.")
            : QStringLiteral("Zaza Veza surveille seulement les %1 premiers fichiers/dossiers.").arg(list.entries.size());
    return QStringLiteral("Revoyez votre fichier hide.dat\rLigne ") + QString::number(list.faultLine) +
           QStringLiteral(" : ") + detail + QStringLiteral("\r\r") + watched;
}

// Stops at the first empty path, as HideWatch::check does. Empty columns are left out, so the dump
// does not show which column a time stood in.
QByteArray dumpBytes(const std::vector<Entry> &entries) {
    QString out;
    for (const Entry &e : entries) {
        if (e.path.isEmpty())
            break;
        out += e.path + QLatin1Char('\r');
        for (const QString &t : e.times)
            if (!t.isEmpty())
                out += t + QLatin1Char(' ');
        out += QLatin1Char('\r');
    }
    return ansi(out);
}

Place parsePlace(const QByteArray &bytes) {
    Place p;
    const QString text = QString::fromLatin1(bytes);
    const qsizetype first = text.indexOf(QLatin1Char('\r'));
    if (first < 0)
        return p;
    const qsizetype second = text.indexOf(QLatin1Char('\r'), first + 1);
    p.leftText = text.left(first);
    p.topText = second < 0 ? text.mid(first + 1) : text.mid(first + 1, second - first - 1);
    if (second < 0)
        return p;
    // Writes the number on success and within a million either way. The left value may already be
    // set when the top one fails, so callers go by valid.
    auto number = [](const QString &t, int *v) {
        bool ok = false;
        const int n = t.trimmed().toInt(&ok);
        if (!ok || n < -1000000 || n > 1000000)
            return false;
        *v = n;
        return true;
    };
    p.valid = number(p.leftText, &p.left) && number(p.topText, &p.top);
    return p;
}

// The closing CR matters: parsePlace leaves valid false without a second one.
QByteArray placeBytes(const QString &leftText, const QString &topText) {
    return (leftText + QLatin1Char('\r') + topText + QLatin1Char('\r')).toLatin1();
}

// Text order equals time order because both sides have two digits in each field. From 08:00:00 to
// 09:00:00, 08:00:00 itself is outside and 08:00:01 inside. A start later than its end matches
// nothing.
bool isInside(const QString &now, const Entry &entry) {
    for (int k = 0; k < kMaxWindows; ++k) {
        const QString &start = entry.times[2 * k];
        const QString &end = entry.times[2 * k + 1];
        if (now > start && now < end)
            return true;
    }
    return false;
}

QString shortenedPath(const QString &path) {
    if (path.size() <= 80)
        return path;
    // A path of 81 characters comes out as 35 + 6 + 35 = 76.
    return path.left(35) + QStringLiteral("......") + path.right(35);
}

QString entryLine(int index, const QString &path) {
    return QStringLiteral("fichier ") + QString::number(index) + QStringLiteral(" : ") + shortenedPath(path);
}

// One entry gives 1300 and each further one adds 255, so three give 1810.
int openingHeight(int entryCount) { return (entryCount - 1) * 255 + 1300; }

bool HideWatch::start(std::vector<Entry> entries, int *failed) {
    entries_.clear();
    state_.clear();
    std::vector<State> states(entries.size());
    for (size_t i = 0; i < entries.size(); ++i) {
        const HiddenFlag::State s = HiddenFlag::state(entries[i].path);
        if (s == HiddenFlag::State::Missing) {
            if (failed)
                *failed = int(i);
            return false;
        }
        states[i].hidden = s == HiddenFlag::State::Hidden;
    }
    // Both lists are handed over after all paths have been read, so a failure part way leaves the
    // watch empty.
    entries_ = std::move(entries);
    state_ = std::move(states);
    return true;
}

std::vector<Change> HideWatch::check(const QString &now) {
    // A path listed twice is hidden while any of its entries is inside a window:
    // one entry leaving its window does not show what another still hides.
    std::map<QString, bool> wanted;
    for (const Entry &e : entries_) {
        if (e.path.isEmpty())
            break;
        // For a path listed in two entries with one of them inside a window, the wish is true for
        // both, whatever their order.
        wanted[e.path] = wanted[e.path] || isInside(now, e);
    }
    struct Outcome {
        bool ok;
        QString error;
    };
    std::map<QString, Outcome> done;  // each path changed once per check
    std::vector<Change> changes;
    for (size_t i = 0; i < entries_.size(); ++i) {
        const Entry &e = entries_[i];
        if (e.path.isEmpty())
            break;
        State &s = state_[i];
        const bool hide = wanted[e.path];
        // Compared with the remembered state, not the disk: a flag changed by something else in
        // the meantime is not noticed here.
        if (hide == s.hidden)
            continue;
        auto it = done.find(e.path);
        if (it == done.end()) {
            Outcome o{false, QString()};
            o.ok = HiddenFlag::setHidden(e.path, hide, &o.error);
            it = done.emplace(e.path, o).first;
        }
        // A second entry of the same path uses the first one's outcome but still gets its own
        // Change. On failure the remembered state stays as it was, which makes the next check try
        // again.
        if (it->second.ok) {
            s.hidden = hide;
            s.failureReported = false;
            changes.push_back({int(i), hide ? Change::Kind::Hidden : Change::Kind::Shown, QString()});
        } else if (!s.failureReported) {
            s.failureReported = true;
            changes.push_back({int(i), hide ? Change::Kind::HideFailed : Change::Kind::ShowFailed, it->second.error});
        }
    }
    return changes;
}

}  // namespace timehide
