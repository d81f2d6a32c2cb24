// The agenda's waits on large agendas (10,000, 30,000 and 100,000 events over two
// years around today), through the real windows: the planner's week, one change
// through the editor, an alert's opening and closing, the search, idle memory.
// Each figure is printed beside its floor (the same work done the simplest way)
// and its aim.
#include "agenda/core/frmAgenda.h"
#include "agenda/engine/AgendaEngine.h"
#include "agenda/engine/EventSearch.h"
#include "agenda/engine/EvAgenda.h"
#include "agenda/engine/Windows1252.h"
#include "agenda/planner/frmHebdo.h"
#include "common/Forms.h"
#include "common/fonctionsTrov.h"
#include "platform/Clock.h"
#include "platform/DataRoot.h"
#include "platform/Dialogs.h"
#include "platform/Program.h"
#include "platform/Registry.h"
#include "platform/SafeFile.h"
#include "platform/Tone.h"

#include <QApplication>
#include <QPushButton>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QComboBox>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

const QDate kToday(2030, 5, 15);  // a Wednesday

// n events sorted by day and start time over two years around today: alerts of
// every code, appointments of the three priorities lasting up to three hours.
QByteArray makeAgenda(long n) {
    QByteArray out;
    out.reserve(n * EvAgenda::kLength);
    const double perDay = double(n) / 730.0;
    for (long i = 0; i < n; ++i) {
        EvAgenda e;
        const long jour = long(double(i) / perDay);
        e.setDate(kToday.addDays(-365 + jour));
        const long premier = long(std::ceil(double(jour) * perDay)), dernier = long(std::ceil(double(jour + 1) * perDay));
        const int s = int(7 * 3600 + (i - premier) * (13 * 3600) / std::max(1L, dernier - premier));
        auto heure = [](int sec) { return QTime(0, 0).addSecs(sec).toString(QStringLiteral("hh:mm:ss")); };
        e.heureDebut = heure(s);
        const bool rdv = i % 3 == 0;
        e.heureFin = rdv ? heure(std::min(s + int(i % 4) * 3600, 86399)) : QString();
        e.titre = QStringLiteral("Événement n°%1").arg(i);
        e.commentaire = QStringLiteral("Commentaire de l'événement %1, réunion d'équipe.").arg(i);
        e.codeRappel = int16_t(rdv ? -8 - int(i % 3) : (i % 7 == 0 ? 5 : -int(i % 7)));
        e.numImage = 1;
        e.Beep = 1;
        e.normaliseWidths();
        out += e.toBytes();
    }
    return out;
}

