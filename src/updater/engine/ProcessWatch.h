#pragma once
#include <sys/types.h>

// One running process, held by a descriptor of its own where the system has
// them: a later process that reuses its number is never taken for it.
class ProcessWatch {
public:
    explicit ProcessWatch(pid_t pid = 0);
    ~ProcessWatch();
    ProcessWatch(const ProcessWatch &) = delete;
    ProcessWatch &operator=(const ProcessWatch &) = delete;

    pid_t pid() const { return pid_; }
    // True once it has ended (or when there was none to watch).
    bool hasEnded() const;
    // Ends it at once (SIGKILL); false when the signal could not be sent.
    bool kill() const;

private:
    pid_t pid_ = 0;
    int pidfd_ = -1;
};
