#pragma once
#include <QDir>
#include <QString>
#include <QStringList>

#include <csignal>
#include <cstdio>
#include <functional>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

// A disk that takes no more than `limitBytes` in any one file, without root or a
// mount: a child process lowers its own RLIMIT_FSIZE and ignores SIGXFSZ, so a
// write past the limit fails with EFBIG as a full disk fails with ENOSPC.
namespace file_size_limit {

enum class Outcome { ReportedSuccess, ReportedFailure, ChildDied };

inline void applyInThisProcess(qint64 limitBytes) {
    std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit rl {};
    ::getrlimit(RLIMIT_FSIZE, &rl);
    rl.rlim_cur = rlim_t(limitBytes);
    ::setrlimit(RLIMIT_FSIZE, &rl);
}

// Runs `write` in a forked child under the limit; the child reports whether the
// writer said it succeeded. Nothing the child changes in memory reaches the test.
inline Outcome run(qint64 limitBytes, const std::function<bool()> &write) {
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        applyInThisProcess(limitBytes);
        const bool ok = write();
        ::_exit(ok ? 0 : 1);
    }
    if (pid < 0)
        return Outcome::ChildDied;
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) > 1)
        return Outcome::ChildDied;
    return WEXITSTATUS(status) == 0 ? Outcome::ReportedSuccess : Outcome::ReportedFailure;
}

inline const char *name(Outcome o) {
    switch (o) {
    case Outcome::ReportedSuccess: return "reported success";
    case Outcome::ReportedFailure: return "reported failure";
    case Outcome::ChildDied: return "child died";
    }
    return "?";
}

// Temporary copies left behind in `folder` (the safe writer's hidden ".<name>.tmp-" files,
// and the cleaning's dated copy waiting for its name, ".<name>.attente-").
inline QStringList leftovers(const QString &folder) {
    return QDir(folder).entryList({QStringLiteral(".*.tmp-*"), QStringLiteral(".*.attente-*")}, QDir::Files | QDir::Hidden);
}

}  // namespace file_size_limit
