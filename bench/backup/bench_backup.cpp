// Times one backup task of a tree.
//   bench_backup engine SOURCE DEST   the copy engine alone, step after step
//   bench_backup window SOURCE DEST   the backup window, driven by its own timer
// CORVANE_HOME names the folder for the journals. Prints seconds and counts.
#include "platform/Registry.h"
#include "services/engine/BackupWalk.h"
#include "services/frmBackUp.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

namespace {

void print(const char *mode, double s, const backup::BackupWalk &w) {
    std::printf("%s %.3f s  files copied %d  folders created %d  bak %d  errors %d  examined %.0f\n", mode, s,
                w.nbFichiersCopies, w.nbDossiersCrees, w.nbFichiersBak, w.nbErreurs, w.nbFichiersVus);
}

}  // namespace

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc != 4) {
        std::fprintf(stderr, "usage: bench_backup engine|window SOURCE DEST\n");
        return 2;
    }
    const QString mode = QString::fromLocal8Bit(argv[1]);
    const QString source = QString::fromLocal8Bit(argv[2]);
    const QString destination = QString::fromLocal8Bit(argv[3]);
    QTemporaryDir registry;
    Registry::setFolderForTests(registry.path());

    QElapsedTimer t;
    if (mode == QLatin1String("engine")) {
        backup::BackupWalk w;
        backup::TaskRun run;
        run.source = source;
        run.destination = destination;
        t.start();
        w.archive(run);
        while (!w.suiteArchive()) {
        }
        print("engine", double(t.nsecsElapsed()) / 1e9, w);
        return w.nbErreurs == 0 ? 0 : 1;
    }

    frmBackUp &w = Forms::get<frmBackUp>();
    w.txtSource[0]->setText(source);
    w.txtDestination[0]->setText(destination);
    w.choisirTache(0);
    t.start();
    w.cmdCopy_Click();
    while (w.copieEnCours() || w.demarrerParcours)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    print("window", double(t.nsecsElapsed()) / 1e9, w.walk);
    const int errors = w.walk.nbErreurs;
    Forms::unloadAll();
    return errors == 0 ? 0 : 1;
}
