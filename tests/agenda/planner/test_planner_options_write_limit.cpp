// The planner's options file on a disk that fills up: the write says so and the
// old file keeps its bytes.
#include "agenda/planner/PlannerOptions.h"
#include "support/FileSizeLimit.h"
#include "support/TestEnv.h"

#include <QDir>

namespace {
class PlannerOptionsWriteLimitTest : public CorvaneTest {};
}  // namespace

TEST_F(PlannerOptionsWriteLimitTest, AFullDiskIsReportedAndTheOldFileKept) {
    const QByteArray old = "False\r\nTrue\r\nFalse\r\nFalse\r\n07:00\r\n19:00\r\n";
    writeFile("agenda/optionsSemainier.txt", old);
    const qint64 whole = PlannerOptions::encode(PlannerOptions::Values()).size();
    for (qint64 limit : {qint64(0), whole / 2, whole - 1}) {
        SCOPED_TRACE(limit);
        const auto outcome = file_size_limit::run(limit, [] { return PlannerOptions::write(PlannerOptions::Values()); });
        EXPECT_EQ(outcome, file_size_limit::Outcome::ReportedFailure) << file_size_limit::name(outcome);
        EXPECT_EQ(readFile("agenda/optionsSemainier.txt"), old);
        EXPECT_EQ(file_size_limit::leftovers(dataPath("agenda")), QStringList());
    }
    // With room enough the same write succeeds.
    EXPECT_EQ(file_size_limit::run(whole, [] { return PlannerOptions::write(PlannerOptions::Values()); }),
              file_size_limit::Outcome::ReportedSuccess);
    EXPECT_EQ(readFile("agenda/optionsSemainier.txt"), PlannerOptions::encode(PlannerOptions::Values()));
}
