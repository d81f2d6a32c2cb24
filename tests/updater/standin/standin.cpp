// Stands for the running main program in the updater's tests: holds the
// single-instance lock of a data root and answers its quit channel.
//   updater_standin <data root> <journal file> obeys|ignores|deaf
// The journal gets "ready" once it listens and "quit" for each request heard.
#include "platform/QuitRequest.h"
#include "platform/SingleInstance.h"

#include <QCoreApplication>
#include <QFile>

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
    if (args.size() != 4)
        return 2;
    const QString journal = args.at(2);
    const QString mode = args.at(3);
    SingleInstance instance(args.at(1));
    if (!instance.acquire())
        return 3;
    QuitRequest::Listener listener(instance.lockPath());
    if (mode != "deaf") {
        if (!listener.listen())
            return 4;
        QObject::connect(&listener, &QuitRequest::Listener::quitRequested, [&] {
            note(journal, "quit");
            if (mode == "obeys")
                QCoreApplication::exit(0);
        });
    }
    note(journal, "ready");
    return app.exec();
}
