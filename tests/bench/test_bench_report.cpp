#include "BenchReport.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

struct Missing {
    std::string figure, why;
};

// A run's figures left out, its exit status and what it printed.
struct Case {
    const char *name;
    std::vector<Missing> missing;
    int status;
    std::string printed;
};

}  // namespace

// A run that could not measure a figure ends in failure and names that figure,
// both when it is known and in its last line; a run that measured all passes quietly.
TEST(BenchReportTest, AFigureNotMeasuredFailsTheRunAndIsNamed) {
    const Case cases[] = {
        {"every figure measured", {}, 0, ""},
        {"one figure left out",
         {{"a save keeping its place", "the planner was not refilled within 60 s"}},
         1,
         "  NOT MEASURED: a save keeping its place: the planner was not refilled within 60 s\n"
         "FAILED: 1 figure not measured: a save keeping its place\n"},
        {"two figures left out",
         {{"alert open", "the alert of record 12 did not open"}, {"idle memory", "no floor"}},
         1,
         "  NOT MEASURED: alert open: the alert of record 12 did not open\n"
         "  NOT MEASURED: idle memory: no floor\n"
         "FAILED: 2 figures not measured: alert open; idle memory\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        BenchReport report;
        testing::internal::CaptureStdout();
        for (const Missing &m : c.missing)
            report.notMeasured(m.figure, m.why);
        EXPECT_EQ(report.complete(), c.missing.empty());
        const int status = report.finish();
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.printed);
        EXPECT_EQ(status, c.status);
    }
}
