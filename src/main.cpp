#include "shell/frmMain.h"
#include "common/Forms.h"
#include "platform/QtDialogs.h"

#include <QApplication>
#include <QStringList>
#include <csignal>

int main(int argc, char *argv[]) {
    // A write past a file-size limit then fails with an error the writer reports
    // (the old file stays), instead of the signal ending the program mid-write.
    std::signal(SIGXFSZ, SIG_IGN);
    QApplication app(argc, argv);
    QApplication::setApplicationName("Corvane");
    QApplication::setOrganizationName("halvenir");
    QApplication::setQuitOnLastWindowClosed(false);  // a tray program: hidden windows keep it alive
    // The program's questions in Qt dialogs; Qt's own dialogs, buttons, dates and
    // sizes speak French too, whatever the system's locale.
    Dialogs::useQtDialogs();
    Dialogs::startInFrench();

    QStringList args = app.arguments();
    args.removeFirst();
    frmMain::setCommandLine(args.join(' '));
    frmMain &main = Forms::get<frmMain>();
    if (main.refusedAsSecondInstance())
        return 0;
    return app.exec();
}
