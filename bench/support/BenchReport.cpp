/*
 * Keeps one process-wide list of missed figures, which decides the exit status when the run ends.
 */
#include "BenchReport.h"

#include <cstdio>

BenchReport &BenchReport::process() {
    static BenchReport report;
    return report;
}

void BenchReport::notMeasured(const std::string &figure, const std::string &why) {
    std::printf("  NOT MEASURED: %s: %s\n", figure.c_str(), why.c_str());
    // Flushed at once, so a later crash cannot lose the line in the output buffer.
    std::fflush(stdout);
    missing_.push_back(figure);
}

int BenchReport::finish() const {
    if (missing_.empty())
        return 0;
    std::printf("FAILED: %zu figure%s not measured:", missing_.size(), missing_.size() > 1 ? "s" : "");
    for (size_t i = 0; i < missing_.size(); ++i)
        std::printf("%s %s", i ? ";" : "", missing_[i].c_str());
    std::printf("\n");
    std::fflush(stdout);
    return 1;
}
