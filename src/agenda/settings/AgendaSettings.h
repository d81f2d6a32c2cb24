#pragma once
#include <QString>
#include <array>
#include <optional>

// The agenda's settings as a value: what the settings window's controls hold,
// every beep timing and frequency and the pause as the user typed them (the
// registry keeps them as texts, and a box may hold a text that is no number
// until the window's closing check). The settings window fills it from its
// controls and publishes it at each change; the alert window, the flash, the
// shell and the editor read `current()`, never the window's boxes.
struct AgendaSettings {
    static constexpr int kDays = 7;
    static constexpr int kTempos = 4;
    static constexpr int kFreqs = 5;
    // Design values, also the defaults when the registry holds nothing.
    static const std::array<const char *, kTempos> kDefaultTempo;  // "30", "50", "80", "15"
    static const std::array<const char *, kFreqs> kDefaultFreq;    // "2093", "2637", "3136", "0", "0"
    static constexpr const char *kDefaultPause = "10";
    static constexpr int kCleanMin = 10, kCleanMax = 24, kDefaultClean = 18;
    // Bounds that the closing check holds the beep fields to (and the registry read too).
    static constexpr int kFreqMax = 30000;
    static constexpr int kTempoMin = 2, kTempoMax = 1800, kSecondsMax = 60;
    static constexpr int kPauseMin = 1, kPauseMax = 30;

    int tooltips = 2;                    // help bubbles: 0 off, 1 on, 2 no choice saved (grey)
    std::array<bool, kDays> workingDays{true, true, true, true, true, true, true};  // Monday to Sunday
    std::array<QString, kFreqs> freq;    // Hz, 0 = silent note
    std::array<QString, kTempos> tempo;  // loop (s), note length (ms), gap (ms), delay (s)
    QString skin;                        // name of the chosen skin
    QString pause = QString::fromLatin1(kDefaultPause);  // minutes of an alert pause
    bool beepsEnabled = false;           // the program-wide beep switch
    int archiveMonths = kDefaultClean;   // records older than this go to the archive

    AgendaSettings();

    // A number as the settings' boxes are read (the user's locale, else a point): nothing when the text holds none.
    static std::optional<double> number(const QString &text);
    // A text read as a whole number the way the settings boxes are read: blanks
    // trimmed, decimal point of the user's settings (or "."), halves to the even
    // neighbour, within -32768..32767. Nothing when it does not convert.
    static std::optional<int> wholeNumber(const QString &text);
    // The allowed range of a timing: loop and delay in seconds, note length and gap in ms.
    static int tempoMax(int index) { return (index == 0 || index == 3) ? kSecondsMax : kTempoMax; }

    // The pause in minutes; the design value when the text is no number from 1 to 30.
    int pauseMinutes() const;

    // The value the settings window last published (the design values before it exists).
    static const AgendaSettings &current();
    static void publish(const AgendaSettings &settings);
    static void resetCurrent();

    bool operator==(const AgendaSettings &) const = default;
};

// The settings in the registry under Agenda\Settings\, every value a text
// (chkBullesAide, chkjour0..6, txtFreq0..4, txtTempo0..3, currentSkin,
// PauseDuration, BeepEnabled, TimeClean).
//
// Reads into `settings` what the registry holds: a missing value leaves its field
// as it is; a stored value outside what the settings window accepts gives the
// design value (a bad beep switch keeps the field). No saved help-bubble choice
// (grey) ends as on.
void readRegistre(AgendaSettings &settings);
// Writes every value, whichever changed; a failed write does not stop the others.
// False when one of them failed.
bool writeRegistre(const AgendaSettings &settings);
