/*
 * Queries and kills the process through a pidfd when one could be opened, else through its plain
 * number.
 */
#include "updater/engine/ProcessWatch.h"

#include <cerrno>
#include <csignal>
#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

ProcessWatch::ProcessWatch(pid_t pid) : pid_(pid) {
    if (pid > 0)
        pidfd_ = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
}

ProcessWatch::~ProcessWatch() {
    if (pidfd_ >= 0)
        ::close(pidfd_);
}

bool ProcessWatch::hasEnded() const {
    if (pidfd_ >= 0) {
        // A pidfd turns readable once its process ends; the timeout of 0 keeps this from blocking.
        pollfd p {pidfd_, POLLIN, 0};
        return ::poll(&p, 1, 0) > 0;
    }
    // No process descriptors on this system: the number itself.
    return pid_ <= 0 || (::kill(pid_, 0) != 0 && errno == ESRCH);
}

bool ProcessWatch::kill() const {
    if (pidfd_ >= 0)
        return syscall(SYS_pidfd_send_signal, pidfd_, SIGKILL, nullptr, 0) == 0;
    // A pid of 0 would signal the caller's own process group.
    return pid_ > 0 && ::kill(pid_, SIGKILL) == 0;
}
