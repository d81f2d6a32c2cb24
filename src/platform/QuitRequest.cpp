/*
 * Accepts local connections, drops those of other users, and turns a "quit" line into a signal.
 * Each socket heard is parked in a waiting list until the program's decision is passed to
 * answer(), which replies to the whole list. Accepting, reading and the signal all need a running
 * event loop.
 */
#include "platform/QuitRequest.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <utility>
#include <sys/socket.h>
#include <unistd.h>

namespace QuitRequest {

QString channelFor(const QString &lockPath) { return lockPath + QStringLiteral(".quit"); }

namespace {

// The kernel's word on who is at the other end; a socket file's rights alone
// could be loosened by a wrong umask or a shared folder.
bool peerIsSameUser(qintptr descriptor) {
    ucred cred {};
    socklen_t len = sizeof cred;
    // A failed lookup counts as another user, so the connection is refused.
    if (getsockopt(static_cast<int>(descriptor), SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0)
        return false;
    return cred.uid == getuid();
}

}  // namespace

Listener::Listener(const QString &lockPath, QObject *parent) : QObject(parent), channel_(channelFor(lockPath)) {}

Listener::~Listener() {
    if (server_)
        server_->close();
}

bool Listener::listen() {
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    // A leftover socket file would make listen() fail with the address in use.
    QLocalServer::removeServer(channel_);
    if (!server_->listen(channel_))
        return false;
    connect(server_, &QLocalServer::newConnection, this, &Listener::acceptOne);
    return true;
}

void Listener::answer(bool quitting) {
    // Emptied first, so no request is answered twice; one heard later waits for the next call.
    const QList<QPointer<QLocalSocket>> waiting = std::exchange(waiting_, {});
    for (const QPointer<QLocalSocket> &socket : waiting) {
        // Null once the requester has hung up and its socket was deleted.
        if (!socket)
            continue;
        socket->write(quitting ? kQuitting : kStaying);
        // Pushed out now, as the program may end before the event loop runs again.
        socket->flush();
    }
}

void Listener::acceptOne() {
    while (QLocalSocket *socket = server_->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!peerIsSameUser(socket->socketDescriptor())) {
            socket->abort();
            continue;
        }
        QPointer<QLocalSocket> guard(socket);
        connect(socket, &QLocalSocket::readyRead, this, [this, guard] {
            // A partial line such as "qu" stays buffered until the next readyRead.
            if (!guard || !guard->canReadLine())
                return;
            const QByteArray line = guard->readLine(64);
            // The newline counts: "quit\r\n" is refused.
            if (line != kMessage) {
                guard->abort();
                return;
            }
            // Said before any question is asked, so the requester knows to wait.
            guard->write(kHeard);
            guard->flush();
            // Listed before the signal, so a slot that calls answer() directly reaches this socket
            // too.
            waiting_.append(guard);
            Q_EMIT quitRequested();
        });
    }
}

}  // namespace QuitRequest
