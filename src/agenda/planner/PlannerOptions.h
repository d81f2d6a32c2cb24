#pragma once
#include <QByteArray>
#include <QString>
#include <array>

// The planner's settings file agenda\optionsSemainier.txt: four lines "True" or
// "False" for the resolutions 5 min, 15 min, 30 min and 1 h, then the display
// start and end texts; Windows-1252, CR LF.
namespace PlannerOptions {

struct Values {
    std::array<bool, 4> reso{false, false, true, false};  // the design: 30 min
    QString debut = QStringLiteral("08:00");
    QString fin = QStringLiteral("20:00");
};

QString filePath();
QByteArray encode(const Values &v);
// Replaces the file in one step; false (with the reason) when it cannot be written.
bool write(const Values &v, QString *error = nullptr);

enum class ReadStatus {
    Missing,    // no file: nothing read
    Read,       // lines read onto the values
    BadValue,   // a resolution line is neither True/False nor a number: read up to it
    Unreadable  // the file exists but cannot be opened
};
// Applies the file onto `v` as the option buttons take it: "True" chooses that
// button and clears the others, "False" clears it; lines 5 and 6 replace the
// hour texts when present.
ReadStatus read(Values &v);

// Seconds per row after the first chosen button; 0 when none is chosen.
int resolution(const std::array<bool, 4> &reso);

constexpr qint64 kLastHour = 82800;  // 23:00

// The hour typed in a display box: the whole number before the first ":",
// minutes ignored, as seconds within 00:00..23:00. False when there is no ":"
// or the hour part is no whole number.
bool typedHour(const QString &text, qint64 *seconds);
// A box text for `seconds`: whole hours, two digits, ":00".
QString hourText(qint64 seconds);

// The display stays at least four rows long and inside 00:00..23:00. A new
// start yields to the end; a new end yields to the start; when the one that
// yields would leave the day, the other one moves instead.
void applyStart(qint64 start, qint64 &debut, qint64 &fin, int reso);
void applyEnd(qint64 end, qint64 &debut, qint64 &fin, int reso);

}  // namespace PlannerOptions
