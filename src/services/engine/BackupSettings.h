#pragma once
#include <QString>
#include <array>
#include <functional>

// The thirty backup tasks and the settings they share, as kept in the registry
// under back_up\Settings (shared) and back_up\Settings0 .. back_up\Settings29 (per task).
namespace backup {

constexpr int kNbTaches = 30;

struct TaskSettings {
    QString source;
    QString destination;
    bool dirHidden = true;      // chkDirHide
    bool dirReadOnly = true;    // chkDirReadOnly
    bool fileHidden = true;     // chkFileHide
    bool fileSystem = true;     // chkFileSys
    bool ticked = false;        // chkTacheActive
    qint32 maxProgress = 10;    // steps of the last run plus one
    float maxTime = -1.0f;      // seconds of the last run; -1 = not yet measured
};

struct Settings {
    std::array<TaskSettings, kNbTaches> tasks;
    QString heure = QStringLiteral("12:00:00");
    std::array<bool, 7> jours{};  // 0 = Sunday .. 6 = Saturday
    int vitesse = 2;              // delay between two copy steps, 1 to 100 ms
    bool ignorerTilde = true;     // chkTilde
    bool montrer = true;          // chkMontrer
    int tacheEnCours = 29;        // TacheEnCours
};

// Registry key of task i: "back_up\Settings" + i, no backslash between them.
QString taskKey(int task);

// Reads every value; a missing value or one out of range keeps the default.
Settings loadSettings();
// The same from any store: `value` gives the text stored under a key path, or
// false when there is none.
using ValueLookup = std::function<bool(const QString &key, QString *value)>;
Settings settingsFromValues(const ValueLookup &value);
// The stored time of day as the scheduler runs it: "9:00" gives "09:00:00", a
// text that is no time gives the preset "12:00:00" (quietly: it was never typed here).
QString heureLue(const QString &stored);
// Writes every value as text, tasks first, in the stored order.
void saveSettings(const Settings &s);
// The same to any store: each key path with its text, in the stored order.
void settingsToValues(const Settings &s, const std::function<void(const QString &key, const QString &value)> &write);

// The text forms of the stored values.
QString maxTimeText(float seconds);       // the user's number format
float parseMaxTime(const QString &text);  // -1 when unreadable or out of range

}  // namespace backup
