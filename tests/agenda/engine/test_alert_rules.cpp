// The alert's rules on records: the due test to the second, what the start and
// the end of an alert write, and the proposals of the reminder options.
#include "agenda/engine/AgendaFixtures.h"
#include "agenda/engine/AlertRules.h"
#include "support/TestEnv.h"

using fixtures::ev;
using namespace AlertRules;

namespace {

// Runs the alert rules on single records built in memory, with the current time passed in as an
// argument, so no clock has to be fixed. The due test answers No, Yes or Stale for a record. The
// start and end functions rewrite the record they are given, and the end tests begin from a record
// already started, because the start leaves values there that the end must keep. The proposals are
// computed from an option, a time and the ticked weekdays, without a record.
class AlertRulesTest : public CorvaneTest {};

const QDate kJour(2025, 12, 15);  // a Monday
QDateTime at(const QDate &d, const QString &hms) { return QDateTime(d, QTime::fromString(hms, "HH:mm:ss")); }
// Slot 0 is Monday and slot 6 Sunday.
const std::array<bool, 7> kLundiVendredi{true, true, true, true, true, false, false};

}  // namespace

TEST_F(AlertRulesTest, DueStrictlyAfterItsStartSecond) {
    const EvAgenda e = ev(kJour, "10:00:00", "dix heures", 4);
    struct Case { QDateTime now; Due due; } cases[] = {
        {at(kJour, "09:59:59"), Due::No},
        {at(kJour, "10:00:00"), Due::No},   // the start second itself is not yet strictly earlier
        {at(kJour, "10:00:01"), Due::Yes},
        {at(kJour.addDays(-1), "23:00:00"), Due::No},
        {at(kJour.addDays(1), "00:00:00"), Due::Yes},  // overdue: an earlier date is due at any time
    };
    for (const Case &c : cases)
        EXPECT_EQ(TestAlerte(1, e, c.now), c.due) << c.now.toString().toStdString();
    // With 0 as first argument the answer is No, even two hours past the start.
    EXPECT_EQ(TestAlerte(0, e, at(kJour, "12:00:00")), Due::No);
}

TEST_F(AlertRulesTest, AnOpenFlagIsDueAtOnceButNotBeforeItsDate) {
    // The start is ten hours after the 08:00 check, so only the open flag can make the record due;
    // the date still has to be reached.
    EvAgenda e = ev(kJour, "18:00:00", "ouverte", 2);
    e.alerteEnCours = 1;
    EXPECT_EQ(TestAlerte(1, e, at(kJour, "08:00:00")), Due::Yes);
    EXPECT_EQ(TestAlerte(1, e, at(kJour.addDays(-1), "20:00:00")), Due::No);
    // Inactive codes chosen only for their flag are stale, dates permitting.
    for (int code : {-7, -4, -9}) {
        // The flag is still 1 from above, so the code alone turns Yes into Stale.
        e.codeRappel = int16_t(code);
        EXPECT_EQ(TestAlerte(1, e, at(kJour, "08:00:00")), Due::Stale) << code;
        EXPECT_EQ(TestAlerte(1, e, at(kJour.addDays(-1), "08:00:00")), Due::No) << code;
    }
}

TEST_F(AlertRulesTest, StartSavesRecurringCodesAndRestoresThemAfterASnooze) {
    // heureFin keeps the original start time while RappelSave keeps the negated recurring code.
    // Code 4 at 08:00:00 with nothing saved gives -4 and 08:00:00. After a snooze, code 1 at
    // 08:05:00 with -4 saved returns to code 4 at 08:00:00. A record whose code is still
    // recurring, such as 6 at 09:30:00, refreshes heureFin from its own start instead. Codes 2 and
    // 7 with nothing saved keep their code and times.
    struct Case { int code; int save; QString debut, fin; int codeOut; int saveOut; QString debutOut, finOut; } cases[] = {
        {4, 0, "08:00:00", "        ", 4, -4, "08:00:00", "08:00:00"},
        {5, 0, "08:00:00", "        ", 5, -5, "08:00:00", "08:00:00"},
        {6, -6, "09:30:00", "08:00:00", 6, -6, "09:30:00", "09:30:00"},
        {1, -4, "08:05:00", "08:00:00", 4, -4, "08:00:00", "08:00:00"},
        {7, -5, "11:00:00", "08:00:00", 5, -5, "08:00:00", "08:00:00"},
        {2, 0, "08:15:00", "        ", 2, 0, "08:15:00", "        "},
        {7, 0, "08:00:00", "        ", 7, 0, "08:00:00", "        "},
    };
    for (const Case &c : cases) {
        EvAgenda e = ev(kJour, c.debut, "r", c.code);
        e.RappelSave = int16_t(c.save);
        // Set after ev(), which fills heureFin with eight blanks.
        e.heureFin = c.fin;
        startRecord(e);
        EXPECT_EQ(e.alerteEnCours, 1);
        EXPECT_EQ(e.codeRappel, c.codeOut) << c.code << " " << c.save;
        EXPECT_EQ(e.RappelSave, c.saveOut) << c.code << " " << c.save;
        EXPECT_EQ(e.heureDebut, c.debutOut) << c.code << " " << c.save;
        EXPECT_EQ(e.heureFin, c.finOut) << c.code << " " << c.save;
    }
}

