#include "updater/engine/ProgramEnder.h"

#include "platform/QuitRequest.h"
#include "updater/engine/ProcessWatch.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QTimer>
#include <sys/socket.h>
#include <unistd.h>

namespace {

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

ProgramEnder::~ProgramEnder() = default;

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
            process_ = std::make_unique<ProcessWatch>(cred.pid);
            connect(socket_, &QLocalSocket::readyRead, this, &ProgramEnder::readAnswers);
            connect(socket_, &QLocalSocket::disconnected, this, &ProgramEnder::channelClosed);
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
    process_ = std::make_unique<ProcessWatch>(pid);
    deadline_ = QDateTime::currentMSecsSinceEpoch();
    timer_->start();
}

void ProgramEnder::readAnswers() {
    while (!done_ && socket_->canReadLine()) {
        const QByteArray line = socket_->readLine(64);
        if (line == QuitRequest::kHeard) {
            heard_ = true;
        } else if (line == QuitRequest::kQuitting) {
            heard_ = true;
            quitting_ = true;
        } else if (line == QuitRequest::kStaying) {
            // The user keeps the program: nothing is ended, the setup does not start.
            if (!forced_)
                finish(KeptRunning);
        }
    }
}

void ProgramEnder::channelClosed() {
    // Gone quiet before its decision (and still running): it has the wait again to end.
    if (!done_ && !quitting_ && heard_) {
        heard_ = false;
        deadline_ = QDateTime::currentMSecsSinceEpoch() + waitMs_;
    }
}

void ProgramEnder::poll() {
    if (process_->hasEnded()) {
        finish(forced_ ? EndedByForce : QuitByItself);
        return;
    }
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    if (!forced_ && !heard_ && now >= deadline_) {
        forceEnd();
        return;
    }
    if (forced_ && now >= deadline_ + 5000)
        finish(StillRunning);
}

void ProgramEnder::forceEnd() {
    forced_ = true;
    deadline_ = QDateTime::currentMSecsSinceEpoch();
    // Checked on the watched process itself, so the number cannot have moved on to another one.
    const bool sent = runsProgram(process_->pid(), programPath_) && !process_->hasEnded() && process_->kill();
    if (!sent)
        finish(process_->hasEnded() ? QuitByItself : StillRunning);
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
