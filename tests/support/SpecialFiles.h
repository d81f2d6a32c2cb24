#pragma once
#include <QByteArray>
#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <functional>
#include <thread>

#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

// What a user or another program may leave where a data file should be: a named
// pipe (an open for reading waits for a writer), a device that never ends, a
// socket, a folder, or links to them. Each is made by the system calls that make
// the real thing. The device is a zero device (/dev/zero's numbers).
namespace special_files {

enum class Kind { Pipe, LinkToPipe, LinkToZero, Socket, LinkToSocket, Folder };

struct Case {
    const char *name;
    Kind kind;
    const char *whatItIs;  // the words of the refusal
};

inline const Case kCases[] = {
    {"a named pipe", Kind::Pipe, "c'est un tube nommé, pas un fichier"},
    {"a link to a named pipe", Kind::LinkToPipe, "c'est un tube nommé, pas un fichier"},
    {"a link to a zero device (as /dev/zero)", Kind::LinkToZero, "c'est un périphérique, pas un fichier"},
    {"a Unix socket", Kind::Socket, "c'est une socket, pas un fichier"},
    {"a link to a Unix socket", Kind::LinkToSocket, "c'est une socket, pas un fichier"},
    {"a folder", Kind::Folder, "c'est un dossier, pas un fichier"},
};

// A bound socket outlives the descriptor that made it: its name stays in the
// folder, and an open of it fails.
inline bool makeSocket(const QString &path) {
    const QByteArray native = QFile::encodeName(path);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    if (size_t(native.size()) >= sizeof addr.sun_path)
        return false;
    std::memcpy(addr.sun_path, native.constData(), size_t(native.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0)
        return false;
    const bool ok = ::bind(fd, reinterpret_cast<const sockaddr *>(&addr), sizeof addr) == 0;
    ::close(fd);
    return ok;
}

// Puts `kind` at `path` (its targets beside it, named after it).
inline bool make(Kind kind, const QString &path) {
    const QByteArray native = QFile::encodeName(path);
    const QString beside = path + QStringLiteral(".cible");
    switch (kind) {
    case Kind::Pipe: return ::mkfifo(native.constData(), 0600) == 0;
    case Kind::LinkToPipe:
        return ::mkfifo(QFile::encodeName(beside).constData(), 0600) == 0 && QFile::link(beside, path);
    case Kind::LinkToZero:
        // Root makes a zero device of its own beside the file: a writer that
        // wrongly followed the link as root would replace that node, never the
        // system's /dev/zero. Anyone else links to /dev/zero, which they cannot replace.
        if (::mknod(QFile::encodeName(beside).constData(), S_IFCHR | 0666, makedev(1, 5)) == 0)
            return QFile::link(beside, path);
        return QFile::link(QStringLiteral("/dev/zero"), path);
    case Kind::Socket: return makeSocket(path);
    case Kind::LinkToSocket: return makeSocket(beside) && QFile::link(beside, path);
    case Kind::Folder: return ::mkdir(native.constData(), 0700) == 0;
    }
    return false;
}

// Whether `path` is still what make() put there, untouched.
inline bool stillThere(Kind kind, const QString &path) {
    struct stat own {}, target {};
    const QByteArray native = QFile::encodeName(path);
    if (::lstat(native.constData(), &own) != 0)
        return false;
    const bool linked = S_ISLNK(own.st_mode);
    if (::stat(native.constData(), &target) != 0)
        return false;
    switch (kind) {
    case Kind::Pipe: return !linked && S_ISFIFO(target.st_mode);
    case Kind::LinkToPipe: return linked && S_ISFIFO(target.st_mode);
    case Kind::LinkToZero: return linked && S_ISCHR(target.st_mode) && target.st_rdev == makedev(1, 5);
    case Kind::Socket: return !linked && S_ISSOCK(target.st_mode);
    case Kind::LinkToSocket: return linked && S_ISSOCK(target.st_mode);
    case Kind::Folder: return !linked && S_ISDIR(target.st_mode);
    }
    return false;
}

// Runs `checks` in a child process that must end within `ms`: a read that waits
// on a pipe for ever, or reads a device until memory runs out, fails the test
// instead of hanging or ending the test program. The child's memory is bounded
// for the same reason; its failures print from there and fail the test here.
inline void runWithinDeadline(int ms, const std::function<void()> &checks) {
    // The child answers for its own failures only, not for those of earlier cases.
    const ::testing::TestResult *result = ::testing::UnitTest::GetInstance()->current_test_info()->result();
    const int partsBefore = result->total_part_count();
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0) << "fork failed";
    if (child == 0) {
        long pages = 0;
        if (std::FILE *statm = std::fopen("/proc/self/statm", "r")) {
            if (std::fscanf(statm, "%ld", &pages) != 1)
                pages = 0;
            std::fclose(statm);
        }
        const rlim_t bound = rlim_t(pages) * rlim_t(::sysconf(_SC_PAGESIZE)) + (rlim_t(1) << 30);
        const rlimit limit{bound, bound};
        ::setrlimit(RLIMIT_AS, &limit);
        // Nothing may leave the child but its exit code: an exception (memory
        // exhausted) would otherwise carry on with the test in two processes.
        try {
            checks();
        } catch (const std::exception &e) {
            ADD_FAILURE() << "exception in the child: " << e.what();
        } catch (...) {
            ADD_FAILURE() << "exception in the child";
        }
        std::fflush(stdout);
        std::fflush(stderr);
        bool failed = false;
        for (int i = partsBefore; i < result->total_part_count(); ++i)
            failed = failed || result->GetTestPartResult(i).failed();
        ::_exit(failed ? 1 : 0);  // nothing of this process's own ending runs twice
    }
    QElapsedTimer clock;
    clock.start();
    int status = 0;
    for (;;) {
        const pid_t done = ::waitpid(child, &status, WNOHANG);
        if (done == child)
            break;
        if (clock.elapsed() > ms) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            FAIL() << "still running after " << ms << " ms: blocked on a pipe or reading without end";
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(WIFEXITED(status)) << "the child ended by signal " << WTERMSIG(status)
                                   << " (memory exhausted reading without end?)";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the checks failed in the child (see its messages above)";
}

// The case a fresh process runs (see runCaseInFreshProcess); empty in the
// test's own process.
inline QString caseOfThisProcess() { return qEnvironmentVariable("CORVANE_SPECIAL_CASE"); }

// Runs the current test again, alone, in a fresh process that runs `caseName`
// only, and fails when that process fails or outlives `ms`. A window program's
// test process holds threads (D-Bus, servers of earlier tests) that a fork
// would leave behind, locked: a whole start runs in a process of its own.
inline void runCaseInFreshProcess(const QString &caseName, int ms) {
    const ::testing::TestInfo *info = ::testing::UnitTest::GetInstance()->current_test_info();
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("CORVANE_SPECIAL_CASE"), caseName);
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=%1.%2").arg(QString::fromLatin1(info->test_suite_name()),
                                                             QString::fromLatin1(info->name()))});
    ASSERT_TRUE(child.waitForStarted(5000));
    if (!child.waitForFinished(ms)) {
        child.kill();
        child.waitForFinished(5000);
        FAIL() << caseName.toStdString() << ": still running after " << ms
               << " ms: blocked on a pipe or reading without end\n"
               << child.readAll().toStdString();
    }
    EXPECT_TRUE(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0)
        << caseName.toStdString() << " failed in its own process:\n" << child.readAll().toStdString();
}

// Cases of a test, each in a fresh process: in the test's own process, runs
// case `name` there (see runCaseInFreshProcess) and answers false; in that
// fresh process, answers whether `name` is the case it runs.
inline bool runsHere(const QString &name, int ms) {
    const QString only = caseOfThisProcess();
    if (only.isEmpty()) {
        runCaseInFreshProcess(name, ms);
        return false;
    }
    return name == only;
}

}  // namespace special_files
