#pragma once
#include <QDirIterator>
#include <QFile>
#include <QString>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

#include <grp.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

// File permissions bind every user but root, and CI runs the tests as root. There
// `checks` run in a child process that has given root up for the user "nobody",
// once `folder` (the test's own temporary folder, everything the checks touch) has
// been handed over to that user; the child's failures print from there and fail
// the test here. Run by anyone else, `checks` run in this process.
inline void runWithoutRoot(const QString &folder, const std::function<void()> &checks) {
    if (::geteuid() != 0) {
        checks();
        return;
    }
    const passwd *nobody = ::getpwnam("nobody");
    ASSERT_NE(nobody, nullptr) << "no user \"nobody\" to give root up for";
    const uid_t uid = nobody->pw_uid;
    const gid_t gid = nobody->pw_gid;
    auto handOver = [&](const QString &path) { return ::lchown(QFile::encodeName(path).constData(), uid, gid) == 0; };
    ASSERT_TRUE(handOver(folder)) << folder.toStdString();
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        ASSERT_TRUE(handOver(path)) << path.toStdString();
    }

    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0) << "fork failed";
    if (child == 0) {
        int code = 2;  // root could not be given up
        if (::setgroups(0, nullptr) == 0 && ::setgid(gid) == 0 && ::setuid(uid) == 0 && ::geteuid() != 0) {
            checks();
            code = ::testing::Test::HasFailure() ? 1 : 0;
        }
        std::fflush(stdout);
        std::fflush(stderr);
        ::_exit(code);  // nothing of this process's own ending runs twice
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "the child without root ended by signal " << WTERMSIG(status);
    ASSERT_NE(WEXITSTATUS(status), 2) << "the child could not give root up";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the checks failed in the child without root (see its messages above)";
}
