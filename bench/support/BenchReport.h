#pragma once
#include <string>
#include <vector>

// What a benchmark could not measure. A figure left without its value is said
// on a line of its own when it is known, and the run then ends in failure: a
// run that missed a figure must never read as one that measured it.
class BenchReport {
public:
    // The report of this process (the benchmarks have one run each).
    static BenchReport &process();

    // `figure` could not be measured, for `why`: said at once on standard output.
    void notMeasured(const std::string &figure, const std::string &why);
    bool complete() const { return missing_.empty(); }

    // The run's exit status: 0 when every figure was measured; else 1, after a
    // last line naming each figure left out.
    int finish() const;

private:
    std::vector<std::string> missing_;
};
