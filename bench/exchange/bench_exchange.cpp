// Times the text export of agenda.dat, the check of the exported file and its
// import back, for 10,000 and 100,000 events. Prints one line per size. Then the
// same for 100,000 events holding a title alone, beside calcurse (Debian's
// `calcurse`) importing and exporting the same appointments as iCalendar: both
// read and write plain lines, so calcurse's time is the floor.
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

namespace {

QByteArray agendaDe(int n) {
    QByteArray out;
    out.reserve(qsizetype(n) * EvAgenda::kLength);
    const QDate debut(2000, 1, 1);
    for (int i = 0; i < n; ++i) {
        EvAgenda r;
        r.titre = QStringLiteral("Événement n°%1 à L'Haÿ-les-Roses").arg(i);
        r.setDate(debut.addDays(i / 8));
        r.heureDebut = QStringLiteral("%1:%2:00").arg(8 + i % 8, 2, 10, QLatin1Char('0')).arg((i * 7) % 60, 2, 10,
                                                                                             QLatin1Char('0'));
        const bool rdv = i % 3 == 0;
        r.heureFin = rdv ? QStringLiteral("18:00:00") : QString();
        r.commentaire = QStringLiteral("Commentaire de l'événement %1\nsur deux lignes, réunion préparée").arg(i);
        r.numImage = int16_t(1 + i % 20);
        r.codeRappel = int16_t(rdv ? -9 : (i % 7) + 1);
        r.Beep = int16_t(i % 2);
        r.normaliseWidths();
        out += r.toBytes();
    }
    return out;
}

// Events holding a title, a date and a start time alone, eight a day.
QByteArray titresSeuls(int n) {
    QByteArray out;
    out.reserve(qsizetype(n) * EvAgenda::kLength);
    const QDate debut(2030, 1, 1);
    for (int i = 0; i < n; ++i) {
        EvAgenda r;
        r.titre = QStringLiteral("Événement n°%1").arg(i);
        r.setDate(debut.addDays(i / 8));
        r.heureDebut = QStringLiteral("%1:00:00").arg(8 + i % 8, 2, 10, QLatin1Char('0'));
        r.numImage = 1;
        r.codeRappel = -7;
        r.normaliseWidths();
        out += r.toBytes();
    }
    return out;
}

// The same appointments as iCalendar, as calcurse reads and writes them.
QByteArray icalDe(int n) {
    QByteArray out = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//halvenir//bench//FR\r\n";
    const QDate debut(2030, 1, 1);
    for (int i = 0; i < n; ++i) {
        out += "BEGIN:VEVENT\r\nDTSTART:" + debut.addDays(i / 8).toString(QStringLiteral("yyyyMMdd")).toLatin1()
               + QStringLiteral("T%1:0000").arg(8 + i % 8, 2, 10, QLatin1Char('0')).remove(u':').toLatin1()
               + "\r\nSUMMARY:" + QStringLiteral("Événement n°%1").arg(i).toUtf8() + "\r\nEND:VEVENT\r\n";
    }
    out += "END:VCALENDAR\r\n";
    return out;
}

// calcurse's run in its own data folder, in ms; -1 when it failed.
double calcurse(const QStringList &args, const QString &sortie = QString()) {
    QProcess p;
    if (!sortie.isEmpty())
        p.setStandardOutputFile(sortie);
    else
        p.setStandardOutputFile(QProcess::nullDevice());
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

    std::printf("%9s %10s %10s %10s %12s %10s %s\n", "events", "export ms", "check ms", "import ms",
                "dup-skip ms", "file MB", "round trip");
    bool toutBon = true;
    for (int n : {10000, 100000}) {
        const QByteArray agenda = agendaDe(n);
        ecrire(donnees, agenda);
        QElapsedTimer t;

        t.start();
        const auto e = ExchangeFormat::exporterTexte(echange, {tout.debut, tout.fin, true, true});
        const qint64 msExport = t.elapsed();

        t.restart();
        const auto a = ImportMerge::analyserFichier(echange);
        const qint64 msCheck = t.elapsed();

        ecrire(donnees, QByteArray());
        t.restart();
        const auto r = ImportMerge::importer(echange, tout);
        const qint64 msImport = t.elapsed();
        const bool pareil = e.ok && a.ligneFautive == 0 && a.nbEvenements == n && r.remplace && lire(donnees) == agenda;

        // Import again into the full agenda with duplicates passed over: every line is one.
        ImportMerge::OptionsImport doublons = tout;
        doublons.ignorerDoublons = true;
        t.restart();
        const auto d = ImportMerge::importer(echange, doublons);
        const qint64 msDoublons = t.elapsed();
        const bool doublonsBons = d.remplace && d.doublons == n && lire(donnees) == agenda;

        std::printf("%9d %10lld %10lld %10lld %12lld %10.1f %s\n", n, (long long)msExport, (long long)msCheck,
                    (long long)msImport, (long long)msDoublons, double(QFile(echange).size()) / 1e6,
                    pareil && doublonsBons ? "identical" : "DIFFERENT");
        toutBon = toutBon && pareil && doublonsBons && dialogues.shown.empty();
        QDir(DataRoot::path(QStringLiteral("agenda\\sauvegardes"))).removeRecursively();
    }

    // Titles only, beside calcurse.
    {
        const int n = 100000;
        const QByteArray agenda = titresSeuls(n);
        ecrire(donnees, agenda);
        QElapsedTimer t;
        t.start();
        const auto e = ExchangeFormat::exporterTexte(echange, {tout.debut, tout.fin, true, true});
        const double msExport = double(t.nsecsElapsed()) / 1e6;
        ecrire(donnees, QByteArray());
        t.restart();
        const auto a = ImportMerge::verifierFichier(echange);
        const auto r = ImportMerge::importer(echange, tout);
        const double msImport = double(t.nsecsElapsed()) / 1e6;
        const bool pareil = e.ok && a.analyse.nbEvenements == n && r.remplace && lire(donnees) == agenda;
        toutBon = toutBon && pareil;
        std::printf("\n%d events, a title alone (%s)\n", n, pareil ? "identical" : "DIFFERENT");

        double ccImport = -1, ccExport = -1;
        if (QStandardPaths::findExecutable(QStringLiteral("calcurse")).isEmpty()) {
            std::printf("  calcurse is not installed (apt-get install calcurse): no floor\n");
        } else {
            const QString ics = tmp.path() + QStringLiteral("/agenda.ics");
            ecrire(ics, icalDe(n));
            const QString cal = tmp.path() + QStringLiteral("/calcurse");
            QDir().mkpath(cal);
            ccImport = calcurse({QStringLiteral("-D"), cal, QStringLiteral("-i"), ics});
            ccExport = calcurse({QStringLiteral("-D"), cal, QStringLiteral("-xical")}, tmp.path() + "/sortie.ics");
        }
        auto ligne = [](const char *quoi, double ms, double plancher) {
            if (plancher > 0)
                std::printf("  %-40s %8.1f ms   calcurse %8.1f ms   x%.2f   aim < x0.5\n", quoi, ms, plancher,
                            ms / plancher);
            else
                std::printf("  %-40s %8.1f ms\n", quoi, ms);
        };
        ligne("text export", msExport, ccExport);
        ligne("text import (check and merge)", msImport, ccImport);
    }
    return toutBon ? 0 : 1;
}