TEST_F(AlertRulesTest, EndReadsTheWindowBackAndSwitchesAnUntouchedOnceOff) {
    EvAgenda e = ev(kJour, "08:00:00", "titre", 4);
    startRecord(e);
    // The title and comment are longer than the record's fields, 50 against 40 and 230 against
    // 200, to show that they are cut.
    WindowValues v{"08:00:00", kJour.addDays(1), QString(50, u'T'), QString(230, u'c'), 4, false};
    // Works on a copy, so that e stays a started record for the cases below.
    EvAgenda out = e;
    endRecord(out, v);
    EXPECT_EQ(out.alerteEnCours, 0);
    EXPECT_EQ(out.codeRappel, 4);
    EXPECT_EQ(out.date(), kJour.addDays(1));
    EXPECT_EQ(out.titre, QString(40, u'T'));
    EXPECT_EQ(out.commentaire, QString(200, u'c'));
    EXPECT_EQ(out.RappelSave, -4);
    EXPECT_EQ(out.heureFin, "08:00:00");
    EXPECT_EQ(out.Beep, e.Beep);
    EXPECT_EQ(out.numImage, e.numImage);

    // Options 7 and 0 both end as code -7 when untouched and as 7 after a manual edit. Other
    // options are written as they are, whatever the edit flag: 1 without an edit, 6 with one.
    struct Case { int option; bool manual; int code; } cases[] = {{7, false, -7}, {7, true, 7}, {0, false, -7},
                                                                   {0, true, 7}, {1, false, 1}, {6, true, 6}};
    for (const Case &c : cases) {
        EvAgenda x = e;
        v.option = c.option;
        v.manualEdit = c.manual;
        endRecord(x, v);
        EXPECT_EQ(x.codeRappel, c.code) << c.option << c.manual;
    }
}

TEST_F(AlertRulesTest, ProposalsOfEveryOption) {
    const QDate vendredi(2025, 12, 19);
    // Options 1, 2 and 3 add 5, 15 and 60 minutes, keep the seconds and may pass midnight. Options
    // 4, 5 and 6 add 1, 7 and 30 days, take the given 08:00:00, then move forward to a ticked day.
    // From Thursday 4 December, 30 days lead to Saturday 3 January, so the proposal is Monday the
    // 5th. With no day ticked, the date stays where the addition put it and noWorkingDay is set.
    struct Case { int option; QDateTime now; std::array<bool, 7> jours; QDate date; QString heure; bool none; } cases[] = {
        {1, at(kJour, "14:05:09"), kLundiVendredi, kJour, "14:10:09", false},
        {1, at(kJour, "23:57:30"), kLundiVendredi, kJour.addDays(1), "00:02:30", false},
        {1, at(kJour, "23:55:00"), kLundiVendredi, kJour.addDays(1), "00:00:00", false},
        {2, at(kJour, "14:05:09"), kLundiVendredi, kJour, "14:20:09", false},
        {3, at(kJour, "23:00:00"), kLundiVendredi, kJour.addDays(1), "00:00:00", false},
        {4, at(kJour, "14:05:09"), kLundiVendredi, kJour.addDays(1), "08:00:00", false},
        {4, at(vendredi, "14:05:09"), kLundiVendredi, QDate(2025, 12, 22), "08:00:00", false},
        {4, at(vendredi, "14:05:09"), {}, QDate(2025, 12, 20), "08:00:00", true},
        {5, at(vendredi, "09:00:00"), {false, false, false, false, false, false, true}, QDate(2025, 12, 28), "08:00:00", false},
        {5, at(kJour, "09:00:00"), kLundiVendredi, kJour.addDays(7), "08:00:00", false},
        // Monthly is 30 days, not the same day of the next month: 14/01/2026 is a Wednesday.
        {6, at(kJour, "09:00:00"), kLundiVendredi, QDate(2026, 1, 14), "08:00:00", false},
        {6, at(QDate(2025, 12, 4), "09:00:00"), kLundiVendredi, QDate(2026, 1, 5), "08:00:00", false},
    };
    for (const Case &c : cases) {
        const OptionProposal p = propose(c.option, c.now, "08:00:00", c.jours);
        // ok stays true even when no weekday is ticked; that case is told by noWorkingDay alone.
        EXPECT_TRUE(p.ok);
        EXPECT_EQ(p.p.date, c.date) << c.option << " " << c.now.toString().toStdString();
        EXPECT_EQ(p.p.heure, c.heure) << c.option << " " << c.now.toString().toStdString();
        EXPECT_EQ(p.noWorkingDay, c.none);
    }
    // Option 7 has no proposal, which ok reports as false.
    EXPECT_FALSE(propose(7, at(kJour, "09:00:00"), "08:00:00", kLundiVendredi).ok);
}
