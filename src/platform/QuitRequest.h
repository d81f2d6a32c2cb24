#pragma once
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

class QLocalServer;
class QLocalSocket;

// The running program's door for a polite "please quit": a local socket beside
// the single-instance lock, reachable only by the same user. The updater uses it
// to end Corvane through its normal quit (tray icon removed, files closed) before
// it starts a setup.
//
// The exchange, one line each way and then one more from the program:
//   updater  "quit"
//   program  "heard"      at once: it answers, however long its decision takes
//   program  "quitting"   it goes on to end (after its own last work: wait for its end)
//         or "staying"    the user chose to keep it running (a question's Cancel)
// A program that never says "heard" is taken for one that cannot answer.
namespace QuitRequest {

// The socket's name for the instance that holds `lockPath` (SingleInstance::lockPath()).
QString channelFor(const QString &lockPath);

// The request's one line on the channel, and the program's answers.
inline constexpr char kMessage[] = "quit\n";
inline constexpr char kHeard[] = "heard\n";
inline constexpr char kQuitting[] = "quitting\n";
inline constexpr char kStaying[] = "staying\n";

// Listens on the channel of the running instance and says when a request comes
// from a process of the same user; it answers "heard" before it says so.
class Listener : public QObject {
    Q_OBJECT
public:
    explicit Listener(const QString &lockPath, QObject *parent = nullptr);
    ~Listener() override;
    // Only the lock's holder may call this: a socket left by a crashed instance is replaced.
    bool listen();
    QString channel() const { return channel_; }

    // The decision, to every request heard and not answered yet.
    void answer(bool quitting);

Q_SIGNALS:
    void quitRequested();

private:
    void acceptOne();
    QString channel_;
    QLocalServer *server_ = nullptr;
    QList<QPointer<QLocalSocket>> waiting_;
};

}  // namespace QuitRequest
