#include "platform/QtDialogs.h"
#include "updater/Form1.h"

#include <QApplication>
#include <QStringList>
#include <csignal>

int main(int argc, char *argv[]) {
    // A write past a file-size limit then fails with an error the writer reports
    // (the old file stays), instead of the signal ending the program mid-write.
    std::signal(SIGXFSZ, SIG_IGN);
    QApplication app(argc, argv);
    // The same names as the main program: the same program folder and settings.
    QApplication::setApplicationName("Corvane");
    QApplication::setOrganizationName("halvenir");
    QApplication::setQuitOnLastWindowClosed(false);
    Dialogs::useQtDialogs();
    Dialogs::startInFrench();

    // The main program passes one argument; a manual start may pass several or none.
    QStringList args = app.arguments();
    args.removeFirst();
    Form1::configure(args.join(' '), UpdaterPlaces::fromEnvironment());
    Forms::get<Form1>();
    return app.exec();
}
