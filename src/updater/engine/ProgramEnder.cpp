#include "updater/engine/ProgramEnder.h"

#include "platform/QuitRequest.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QTimer>
#include <cerrno>
#include <csignal>
#include <poll.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// A process descriptor: the process it names cannot be confused with a later
// one that reuses its number.
int openProcess(pid_t pid) { return static_cast<int>(syscall(SYS_pidfd_open, pid, 0)); }
bool signalProcess(int pidfd, int sig) { return syscall(SYS_pidfd_send_signal, pidfd, sig, nullptr, 0) == 0; }
bool hasEnded(int pidfd) {
    pollfd p {pidfd, POLLIN, 0};
    return ::poll(&p, 1, 0) > 0;
}

QString executableOf(pid_t pid) {
    return QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget();
}

// The data folder a process was told to use by CORVANE_HOME, made absolute
// against that process's working folder; empty when it was not told any (it
// then uses the folder that follows from its executable and its user).
QString chosenDataFolder(const QByteArray &value, const QString &workingFolder) {
    if (value.isEmpty())
        return QString();
    const QString folder = QDir(workingFolder).absoluteFilePath(QString::fromLocal8Bit(value));
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(folder) : canonical;
}

QString dataFolderOf(pid_t pid) {
    QFile environ(QStringLiteral("/proc/%1/environ").arg(pid));
    if (!environ.open(QIODevice::ReadOnly))
        return QStringLiteral("?");  // unreadable: never taken for ours
    const QString cwd = QFileInfo(QStringLiteral("/proc/%1/cwd").arg(pid)).symLinkTarget();
    for (const QByteArray &entry : environ.readAll().split('\0'))
        if (entry.startsWith("CORVANE_HOME="))
            return chosenDataFolder(entry.mid(13), cwd);
    return QString();
}

}  // namespace

ProgramEnder::ProgramEnder(const QString &channel, const QString &programPath, int waitMs, QObject *parent)
    : QObject(parent), channel_(channel), programPath_(programPath), waitMs_(waitMs) {}

ProgramEnder::~ProgramEnder() {
    if (pidfd_ >= 0)
        ::close(pidfd_);
}

bool ProgramEnder::runsProgram(pid_t pid, const QString &programPath) {
    if (pid <= 0)
        return false;
    const QFileInfo proc(QStringLiteral("/proc/%1").arg(pid));
    const QString wanted = QFileInfo(programPath).canonicalFilePath();
    // Another data folder is another agenda: that program is not the one to end.
    return proc.exists() && proc.ownerId() == getuid() && !wanted.isEmpty() && executableOf(pid) == wanted &&
           dataFolderOf(pid) == chosenDataFolder(qgetenv("CORVANE_HOME"), QDir::currentPath());
}

pid_t ProgramEnder::findByExecutable(const QString &programPath) {
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    std::vector<pid_t> pids;
    for (const QString &e : entries) {
        bool ok = false;
        const pid_t pid = e.toInt(&ok);
        if (ok && pid != getpid())
            pids.push_back(pid);
    }
    std::sort(pids.begin(), pids.end());
    for (pid_t pid : pids)
        if (runsProgram(pid, programPath))
            return pid;
    return 0;
}

void ProgramEnder::start() {
    timer_ = new QTimer(this);
    timer_->setInterval(50);
    connect(timer_, &QTimer::timeout, this, &ProgramEnder::poll);

    socket_ = new QLocalSocket(this);
    socket_->connectToServer(channel_);
    if (socket_->waitForConnected(2000)) {
        ucred cred {};
        socklen_t len = sizeof cred;
        if (getsockopt(static_cast<int>(socket_->socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 &&
            cred.uid == getuid() && cred.pid > 0) {
            watch(cred.pid);
            socket_->write(QuitRequest::kMessage);
            socket_->waitForBytesWritten(2000);
            deadline_ = QDateTime::currentMSecsSinceEpoch() + waitMs_;
            timer_->start();
            return;
        }
        socket_->abort();
    }
    // Nobody answers on the channel: the program of this installation, if it runs, is ended now.
    const pid_t pid = findByExecutable(programPath_);
    if (pid == 0) {
        QTimer::singleShot(0, this, [this] { finish(NotRunning); });
        return;
    }
    watch(pid);
    deadline_ = QDateTime::currentMSecsSinceEpoch();
    timer_->start();
}

void ProgramEnder::watch(pid_t pid) {
    pid_ = pid;
    pidfd_ = openProcess(pid);
}

bool ProgramEnder::ended() const {
    if (pidfd_ >= 0)
        return hasEnded(pidfd_);
    // No process descriptors on this system: the number itself, checked again before any signal.
    return pid_ <= 0 || (::kill(pid_, 0) != 0 && errno == ESRCH);
}

void ProgramEnder::poll() {
    if (ended()) {
        finish(forced_ ? EndedByForce : QuitByItself);
        return;
    }
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    if (!forced_ && now >= deadline_) {
        forceEnd();
        return;
    }
    if (forced_ && now >= deadline_ + 5000)
        finish(StillRunning);
}

void ProgramEnder::forceEnd() {
    forced_ = true;
    deadline_ = QDateTime::currentMSecsSinceEpoch();
    // Checked on the descriptor's own process, so the number cannot have moved on to another one.
    const bool sent = runsProgram(pid_, programPath_) && !ended() &&
                      (pidfd_ >= 0 ? signalProcess(pidfd_, SIGKILL) : ::kill(pid_, SIGKILL) == 0);
    if (!sent)
        finish(ended() ? QuitByItself : StillRunning);
}

void ProgramEnder::finish(Outcome outcome) {
    if (done_)
        return;
    done_ = true;
    if (timer_)
        timer_->stop();
    if (socket_)
        socket_->abort();
    Q_EMIT finished(outcome);
}
