// The archive browser on archives of 10,000 and 100,000 records (2.7 and 27 MB):
// opening until the list is drawn, check / invert / select over every line, and
// the filter over every line. Each figure is printed beside its floor, the same
// work done the simplest way:
//   open   : reading the archive and writing its working copy, nothing else
//   check  : one flag set per line in a plain loop
//   filter : each record decoded, folded and searched with QString's own calls
// Runs headless: QT_QPA_PLATFORM=offscreen build/bin/bench_archives
// A figure or a floor that could not be measured fails the run.
#include "BenchReport.h"
#include "agenda/engine/ArchiveRecords.h"
#include "agenda/settings/frmArchives.h"
#include "agenda/settings/frmFiltrage.h"
#include "agenda/engine/Windows1252.h"
#include "common/fonctionsTrov.h"
#include "platform/DataRoot.h"
#include "platform/Dialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <unistd.h>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTemporaryDir>

#include <cstdio>
#include <vector>

namespace {

QByteArray archiveOf(int n) {
    QByteArray out;
    out.reserve(qsizetype(n) * EvAgenda::kLength);
    const QDate start(2010, 1, 1);
    for (int i = 0; i < n; ++i) {
        EvAgenda r;
        r.titre = (i % 50 == 0 ? QStringLiteral("Réunion d'équipe n°%1") : QStringLiteral("Événement n°%1")).arg(i);
        r.setDate(start.addDays(i / 10));
        r.heureDebut = QStringLiteral("%1:%2:00").arg(8 + i % 10, 2, 10, QLatin1Char('0')).arg(i % 60, 2, 10, QLatin1Char('0'));
        r.heureFin = QString(8, u' ');
        r.commentaire = QStringLiteral("Commentaire de l'événement %1, préparé à L'Haÿ-les-Roses; suite du texte "
                                       "sur plus de quatre-vingts caractères pour couper la ligne.")
                            .arg(i);
        r.numImage = 1;
        r.codeRappel = int16_t(i % 3 == 0 ? -9 : 1 + i % 7);
        r.Beep = 1;
        r.normaliseWidths();
        out += r.toBytes();
    }
    return out;
}

double ms(const QElapsedTimer &t) { return double(t.nsecsElapsed()) / 1e6; }

void line(const char *what, int n, double mine, double floor) {
    std::printf("%-28s %8d  %9.1f ms   floor %9.1f ms   x%.1f\n", what, n, mine, floor, floor > 0 ? mine / floor : 0.0);
}

}  // namespace

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    ScriptedDialogs dialogs;  // no box may wait for a click here
    QTemporaryDir dir;
    DataRoot::setRoot(dir.path());
    QDir().mkpath(dir.path() + "/tmp-agenda");
    const QString path = DataRoot::path("tmp-agenda/full_archives.dat");

    BenchReport &report = BenchReport::process();  // a figure that did not do its floor's work is no figure
    std::printf("%-28s %8s  %12s   %15s\n", "operation", "records", "time", "floor");
    for (int n : {10000, 100000}) {
        const QByteArray bytes = archiveOf(n);
        {
            QFile f(path);
            if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size()) {
                report.notMeasured("the figures of " + std::to_string(n) + " records", "the archive could not be written");
                continue;
            }
        }

        // Floor: the archive read and its copy written.
        QElapsedTimer t;
        t.start();
        bool floorDone = false;
        {
            QFile in(path);
            const QByteArray all = in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
            QFile out(DataRoot::path("tmp-agenda/floor.dat"));
            floorDone = all.size() == bytes.size() && out.open(QIODevice::WriteOnly | QIODevice::Truncate)
                        && out.write(all) == all.size() && out.flush() && ::fsync(out.handle()) == 0;
        }
        const double openFloor = ms(t);
        if (!floorDone)
            report.notMeasured("open and draw the list of " + std::to_string(n) + " records, its floor",
                               "the archive could not be read and copied");

        t.restart();
        frmArchives::ouvrir(path);
        frmArchives *browser = Forms::find<frmArchives>();
        if (!browser) {
            report.notMeasured("the figures of " + std::to_string(n) + " records", "the archive browser did not open");
            continue;
        }
        frmArchives &w = *browser;
        w.ListArchives->viewport()->repaint();
        app.processEvents();
        const double openMine = ms(t);
        line("open and draw the list", n, openMine, openFloor);
        if (w.ListArchives->model()->rowCount() != n)
            report.notMeasured("open and draw the list of " + std::to_string(n) + " records",
                               std::to_string(w.ListArchives->model()->rowCount()) + " lines listed");

        std::vector<char> flags(size_t(n), 0);
        t.restart();
        for (int i = 0; i < n; ++i)
            flags[size_t(i)] = char(1 - flags[size_t(i)]);
        const double checkFloor = ms(t);

        t.restart();
        w.cmdAll_Click();
        w.ListArchives->viewport()->repaint();
        line("select all (a)", n, ms(t), checkFloor);
        t.restart();
        w.cocherSelection(1);
        w.ListArchives->viewport()->repaint();
        line("check all (c)", n, ms(t), checkFloor);
        t.restart();
        w.cocherSelection(2);
        w.ListArchives->viewport()->repaint();
        line("invert all (i)", n, ms(t), checkFloor);

        // Floor of the filter: each record decoded, folded, searched with QString's calls.
        t.restart();
        qint64 naive = 0;
        const QString needle = QStringLiteral("reunion");
        for (int i = 0; i < n; ++i) {
            const char *r = bytes.constData() + qsizetype(i) * EvAgenda::kLength;
            const QString text = Windows1252::decode(r + EvAgenda::kOffTitre, EvAgenda::kTitre) +
                                 Windows1252::decode(r + EvAgenda::kOffCommentaire, EvAgenda::kCommentaire);
            if (fonctionsTrov::SansAccents(text).contains(needle, Qt::CaseInsensitive))
                ++naive;
        }
        const double filterFloor = ms(t);

        // The filter window as the user gets it, from the browser's own button: joined
        // to that browser, so that its button filters the browser's lines.
        w.cmdFiltrer->click();
        frmFiltrage *filtre = Forms::find<frmFiltrage>();
        if (!filtre) {
            report.notMeasured("filter 'reunion' over " + std::to_string(n) + " records",
                               "the browser's button did not open the filter");
            Forms::unload<frmArchives>();
            continue;
        }
        frmFiltrage &f = *filtre;
        f.txtFiltre->setText(needle);
        app.processEvents();
        t.restart();
        f.cmdFiltrerList->click();
        f.listFiltre->viewport()->repaint();
        const double filterMine = ms(t);
        line("filter 'reunion', accents", n, filterMine, filterFloor);
        if (f.model().rowCount() != naive || naive == 0)
            report.notMeasured("filter 'reunion' over " + std::to_string(n) + " records",
                               std::to_string(f.model().rowCount()) + " found, " + std::to_string(naive)
                                   + " by the floor");
        std::printf("  %s | %s\n", qPrintable(w.labInfos->text()), qPrintable(f.labNbEv->text()));

        Forms::unload<frmFiltrage>();
        Forms::unload<frmArchives>();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    Forms::unloadAll();
    for (const ShownDialog &box : dialogs.shown)
        report.notMeasured("the figures above", "a box was shown: \"" + box.caption.toStdString() + "\": "
                                                    + box.text.toStdString());
    return report.finish();
}