double rssMb() {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

template <typename F> double ms(F &&f) {
    QElapsedTimer t;
    t.start();
    f();
    return double(t.nsecsElapsed()) / 1e6;
}

// The planner's fill runs on its timer: the time until the week is on screen.
double fillMs(frmHebdo &w, const std::function<void()> &start) {
    return ms([&] {
        start();
        while (w.TimerFeel->isActive())
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
    });
}

double searchMs(frmAgenda &ag, const QString &texte) {
    EventSearch *s = ag.search();
    return ms([&] {
        s->start(texte);
        while (s->state() != EventSearch::State::Finished)
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
    });
}

void line(const char *what, double figure, double floor, const char *aim) {
    std::printf("  %-46s %10.1f ms   floor %8.1f ms   x%-6.1f %s\n", what, figure, floor, floor > 0 ? figure / floor : 0.0,
                aim);
}

// The search's floor: one loop over the decoded records. Run by the launching
// process, so that its hundred thousand texts do not count in the measured
// process's memory.
double scanFloorMs(const QByteArray &agenda) {
    return ms([&] {
        int hits = 0;
        for (const EvAgenda &e : RecordFile::records(agenda))
            hits += (e.titre.toLower().contains(QStringLiteral("zzz")) || e.commentaire.toLower().contains(QStringLiteral("zzz")))
                        ? 1
                        : 0;
        volatile int h = hits;
        (void)h;
    });
}

// One size, in a process of its own over the agenda the launcher wrote in `dir`:
// its memory figure is the program's own, with no copy of the agenda held by the bench.
void run(long n, const QString &dir, double scanFloor, bool cleaningDay) {
    DataRoot::setRoot(dir + "/data");
    Registry::setFolderForTests(dir + "/registry");
    const QString chemin = DataRoot::path(QStringLiteral("agenda\\agenda.dat"));
    const qint64 taille = QFileInfo(chemin).size();

    std::printf("%ld events (%.1f MB)\n", n, double(taille) / 1e6);
    const double rss0 = rssMb();

    // Floors: the file read once, written once safely, one record written and synced.
    double readFloor = 0, writeFloor = 0;
    {
        QByteArray tout;
        readFloor = ms([&] {
            QFile f(chemin);
            f.open(QIODevice::ReadOnly);
            tout = f.readAll();
        });
        writeFloor = ms([&] { SafeFile::writeWhole(dir + "/floor.dat", tout); });
        QFile::remove(dir + "/floor.dat");
    }
    const qint64 milieu = (n / 2) * EvAgenda::kLength;
    QByteArray record(EvAgenda::kLength, '\0');
    const double recordFloor = ms([&] {
        const int fd = ::open(QFile::encodeName(chemin).constData(), O_RDWR);
        ::pread(fd, record.data(), EvAgenda::kLength, milieu);
        ::pwrite(fd, record.constData(), EvAgenda::kLength, milieu);
        ::fdatasync(fd);
        ::close(fd);
    });

    // The cleaning of old events runs at most every 15 days, at the editor's load:
    // the usual load finds it done today.
    const QString lastClean = DataRoot::path(QStringLiteral("tmp-agenda\\lastClean.txt"));
    if (cleaningDay)
        QFile::remove(lastClean);
    else
        SafeFile::writeWhole(lastClean, (fonctionsTrov::DateTexte(kToday) + QStringLiteral("\r\n")).toLatin1());
    frmAgenda *agp = nullptr;
    const double loadMs = ms([&] { agp = &Forms::get<frmAgenda>(); });
    if (cleaningDay) {
        line("editor load on a cleaning day (archiving)", loadMs, writeFloor, "");
        return;
    }
    frmAgenda &ag = *agp;
    ag.Timer1->stop();  // no alert rings during the measures
    line("editor load (verification, index, lists)", loadMs, readFloor, "");

    frmHebdo *wp = nullptr;
    double open = ms([&] { wp = &Forms::get<frmHebdo>(); });
    frmHebdo &w = *wp;
    open += fillMs(w, [] {});
    w.show();
    line("planner open, current week (middle of the file)", open, readFloor, "aim < 50 ms");
    line("week change (next week)", fillMs(w, [&] { w.cmdSemPlusMoins[1]->click(); }), readFloor, "aim < 50 ms");
    line("refresh", fillMs(w, [&] { w.RemplirGrille(); }), readFloor, "aim < 50 ms");
    line("week of the last records", fillMs(w, [&] { w.MonthView1_DateClick(kToday.addDays(364)); }), readFloor,
         "aim < 50 ms");
    w.MonthView1_DateClick(kToday);
    fillMs(w, [] {});

    // One change through the editor: the record in the middle gets a new title.
    EvAgenda ev = EvAgenda::fromBytes(record);
    ev.titre = QStringLiteral("modifié");
    int mode = 0;
    const double change = ms([&] { ag.WriteFich(n / 2 + 1, ev, mode); });
    line("one change through the editor", change, writeFloor, "aim < 3 x floor");
    EvAgenda loin = ev;
    loin.setDate(loin.date().addDays(40));  // a new date: the event moves and the file is written whole
    mode = 0;
    line("one change that moves the event (new date)", ms([&] { ag.WriteFich(n / 2 + 1, loin, mode); }), writeFloor,
         "aim < 3 x floor");
    line("planner refill after the change", fillMs(w, [] {}), readFloor, "aim < 50 ms");

    // An alert: its start written in place, its end written back in order and re-read.
    AgendaEngine &eng = AgendaEngine::shared();
    const long a = n / 2 + 7;
    EvAgenda alerte;
    eng.readRecord(a, &alerte);
    // An alert opens at its own time and closes when the user acts: never within
    // a blink of the last write, when the engine checks its copy against the disk.
    auto later = [] {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 200)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    };
    later();
    alerte.alerteEnCours = 1;
    line("alert open (record written in place)", ms([&] { eng.writeInPlace(a, alerte); }), recordFloor, "aim < 5 ms");
    alerte.alerteEnCours = 0;
    later();
    const double close = ms([&] {
        int m = 0;
        ag.WriteFich(a, alerte, m);
        ag.AfficheEvent(ag.readFich());
    });
    line("alert close (same moment: stays in place)", close, recordFloor, "aim < 5 ms");
    alerte.setDate(alerte.date().addDays(1));
    const double moved = ms([&] {
        int m = 0;
        ag.WriteFich(a, alerte, m);
        ag.AfficheEvent(ag.readFich());
    });
    line("alert close (moved to the next day)", moved, writeFloor, "");
    fillMs(w, [] {});

    // Idle, the editor and the planner open, after the changes and alerts.
    QCoreApplication::processEvents();
    const double idle = rssMb();
    std::printf("  %-46s %10.1f MB   file %6.1f MB   (process before load %.1f MB)  aim < 80 MB\n", "idle memory",
                idle, double(taille) / 1e6, rss0);

    // The search, its results on screen: the simplest way is one loop over the
    // decoded records (scanFloor).
    ag.show();
    QCoreApplication::processEvents();
    line("search with no match", searchMs(ag, QStringLiteral("zzz introuvable")), scanFloor, "aim < 300 ms");
    const double all = searchMs(ag, QStringLiteral("événement"));
    QCoreApplication::processEvents();
    std::printf("  %-46s %10.1f ms   %.2f us per event (grows linearly)\n", "search matching every event", all,
                all * 1000.0 / double(n));
    // Both result lists list every event now.
    std::printf("  %-46s %10.1f MB   idle %6.1f MB   +%.1f MB (%ld lines in each list)\n",
                "memory after a search listing every event", rssMb(), idle, rssMb() - idle,
                long(ag.search()->resultNumbers().size()));
    // A key typed in the planner's box meanwhile: its completion reads the listed lines.
    w.cmbSearch->lineEdit()->setFocus();
    const double key = ms([&] {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Z, Qt::NoModifier, QStringLiteral("z"));
        QApplication::sendEvent(w.cmbSearch->lineEdit(), &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Z, Qt::NoModifier, QStringLiteral("z"));
        QApplication::sendEvent(w.cmbSearch->lineEdit(), &release);
    });
    std::printf("  %-46s %10.1f ms\n", "a key in the planner's box over those lines", key);
    searchMs(ag, QStringLiteral("zzz introuvable"));
    QCoreApplication::processEvents();
    std::printf("  %-46s %10.1f MB   idle %6.1f MB\n", "memory once the lists are emptied", rssMb(), idle);

    Forms::unload<frmHebdo>();
    Forms::unload<frmAgenda>();
    AgendaEngine::releaseShared();
    QCoreApplication::processEvents();
}

}  // namespace

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ScriptedDialogs silent;  // no box may stop a benchmark
    RecordingTone tone;
    Program::setEndHandlerForTests([](int) {});
    Clock::setFixed(QDateTime(kToday, QTime(12, 0, 0)));
    const QStringList args = app.arguments();
    if (args.size() == 6 && args[1] == QLatin1String("run")) {
        run(args[2].toLong(), args[3], args[4].toDouble(), args[5] == QLatin1String("cleaning"));
        return 0;
    }
    // Each size in a process of its own, so that its memory figure is its own;
    // this process makes the agenda and runs the search's floor.
    QList<long> tailles = {10000, 30000, 100000};
    if (args.size() == 2)
        tailles = {args[1].toLong()};
    for (const long n : tailles) {
        QTemporaryDir tmp;
        QDir().mkpath(tmp.path() + "/data/agenda");
        QDir().mkpath(tmp.path() + "/data/tmp-agenda");
        double scanFloor = 0;
        {
            const QByteArray agenda = makeAgenda(n);
            SafeFile::writeWhole(tmp.path() + "/data/agenda/agenda.dat", agenda);
            scanFloor = scanFloorMs(agenda);
        }
        for (const char *jour : {"usual", "cleaning"}) {
            QProcess p;
            p.setProcessChannelMode(QProcess::ForwardedChannels);
            p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("run"), QString::number(n), tmp.path(),
                                                              QString::number(scanFloor), QString::fromLatin1(jour)});
            p.waitForFinished(-1);
        }
    }
    return 0;
}
