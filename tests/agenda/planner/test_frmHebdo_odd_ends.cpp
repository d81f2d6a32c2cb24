// Appointments whose end time the grid cannot use still show: on their start row.
#include "support/PlannerFixtures.h"
#include "support/TestEnv.h"

#include "agenda/planner/frmHebdo.h"
#include "platform/Clock.h"

using namespace planner_fixtures;

namespace {
class PlannerOddEndsTest : public CorvaneTest {};
}  // namespace

TEST_F(PlannerOddEndsTest, AnAppointmentWithAnUnusableEndShowsOnItsStartRowAlone) {
    Clock::setFixed(QDateTime(QDate(2005, 3, 16), QTime(9, 0)));  // week of Monday 14/03/2005
    // 08:00 to 20:00 at 30 minutes: row 5 is 10:00, row 7 11:00.
    const struct {
        const char *fin;
        const char *why;
    } cases[] = {
        {"09:00:00", "an end before the start"},
        {"        ", "no end"},
        {"25:00:00", "an end that is no time of day"},
        {"midi    ", "an end that does not read"},
        {"10:00:00", "an end equal to the start"},
    };
    std::vector<EvAgenda> records;
    for (int i = 0; i < int(std::size(cases)); ++i)
        records.push_back(record(QDate(2005, 3, 14).addDays(i), "10:00:00", cases[i].fin, -9, cases[i].why));
    // One whose end is fine, for comparison: 10:00 to 11:00 on rows 5 to 7.
    records.push_back(record(QDate(2005, 3, 19), "10:00:00", "11:00:00", -9, "normal"));
    writeFile("agenda/agenda.dat", recordFile(records));

    frmHebdo &w = Forms::get<frmHebdo>();
    waitFill(w);
    for (int i = 0; i < int(std::size(cases)); ++i) {
        SCOPED_TRACE(cases[i].why);
        const int c = i + 1;
        EXPECT_EQ(w.MSHF->TextMatrix(5, c), QStringLiteral("R%1, ").arg(i + 1));
        EXPECT_EQ(w.MSHF->CellPicture(5, c), 3);
        EXPECT_EQ(w.MSHF->TextMatrix(4, c), QString());
        EXPECT_EQ(w.MSHF->TextMatrix(6, c), QString());
    }
    for (int r = 5; r <= 7; ++r)
        EXPECT_EQ(w.MSHF->TextMatrix(r, 6), QStringLiteral("R6, ")) << r;
}
