#pragma once
#include <QDate>
#include <QDateTime>
#include <QString>

// The French phrase that says how far a date lies from today ("A faire Demain",
// "A faire dans 3 semaines", "Fait il y a 2 mois"...), used by the editor's date
// labels, the alert banner and the alert window's proposed date. frmAgenda's
// AFairePour(date1, Options) is RelativeDate::AFairePour.
//
// Options: 0 for the editor's labels (past dates read "Fait ..."), non-zero for
// the alert banner (past dates still read "A faire ...").
// The wording never depends on the system's locale.
namespace RelativeDate {

// Relative to Clock::today(); the time of day of `date1` is ignored.
QString AFairePour(const QDate &date1, int Options = 0);
QString AFairePour(const QDateTime &date1, int Options = 0);

// The same phrase from an explicit "today" (what the two above call).
// An invalid date, or one more than 2000000 days away, gives an empty phrase.
QString phrase(const QDate &today, const QDate &date1, int Options = 0);

// The count part for n days (n >= 1): "n jours", "n semaines", "n mois", "n ans";
// empty above 2000000 days.
QString countText(qint64 n);

// LabDuJour: weekday and date of `day`, e.g. "Lundi 15/12/2025".
QString dayLabel(const QDate &day);

}  // namespace RelativeDate
