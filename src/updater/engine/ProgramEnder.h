#pragma once
#include <QObject>
#include <QString>
#include <sys/types.h>

class QLocalSocket;
class QTimer;

// Ends the running main program before a setup starts. It first asks it to
// quit through its quit channel (its normal quit: icon removed, files closed),
// then waits for it to end. Only when it is still there after the wait is that
// process ended by force, and only when it belongs to this user and runs this
// installation's executable; no other process is ever touched. When the channel
// does not answer, the first process of this user running that executable is
// ended at once.
class ProgramEnder : public QObject {
    Q_OBJECT
public:
    enum Outcome { NotRunning, QuitByItself, EndedByForce, StillRunning };

    // `channel`: QuitRequest::channelFor(lock path of the data root);
    // `programPath`: this installation's main executable.
    ProgramEnder(const QString &channel, const QString &programPath, int waitMs, QObject *parent = nullptr);
    ~ProgramEnder() override;

    // Starts the work; `finished` comes once, later, from the event loop.
    void start();
    bool isFinished() const { return done_; }

    // The first process of this user whose executable is `programPath` (0: none).
    static pid_t findByExecutable(const QString &programPath);
    // True when `pid` belongs to this user and runs `programPath`.
    static bool runsProgram(pid_t pid, const QString &programPath);

Q_SIGNALS:
    void finished(ProgramEnder::Outcome outcome);

private:
    void watch(pid_t pid);
    void poll();
    bool ended() const;
    void forceEnd();
    void finish(Outcome outcome);

    QString channel_;
    QString programPath_;
    int waitMs_;
    QLocalSocket *socket_ = nullptr;
    QTimer *timer_ = nullptr;
    pid_t pid_ = 0;
    int pidfd_ = -1;
    qint64 deadline_ = 0;
    bool forced_ = false;
    bool done_ = false;
};
