// Times the text export of agenda.dat, the check of the exported file and its
// import back, for 10,000 and 100,000 events. Prints one line per size. Then the
// same for 100,000 events holding a title alone, beside calcurse (Debian's
// `calcurse`) importing and exporting the same appointments as iCalendar: both
// read and write plain lines, so calcurse's time is the floor. A figure or a
// floor that could not be measured fails the run.
#include "AgendaGenerator.h"
#include "BenchReport.h"

#include "agenda/engine/EvAgenda.h"
#include "agenda/engine/ExchangeFormat.h"
#include "agenda/engine/ImportMerge.h"
#include "platform/DataRoot.h"
#include "platform/Dialogs.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>
#include <vector>

namespace {

// One timed step: what prepares it, the step itself (alone timed), and whether
// it gave what it should.
struct Etape {
    const char *nom;
    std::function<void()> avant;
    std::function<void()> faire;
    std::function<bool()> bon;
};

struct Mesure {
    const char *nom;
    double ms = -1;
    bool bon = false;
};

std::vector<Mesure> chronometrer(const std::vector<Etape> &etapes) {
    std::vector<Mesure> out;
    for (const Etape &e : etapes) {
        if (e.avant)
            e.avant();
        QElapsedTimer t;
        t.start();
        e.faire();
        const double ms = double(t.nsecsElapsed()) / 1e6;
        out.push_back({e.nom, ms, e.bon()});
    }
    return out;
}

// calcurse's run in its own data folder, in ms; -1 when it failed.
double calcurse(const QStringList &args, const QString &sortie = QString()) {
    QProcess p;
    p.setStandardOutputFile(sortie.isEmpty() ? QProcess::nullDevice() : sortie);
    p.setStandardInputFile(QProcess::nullDevice());
    QElapsedTimer t;
    t.start();
    p.start(QStringLiteral("calcurse"), args);
    if (!p.waitForFinished(-1) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return -1;
    return double(t.nsecsElapsed()) / 1e6;
}

bool ecrire(const QString &chemin, const QByteArray &octets) {
    QFile f(chemin);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(octets) == octets.size();
}

QByteArray lire(const QString &chemin) {
    QFile f(chemin);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    BenchReport &report = BenchReport::process();
    ScriptedDialogs dialogues;  // nothing should show; never block if something does
    QTemporaryDir tmp;
    DataRoot::setRoot(tmp.path());
    QDir().mkpath(DataRoot::path(QStringLiteral("agenda")));
    const QString donnees = DataRoot::path(QStringLiteral("agenda\\agenda.dat"));
    const QString echange = tmp.path() + QStringLiteral("/echange.txt");

    ImportMerge::OptionsImport tout;
    tout.debut = QDate(1753, 1, 1);
    tout.fin = QDate(9999, 12, 31);
    tout.alertes = true;
    tout.rendezVous = true;
    tout.ignorerDoublons = false;
    ImportMerge::OptionsImport doublons = tout;
    doublons.ignorerDoublons = true;
    const ExchangeFormat::SelectionExport toutExporter{tout.debut, tout.fin, true, true};

    // The export of an agenda, and the road back: the check, the import into an
    // empty agenda (the same bytes), and the import again into the full agenda
    // with duplicates passed over (every line is one).
    std::printf("%9s %10s %10s %10s %12s %10s %s\n", "events", "export ms", "check ms", "import ms",
                "dup-skip ms", "file MB", "round trip");
    for (int n : {10000, 100000}) {
        const QByteArray agenda = AgendaGenerator::records(n);
        ecrire(donnees, agenda);
        ExchangeFormat::ResultatExport e;
        ImportMerge::AnalyseFichier a;
        ImportMerge::ResultatImport r, d;
        const std::vector<Mesure> m = chronometrer({
            {"export", nullptr, [&] { e = ExchangeFormat::exporterTexte(echange, toutExporter); }, [&] { return e.ok; }},
            {"check", nullptr, [&] { a = ImportMerge::analyserFichier(echange); },
             [&] { return a.ligneFautive == 0 && a.nbEvenements == n; }},
            {"import", [&] { ecrire(donnees, QByteArray()); }, [&] { r = ImportMerge::importer(echange, tout); },
             [&] { return r.remplace && lire(donnees) == agenda; }},
            {"dup-skip", nullptr, [&] { d = ImportMerge::importer(echange, doublons); },
             [&] { return d.remplace && d.doublons == n && lire(donnees) == agenda; }},
        });
        bool pareil = true;
        for (const Mesure &x : m)
            pareil = pareil && x.bon;
        std::printf("%9d %10.0f %10.0f %10.0f %12.0f %10.1f %s\n", n, m[0].ms, m[1].ms, m[2].ms, m[3].ms,
                    double(QFile(echange).size()) / 1e6, pareil ? "identical" : "DIFFERENT");
        for (const Mesure &x : m)
            if (!x.bon)
                report.notMeasured(std::string(x.nom) + " of " + std::to_string(n) + " events",
                                   "it did not give back the same agenda");
        QDir(DataRoot::path(QStringLiteral("agenda\\sauvegardes"))).removeRecursively();
    }

    // Titles only, beside calcurse doing the same with the same events.
    const int n = 100000;
    const QByteArray agenda = AgendaGenerator::records(n, {.titlesOnly = true});
    ecrire(donnees, agenda);
    ExchangeFormat::ResultatExport e;
    ImportMerge::Verification v;
    ImportMerge::ResultatImport r;
    const std::vector<Mesure> m = chronometrer({
        {"text export", nullptr, [&] { e = ExchangeFormat::exporterTexte(echange, toutExporter); },
         [&] { return e.ok; }},
        {"text import (check and merge)", [&] { ecrire(donnees, QByteArray()); },
         [&] {
             v = ImportMerge::verifierFichier(echange);
             r = ImportMerge::importer(echange, tout);
         },
         [&] { return v.analyse.nbEvenements == n && r.remplace && lire(donnees) == agenda; }},
    });
    const bool pareil = m[0].bon && m[1].bon;
    std::printf("\n%d events, a title alone (%s)\n", n, pareil ? "identical" : "DIFFERENT");
    for (const Mesure &x : m)
        if (!x.bon)
            report.notMeasured(x.nom, "it did not give back the same agenda");

    double floors[2] = {-1, -1};  // calcurse's export, then its import
    if (QStandardPaths::findExecutable(QStringLiteral("calcurse")).isEmpty()) {
        for (const Mesure &x : m)
            report.notMeasured(std::string(x.nom) + ", its floor", "calcurse is not installed (apt-get install calcurse)");
    } else {
        const QString ics = tmp.path() + QStringLiteral("/agenda.ics");
        ecrire(ics, AgendaGenerator::iCalendar(agenda));
        const QString cal = tmp.path() + QStringLiteral("/calcurse");
        QDir().mkpath(cal);
        floors[1] = calcurse({QStringLiteral("-D"), cal, QStringLiteral("-i"), ics});
        floors[0] = calcurse({QStringLiteral("-D"), cal, QStringLiteral("-xical")}, tmp.path() + "/sortie.ics");
    }
    for (size_t i = 0; i < m.size(); ++i) {
        if (floors[i] > 0)
            std::printf("  %-40s %8.1f ms   calcurse %8.1f ms   x%.2f   aim < x0.5\n", m[i].nom, m[i].ms, floors[i],
                        m[i].ms / floors[i]);
        else
            std::printf("  %-40s %8.1f ms\n", m[i].nom, m[i].ms);
        if (floors[i] <= 0 && QStandardPaths::findExecutable(QStringLiteral("calcurse")).size())
            report.notMeasured(std::string(m[i].nom) + ", its floor", "calcurse failed on the same events");
    }
    // A box met on the way means something failed: nothing should show here.
    for (const ShownDialog &box : dialogues.shown)
        report.notMeasured("the figures above", "a box was shown: \"" + box.caption.toStdString() + "\": "
                                                    + box.text.toStdString());
    return report.finish();
}
