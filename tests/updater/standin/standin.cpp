// Stands for the running main program in the updater's tests: holds the
// single-instance lock of a data root and answers its quit channel.
//   updater_standin <data root> <journal file> <mode> [<ms>]
// Modes:
//   obeys        answers "quitting" and ends at once
//   cancels      asks its question for <ms>, then the user keeps it ("staying")
//   quits-late   asks its question for <ms>, then "quitting"; ends a moment later
//   ignores      an older program: hears the request and never answers
//   deaf         no channel at all
// The journal gets "ready" once it listens, "quit" for each request heard, then
// "staying" or "quitting" as it answers and "ended" just before it ends.
#include "platform/QuitRequest.h"
#include "platform/SingleInstance.h"

#include <QCoreApplication>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>

namespace {
void note(const QString &journal, const QByteArray &line) {
    QFile f(journal);
    if (f.open(QIODevice::Append))
        f.write(line + "\n");
}
}  // namespace

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 4 && args.size() != 5)
        return 2;
    const QString journal = args.at(2);
    const QString mode = args.at(3);
    const int questionMs = args.value(4).toInt();
    SingleInstance instance(args.at(1));
    if (!instance.acquire())
        return 3;
    auto end = [&] {
        note(journal, "ended");
        QCoreApplication::exit(0);
    };
    QuitRequest::Listener listener(instance.lockPath());
    QLocalServer older;
    if (mode == "ignores") {
        QLocalServer::removeServer(listener.channel());
        if (!older.listen(listener.channel()))
            return 4;
        QObject::connect(&older, &QLocalServer::newConnection, [&] {
            while (QLocalSocket *s = older.nextPendingConnection())
                QObject::connect(s, &QLocalSocket::readyRead, [&journal, s] {
                    if (s->canReadLine() && s->readLine() == QuitRequest::kMessage)
                        note(journal, "quit");
                });
        });
    } else if (mode != "deaf") {
        if (!listener.listen())
            return 4;
        QObject::connect(&listener, &QuitRequest::Listener::quitRequested, [&] {
            note(journal, "quit");
            if (mode == "obeys") {
                note(journal, "quitting");
                listener.answer(true);
                end();
                return;
            }
            // The question stays on screen for a while before the user answers.
            QTimer::singleShot(questionMs, [&] {
                const bool quitting = mode == "quits-late";
                note(journal, quitting ? "quitting" : "staying");
                listener.answer(quitting);
                if (quitting)
                    QTimer::singleShot(300, end);  // its last work (an upload) first
            });
        });
    }
    note(journal, "ready");
    return app.exec();
}
