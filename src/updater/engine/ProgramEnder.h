#pragma once
#include <QObject>
#include <QString>
#include <memory>
#include <sys/types.h>

class ProcessWatch;

class QLocalSocket;
class QTimer;

// Ends the running main program before a setup starts. It first asks it to
// quit through its quit channel (its normal quit: icon removed, files closed).
// A program that answers is waited for as long as it needs: while it asks its
// own questions (unsaved work), then while it ends (a last upload); when the
// user keeps it running, the setup must not start. Only a program that gives no
// answer within the wait is ended by force, and only when it belongs to this
// user and runs this installation's executable; no other process is ever
// touched. When the channel does not answer, the first process of this user
// running that executable is ended at once.
class ProgramEnder : public QObject {
    Q_OBJECT
public:
    enum Outcome { NotRunning, QuitByItself, EndedByForce, StillRunning, KeptRunning };

    // `channel`: QuitRequest::channelFor(lock path of the data root);
    // `programPath`: this installation's main executable; `waitMs`: how long
    // the program has to answer the request.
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
    void readAnswers();
    void channelClosed();
    void poll();
    void forceEnd();
    void finish(Outcome outcome);

    QString channel_;
    QString programPath_;
    int waitMs_;
    QLocalSocket *socket_ = nullptr;
    QTimer *timer_ = nullptr;
    std::unique_ptr<ProcessWatch> process_;
    qint64 deadline_ = 0;
    bool heard_ = false;     // it answers: no deadline while it decides
    bool quitting_ = false;  // it said it ends: wait for its end
    bool forced_ = false;
    bool done_ = false;
};
