#pragma once

// Counts the openings of a folder itself (a listing), not of the files in it:
// a test's way to see that a walk never looked into a folder.
#include <QFile>
#include <QString>
#include <sys/inotify.h>
#include <unistd.h>

class FolderOpenings {
public:
    explicit FolderOpenings(const QString &folder) {
        fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (fd_ >= 0)
            watching_ = ::inotify_add_watch(fd_, QFile::encodeName(folder).constData(), IN_OPEN) >= 0;
    }
    ~FolderOpenings() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    bool watching() const { return watching_; }
    int count() {
        alignas(inotify_event) char buf[4096];
        for (ssize_t n; (n = ::read(fd_, buf, sizeof buf)) > 0;)
            for (char *p = buf; p < buf + n;) {
                const auto *e = reinterpret_cast<const inotify_event *>(p);
                if ((e->mask & IN_ISDIR) && e->len == 0)
                    ++openings_;
                p += sizeof(inotify_event) + e->len;
            }
        return openings_;
    }

private:
    int fd_ = -1;
    bool watching_ = false;
    int openings_ = 0;
};
