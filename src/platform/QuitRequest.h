#pragma once
#include <QObject>
#include <QString>

class QLocalServer;

// The running program's door for a polite "please quit": a local socket beside
// the single-instance lock, reachable only by the same user. The updater uses it
// to end Corvane through its normal quit (tray icon removed, files closed) before
// it starts a setup.
namespace QuitRequest {

// The socket's name for the instance that holds `lockPath` (SingleInstance::lockPath()).
QString channelFor(const QString &lockPath);

// The request's one line on the channel.
inline constexpr char kMessage[] = "quit\n";

// Listens on the channel of the running instance and says when a request comes
// from a process of the same user.
class Listener : public QObject {
    Q_OBJECT
public:
    explicit Listener(const QString &lockPath, QObject *parent = nullptr);
    ~Listener() override;
    // Only the lock's holder may call this: a socket left by a crashed instance is replaced.
    bool listen();
    QString channel() const { return channel_; }

Q_SIGNALS:
    void quitRequested();

private:
    void acceptOne();
    QString channel_;
    QLocalServer *server_ = nullptr;
};

}  // namespace QuitRequest
