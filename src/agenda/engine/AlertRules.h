#pragma once
#include "agenda/engine/EvAgenda.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <array>

// The alert's rules on records and moments, with no window: when the next alert
// is due, what its start and its end write into the record, and the next
// occurrence each reminder option proposes.
namespace AlertRules {

// What the one-second check makes of the next alert.
enum class Due {
    No,        // nothing to do this second
    Yes,       // show the alert
    Stale,     // an inactive record chosen only for its open flag: clear the flag, look further
};

// TestAlerte: numAlerte 0 or a date later than today is not due; an inactive
// code with a left-over open flag is Stale; otherwise due when the alert was left
// open, when its date has passed, or when its start moment lies strictly before
// `now` to the second (10:00:00 is due from 10:00:01).
Due TestAlerte(long numAlerte, const EvAgenda &ev, const QDateTime &now);

// InitAlert(True) on the record: open flag set; a daily, weekly or monthly code
// saves itself (heureFin <- heureDebut, RappelSave <- -code); any other code with
// a saved one takes the saved code and time back.
void startRecord(EvAgenda &ev);

// What the alert window hands back at its close (LitAlerte).
struct WindowValues {
    QString heure;        // "hh:mm:ss", already normalised by the close check
    QDate date;
    QString titre;
    QString commentaire;  // plain text
    int option = 0;       // selected reminder option 1..7, 0 when none
    bool manualEdit = false;
};

// InitAlert(False) on the record: LitAlerte then the open flag cleared. An option
// other than 1..7 reads as 7; a 7 the user did not move becomes -7 (inactive).
// Beep, numImage, heureFin and RappelSave are kept.
void endRecord(EvAgenda &ev, const WindowValues &v);

// A proposed next moment.
struct Proposal {
    QDate date;
    QString heure;  // "hh:mm:ss"
};

// AjouteDuree: now + the duration; past midnight the date is tomorrow.
Proposal AjouteDuree(const QDateTime &now, int seconds);

// The seconds options 1..3 add (5 minutes, 15 minutes, one hour), 0 otherwise.
int optionSeconds(int option);
// The days options 4..6 add (1, 7, 30), 0 otherwise.
int optionDays(int option);

// JourOuvre: today + n days, moved forward to the first checked working day
// (index 0 Monday .. 6 Sunday). With no day checked the date stays today + n and
// `noneChecked` is set.
QDate JourOuvre(const QDate &today, int n, const std::array<bool, 7> &workingDays, bool *noneChecked = nullptr);

// The proposal the alert window computes for `option` at `now` for an event at
// `heureEvent` (kept by the day options); option 7 proposes nothing (`ok` false).
struct OptionProposal {
    bool ok = false;
    Proposal p;
    bool noWorkingDay = false;
};
OptionProposal propose(int option, const QDateTime &now, const QString &heureEvent,
                       const std::array<bool, 7> &workingDays);

}  // namespace AlertRules
