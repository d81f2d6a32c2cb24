/*
 * Converts the agenda's settings between registry texts and an AgendaSettings value, and keeps the
 * one value that other code reads as current. Stored numbers pass through number, then
 * wholeNumber, then a range test, so a bad text does not reach a numeric field. Reading changes
 * only the value it is given; that value becomes current when publish is called.
 */
#include "agenda/settings/AgendaSettings.h"

#include "platform/Registry.h"

#include <QLocale>
#include <cmath>

const std::array<const char *, AgendaSettings::kTempos> AgendaSettings::kDefaultTempo = {"30", "50", "80", "15"};
const std::array<const char *, AgendaSettings::kFreqs> AgendaSettings::kDefaultFreq = {"2093", "2637", "3136", "0",
                                                                                        "0"};

namespace {

QString key(const QString &name) { return "Agenda\\Settings\\" + name; }

// Built on first use with the design values, so current() has an answer before anything is
// published.
AgendaSettings &published() {
    static AgendaSettings s;
    return s;
}

// A stored whole number within [low, high]; nothing when absent, not a number or out of range.
std::optional<int> storedNumber(const QString &name, int low, int high) {
    if (!Registry::exists(key(name)))
        return std::nullopt;
    const std::optional<int> v = AgendaSettings::wholeNumber(Registry::read(key(name)));
    if (!v || *v < low || *v > high)
        return std::nullopt;
    return v;
}

// A stored beep text when present: itself when it passes the closing check's bounds, else the design value.
void readBeepText(QString &field, const QString &name, int low, int high, const char *fallback) {
    if (!Registry::exists(key(name)))
        return;
    // The text is kept as typed, not as rounded: "50.4" passes as a note length of 50 and stays
    // "50.4". A loop time of "75" is over 60 and becomes "30".
    field = storedNumber(name, low, high) ? Registry::read(key(name)).trimmed() : QString::fromLatin1(fallback);
}

}  // namespace

AgendaSettings::AgendaSettings() {
    for (int i = 0; i < kFreqs; ++i)
        freq[size_t(i)] = QString::fromLatin1(kDefaultFreq[size_t(i)]);
    for (int i = 0; i < kTempos; ++i)
        tempo[size_t(i)] = QString::fromLatin1(kDefaultTempo[size_t(i)]);
}

std::optional<double> AgendaSettings::number(const QString &text) {
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    bool ok = false;
    // The user's locale goes first, the C locale second: on a French system "2,5" passes the first
    // and "2.5" the second.
    double v = QLocale::system().toDouble(t, &ok);
    if (!ok)
        v = QLocale::c().toDouble(t, &ok);
    // Qt also converts texts such as "inf" and "nan", which are refused here.
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

std::optional<int> AgendaSettings::wholeNumber(const QString &text) {
    const std::optional<double> v = number(text);
    if (!v)
        return std::nullopt;
    const double r = std::nearbyint(*v);  // the default rounding: halves to the even neighbour
    // Tested after rounding and before the cast, which is undefined for a double outside the range
    // of int: 32767.4 gives 32767 and passes, 32767.5 gives 32768 and is refused.
    if (r < -32768.0 || r > 32767.0)
        return std::nullopt;
    return int(r);
}

int AgendaSettings::pauseMinutes() const {
    // "7.5" gives 8, while "45" or an empty text gives 10.
    const std::optional<int> m = wholeNumber(pause);
    return (m && *m >= kPauseMin && *m <= kPauseMax) ? *m : QString::fromLatin1(kDefaultPause).toInt();
}

// Returns a reference to the shared value: what a caller holds changes with the next publish, so
// copy it to keep a fixed state.
const AgendaSettings &AgendaSettings::current() { return published(); }

void AgendaSettings::publish(const AgendaSettings &settings) { published() = settings; }

void AgendaSettings::resetCurrent() { published() = AgendaSettings(); }

void readRegistre(AgendaSettings &s) {
    if (const std::optional<int> v = storedNumber("chkBullesAide", 0, 2))
        s.tooltips = *v;
    for (int i = 0; i < AgendaSettings::kDays; ++i) {
        const QString name = QString("chkjour%1").arg(i);
        // Absent and bad differ: no value leaves the day as it was, a value such as "5" makes it a
        // working day.
        if (!Registry::exists(key(name)))
            continue;
        const std::optional<int> v = storedNumber(name, 0, 1);
        s.workingDays[size_t(i)] = v ? *v == 1 : true;
    }
    for (int i = 0; i < AgendaSettings::kFreqs; ++i)
        readBeepText(s.freq[size_t(i)], QString("txtFreq%1").arg(i), 0, AgendaSettings::kFreqMax,
                     AgendaSettings::kDefaultFreq[size_t(i)]);
    for (int i = 0; i < AgendaSettings::kTempos; ++i)
        readBeepText(s.tempo[size_t(i)], QString("txtTempo%1").arg(i), AgendaSettings::kTempoMin,
                     AgendaSettings::tempoMax(i), AgendaSettings::kDefaultTempo[size_t(i)]);
    if (Registry::exists(key("currentSkin")))
        s.skin = Registry::read(key("currentSkin"));
    if (Registry::exists(key("PauseDuration"))) {
        const std::optional<int> v = storedNumber("PauseDuration", AgendaSettings::kPauseMin, AgendaSettings::kPauseMax);
        // Kept as the rounded number, unlike the beep texts: "7.5" becomes "8".
        s.pause = v ? QString::number(*v) : QString::fromLatin1(AgendaSettings::kDefaultPause);
    }
    // Replaces the command line's choice only when a choice was saved; a bad one keeps it.
    if (const std::optional<int> v = storedNumber("BeepEnabled", 0, 1))
        s.beepsEnabled = *v == 1;
    if (Registry::exists(key("TimeClean"))) {
        const std::optional<int> v = storedNumber("TimeClean", AgendaSettings::kCleanMin, AgendaSettings::kCleanMax);
        s.archiveMonths = v ? *v : AgendaSettings::kDefaultClean;
    }
    // No saved choice of help bubbles: they start switched on.
    if (s.tooltips == 2)
        s.tooltips = 1;
}

bool writeRegistre(const AgendaSettings &s) {
    bool ok = true;
    // The write stands before `ok` in the &&, so an earlier failure doesn't short-circuit the
    // writes that follow.
    auto write = [&ok](const QString &name, const QString &value) { ok = Registry::write(key(name), value) && ok; };
    write("chkBullesAide", QString::number(s.tooltips));
    for (int i = 0; i < AgendaSettings::kDays; ++i)
        write(QString("chkjour%1").arg(i), s.workingDays[size_t(i)] ? "1" : "0");
    // These texts go out as they are; readRegistre applies the bounds when they come back.
    for (int i = 0; i < AgendaSettings::kFreqs; ++i)
        write(QString("txtFreq%1").arg(i), s.freq[size_t(i)]);
    for (int i = 0; i < AgendaSettings::kTempos; ++i)
        write(QString("txtTempo%1").arg(i), s.tempo[size_t(i)]);
    write("currentSkin", s.skin);
    write("PauseDuration", s.pause);
    write("BeepEnabled", s.beepsEnabled ? "1" : "0");
    write("TimeClean", QString::number(s.archiveMonths));
    return ok;
}
