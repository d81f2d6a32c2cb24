// The agenda's waits on large agendas (10,000, 30,000 and 100,000 events over two
// years around today), through the real windows: the planner's week, one change
// through the editor, an alert's opening and closing, the search, idle memory,
// an agenda whose events all fall on one day, and an import through its window.
// Each figure is printed beside its floor (the same work done the simplest way)
// and its aim; a wait for the planner ends, as its floor does, when the filled
// week has been painted. The windows are real: on the X display named by DISPLAY
// when one is set (CORVANE_BENCH_OFFSCREEN=1 keeps them off screen), else off screen.
// A figure that could not be measured is said on its own line and fails the run.
#include "AgendaGenerator.h"
#include "BenchReport.h"

#include "agenda/core/frmAgenda.h"
#include "agenda/core/frmAlert.h"
#include "agenda/core/frmAlerteProg.h"
#include "agenda/engine/AgendaEngine.h"
#include "agenda/engine/AgendaSession.h"
#include "agenda/engine/EventSearch.h"
#include "agenda/engine/EvAgenda.h"
#include "agenda/engine/Windows1252.h"
#include "agenda/planner/frmHebdo.h"
#include "agenda/planner/frmImport.h"
#include "agenda/settings/AgendaSettings.h"
#include "agenda/engine/ExchangeFormat.h"
#include "agenda/engine/ImportMerge.h"
#include "common/Forms.h"
#include "common/fonctionsTrov.h"
#include "platform/Clock.h"
#include "platform/DataRoot.h"
#include "platform/Memory.h"
#include "platform/Dialogs.h"
#include "platform/Program.h"
#include "platform/Registry.h"
#include "platform/SafeFile.h"
#include "platform/Tone.h"
#include "shell/AgendaWiring.h"

#include <QApplication>
#include <QPushButton>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QAbstractListModel>
#include <functional>
#include <QStringListModel>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QPointer>
#include <QWindow>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QDate kToday(2030, 5, 15);  // a Wednesday

BenchReport &report = BenchReport::process();

// The machine's load when a run starts: the figures are read beside it.
QString loadAverage() {
    QFile f(QStringLiteral("/proc/loadavg"));
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("unknown");
    return QString::fromLatin1(f.readAll()).section(u' ', 0, 2);
}

// n events over two years around today, or all on today, as the editor accepts them.
QByteArray makeAgenda(long n, bool oneDay = false) {
    return AgendaGenerator::records(n, {.middle = kToday, .oneDay = oneDay});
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

// The event loop's longest stall while `done` is not yet true: a 1 ms probe timer
// notes the gaps between its firings, as a user's key or paint would wait.
struct Wait {
    double total = 0;    // until done and the loop has turned once more
    double stall = 0;    // the longest time the loop did not answer
};
Wait waitWithProbe(const std::function<void()> &start, const std::function<bool()> &done) {
    QElapsedTimer clock;
    double last = 0, stall = 0, end = -1;
    QTimer probe;
    probe.setTimerType(Qt::PreciseTimer);
    probe.setInterval(1);
    bool turned = false;
    QObject::connect(&probe, &QTimer::timeout, [&] {
        const double t = double(clock.nsecsElapsed()) / 1e6;
        stall = std::max(stall, t - last);
        last = t;
        if (end >= 0)
            turned = true;
    });
    clock.start();
    probe.start();
    start();
    while (!turned) {
        if (end < 0 && done())
            end = double(clock.nsecsElapsed()) / 1e6;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
    }
    stall = std::max(stall, double(clock.nsecsElapsed()) / 1e6 - last);
    return {double(clock.nsecsElapsed()) / 1e6, stall};
}

Wait searchWait(frmAgenda &ag, const QString &texte) {
    EventSearch *s = ag.search();
    return waitWithProbe([&] { s->start(texte); }, [&] { return s->state() == EventSearch::State::Finished; });
}

void line(const char *what, double figure, double floor, const char *aim, const char *note = "") {
    std::printf("  %-50s %10.1f ms   floor %8.1f ms   x%-6.1f %s%s\n", what, figure, floor, floor > 0 ? figure / floor : 0.0,
                aim, note);
}

// The file as it lies on disk (outside the clock, the floors' copy of the
// agenda the engine holds in memory).
QByteArray readAll(const QString &chemin) {
    QFile f(chemin);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

constexpr qsizetype L = EvAgenda::kLength;

// The agenda's file as the floors take it once the program runs: mapped, not
// copied to the heap, so that what a floor lets go never stays among the
// program's own freed blocks in the process's memory figures.
struct Mapped {
    QFile file;
    QByteArray bytes;
    explicit Mapped(const QString &chemin) : file(chemin) {
        if (file.open(QIODevice::ReadOnly) && file.size() > 0)
            if (uchar *p = file.map(0, file.size()))
                bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(p), qsizetype(file.size()));
    }
};

// A copy just read is cold: the engine's copy was touched by its last use. The
// floors' copy is touched once before the clock starts, to start as the engine does.
void touch(const QByteArray &bytes) {
    unsigned char sum = 0;
    for (qsizetype i = 0; i < bytes.size(); i += 64)
        sum += uchar(bytes[i]);
    volatile unsigned char keep = sum;
    (void)keep;
}

double oleOfRecord(const char *r) {
    double d;
    std::memcpy(&d, r + EvAgenda::kOffDate, sizeof d);  // little-endian, as this machine
    return d;
}

QDate dateOfRecord(const char *r) { return fonctionsTrov::OleVersDate(oleOfRecord(r)); }

QString titleOfRecord(const char *r) { return Windows1252::decode(r + EvAgenda::kOffTitre, EvAgenda::kTitre).trimmed(); }

// A line of a search's results or of a day's list: the event's date and its title.
QString resultLine(const char *r) { return fonctionsTrov::DateTexte(dateOfRecord(r)) + u' ' + titleOfRecord(r); }

// Paints a floor's own widget at once (the program's windows are left alone).
void paintNow(QAbstractScrollArea &view) { view.viewport()->repaint(); }

// A list of records that makes a line from its record only when a view asks for
// that row, as the editor's lists draw their rows.
struct RecordLines : QAbstractListModel {
    const QByteArray *records = nullptr;
    QList<qsizetype> rows;
    std::function<QString(const char *)> lineOf;
    explicit RecordLines(std::function<QString(const char *)> line) : lineOf(std::move(line)) {}
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(rows.size()); }
    QVariant data(const QModelIndex &index, int role) const override {
        if (role != Qt::DisplayRole && role != Qt::EditRole)
            return {};
        return lineOf(records->constData() + rows.at(index.row()) * L);
    }
    void show(const QByteArray *bytes, QList<qsizetype> found) {
        beginResetModel();
        records = bytes;
        rows = std::move(found);
        endResetModel();
    }
};

qint16 int16OfRecord(const char *r, int offset) {
    qint16 v;
    std::memcpy(&v, r + offset, sizeof v);  // little-endian, as this machine
    return v;
}

// The editor's load done the simplest way, its window not yet shown as the
// editor's is not: the file read, each record's date checked, the records (kept
// in date order by every write) put in a list that makes a title when it shows
// it, the first alert's record made the list's current line, and that record's
// day listed.
struct PlainLoad {
    QByteArray bytes;
    RecordLines titles{titleOfRecord};
    QComboBox list;
    QStringListModel dayLines;
    QListView day;
    PlainLoad() {
        list.setModel(&titles);
        day.setModel(&dayLines);
    }
    double run(const QString &chemin) {
        const double t = ms([&] {
            bytes = readAll(chemin);
            const qsizetype n = bytes.size() / L;
            QList<qsizetype> valid;
            valid.reserve(n);
            for (qsizetype i = 0; i < n; ++i)
                if (dateOfRecord(bytes.constData() + i * L).isValid())
                    valid.append(i);
            titles.show(&bytes, std::move(valid));
            qsizetype shown = 0;
            for (qsizetype k = 0; k < titles.rows.size(); ++k) {
                const char *r = bytes.constData() + titles.rows[k] * L;
                if (int16OfRecord(r, EvAgenda::kOffAlerteEnCours) == 1
                    || Rappel::isActive(int16OfRecord(r, EvAgenda::kOffCodeRappel))) {
                    shown = k;
                    break;
                }
            }
            list.setCurrentIndex(titles.rows.isEmpty() ? -1 : int(shown));
            QStringList lines;
            if (!titles.rows.isEmpty()) {
                const double jour = oleOfRecord(bytes.constData() + titles.rows[shown] * L);
                for (const qsizetype i : titles.rows)
                    if (oleOfRecord(bytes.constData() + i * L) == jour)
                        lines.append(resultLine(bytes.constData() + i * L));
            }
            dayLines.setStringList(lines);
        });
        titles.show(nullptr, {});
        dayLines.setStringList({});
        bytes.clear();
        return t;
    }
};

// Runs the loop until `done`, for at most `limitMs`; false when it never came.
bool loopUntil(const std::function<bool()> &done, int limitMs = 10000) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > limitMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
    }
    return true;
}

// Notes when one widget (a grid's viewport) is painted, by the event loop as the
// user's screen gets it; `counts`, when given, says whether a paint now shows the
// result waited for. The loop that delivered the paint has flushed it to the window.
struct PaintsOf : QObject {
    std::function<bool()> counts;
    bool painted = false;
    explicit PaintsOf(QWidget *w, std::function<bool()> c = {}) : counts(std::move(c)) { w->installEventFilter(this); }
    bool eventFilter(QObject *, QEvent *e) override {
        if (e->type() == QEvent::Paint && (!counts || counts()))
            painted = true;
        return false;
    }
};

// The planner's week done the simplest way: every record of the agenda held in
// memory compared with the week, each of the week's record numbers put in the
// cell of its day and hour of a plain table, as the planner's cells hold them.
void plainWeekCells(QTableWidget &grid, const QByteArray &records, const QDate &monday) {
    QString cells[24][7];
    const double first = fonctionsTrov::DateVersOle(monday);
    const qsizetype n = records.size() / L;
    for (qsizetype i = 0; i < n; ++i) {
        const char *r = records.constData() + i * L;
        const double ole = oleOfRecord(r);
        if (!(ole >= first && ole < first + 7))
            continue;
        const char *h = r + EvAgenda::kOffHeureDebut;
        const int hour = std::clamp((h[0] - '0') * 10 + (h[1] - '0'), 0, 23);
        cells[hour][int(ole - first)] += QString::number(i + 1) + QStringLiteral(", ");
    }
    grid.clearContents();
    for (int hour = 0; hour < 24; ++hour)
        for (int day = 0; day < 7; ++day)
            if (!cells[hour][day].isEmpty())
                grid.setItem(hour, day, new QTableWidgetItem(cells[hour][day]));
}

// That week put in a plain table on screen, until the loop has painted it: the
// floor of a change of the week shown.
struct PlainWeek {
    QTableWidget grid{24, 7};
    PlainWeek() {
        grid.resize(800, 600);
        grid.setWordWrap(false);
        grid.show();
        loopUntil([] { return false; }, 200);  // mapped and first painted before any clock
    }
    double fill(const QByteArray &records, const QDate &monday) {
        touch(records);
        bool shown = false;
        const double t = ms([&] {
            plainWeekCells(grid, records, monday);
            PaintsOf painted(grid.viewport());
            shown = loopUntil([&] { return painted.painted; }, 2000);
        });
        if (!shown)
            report.notMeasured("the week shown the simplest way (a floor)", "its table was not painted within 2 s");
        return t;
    }
};

// The planner's opening done the simplest way: a plain table made, the week put
// in it, then shown until painted.
double plainWeekOpenMs(const QByteArray &records, const QDate &monday) {
    touch(records);
    std::unique_ptr<QTableWidget> grid;
    std::unique_ptr<PaintsOf> painted;
    bool shown = false;
    const double t = ms([&] {
        grid = std::make_unique<QTableWidget>(24, 7);
        grid->resize(800, 600);
        grid->setWordWrap(false);
        plainWeekCells(*grid, records, monday);
        painted = std::make_unique<PaintsOf>(grid->viewport());
        grid->show();
        shown = loopUntil([&] { return painted->painted; }, 2000);
    });
    if (!shown)
        report.notMeasured("the planner's opening done the simplest way (a floor)",
                           "its table was not painted within 2 s");
    return t;
}

// What the user waits for in the planner: from `start` (which returns the
// planner) until its fill has ended and its grid has been painted since, the
// filled week on screen, as its floor ends at its table's paint. Only a fill
// that ran after `start` counts (a planner held meanwhile fills once let go);
// `also`, when given, is what else the user waits for on screen with it.
struct WeekWait {
    double ms = 0;
    bool refilled = false;  // the planner filled its week again
    bool painted = false;   // its grid was painted after the fill (a fill that changes nothing is not)
    QString heldBy;         // the window that held the agenda instead, when one opened
};

// A window that greys the agenda's windows and waits for the user: the planner
// stays held (not refilled) while it is open.
QString agendaHeldBy() {
    if (frmAlerteProg *d = Forms::find<frmAlerteProg>(); d && d->isVisible())
        return d->windowTitle();
    return QString();
}
WeekWait weekShown(const std::function<frmHebdo &()> &start, const std::function<bool()> &also = {}) {
    WeekWait out;
    QElapsedTimer clock;
    clock.start();
    frmHebdo &w = start();
    int slices = 0;
    const QMetaObject::Connection c = QObject::connect(w.TimerFeel, &QTimer::timeout, [&slices] { ++slices; });
    const bool filling = w.TimerFeel->isActive();
    auto filled = [&] { return (filling || slices > 0) && !w.TimerFeel->isActive(); };
    PaintsOf grid(w.MSHF->viewport(), filled);
    double filledAt = -1;
    const double startedAt = double(clock.nsecsElapsed()) / 1e6;
    while (!grid.painted || (also && !also())) {
        out.heldBy = agendaHeldBy();
        if (!out.heldBy.isEmpty())
            break;
        const double now = double(clock.nsecsElapsed()) / 1e6;
        if (filledAt < 0 && filled())
            filledAt = now;
        if (filledAt >= 0 && now - filledAt > 1000)
            break;  // a week that changed nothing on screen is not painted again
        if (filledAt < 0 && now - startedAt > 60000)
            break;  // never refilled
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
    }
    out.painted = grid.painted && (!also || also());
    out.ms = out.painted ? double(clock.nsecsElapsed()) / 1e6 : filledAt;
    QObject::disconnect(c);
    out.refilled = filling || slices > 0;
    return out;
}

WeekWait weekShown(frmHebdo &w, const std::function<void()> &start, const std::function<bool()> &also = {}) {
    return weekShown(
        [&]() -> frmHebdo & {
            start();
            return w;
        },
        also);
}

// The planner's fill run to its end, outside any clock.
void weekSettled(frmHebdo &w) { loopUntil([&w] { return !w.TimerFeel->isActive(); }, 60000); }

// A planner's wait printed beside its floor; one that did not end with the
// planner refilled is no figure.
bool weekLine(const char *what, const WeekWait &wait, double floor, const char *aim) {
    if (!wait.heldBy.isEmpty()) {
        report.notMeasured(what, "\"" + wait.heldBy.toStdString() + "\" opened and held the agenda");
        return false;
    }
    if (!wait.refilled) {
        report.notMeasured(what, "the planner was not refilled within 60 s");
        return false;
    }
    line(what, wait.ms, floor, aim, wait.painted ? "" : "   (no paint followed the fill: timed to the fill's end)");
    return true;
}

QDate mondayOf(const QDate &d) { return d.addDays(1 - d.dayOfWeek()); }

// A list of records shown the simplest way in list views on screen (one for the
// day's list, two for a search's results): a plain model over the records'
// numbers, each line made from its record when a view asks for it.
struct PlainLists : RecordLines {
    std::vector<std::unique_ptr<QListView>> views;
    PlainLists(int count, std::function<QString(const char *)> line) : RecordLines(std::move(line)) {
        for (int i = 0; i < count; ++i) {
            views.push_back(std::make_unique<QListView>());
            views.back()->setModel(this);
            views.back()->setUniformItemSizes(true);
            views.back()->show();
        }
        QCoreApplication::processEvents();
    }
    void show(const QByteArray *bytes, QList<qsizetype> found) {
        RecordLines::show(bytes, std::move(found));
        for (auto &view : views)
            paintNow(*view);
    }
};

// The search done the simplest way over the agenda held in memory: its bytes
// scanned for the text's bytes, each record holding it listed.
double plainSearchMs(const QByteArray &records, const QString &texte, PlainLists &lists) {
    const QByteArray needle = Windows1252::encode(texte);
    touch(records);
    const double t = ms([&] {
        QList<qsizetype> found;
        const char *base = records.constData(), *p = base, *end = base + records.size();
        while (p < end) {
            const void *q = memmem(p, size_t(end - p), needle.constData(), size_t(needle.size()));
            if (!q)
                break;
            const qsizetype i = (static_cast<const char *>(q) - base) / L;
            if (found.isEmpty() || found.last() != i)
                found.append(i);
            p = static_cast<const char *>(q) + needle.size();
        }
        lists.show(&records, std::move(found));
    });
    lists.show(&records, {});
    return t;
}

// The day's list done the simplest way: every record of the agenda held in memory
// compared with the day, each of that day's listed.
double plainDayListMs(const QByteArray &records, const QDate &day, PlainLists &list) {
    touch(records);
    const double t = ms([&] {
        QList<qsizetype> found;
        const double first = fonctionsTrov::DateVersOle(day);
        const qsizetype n = records.size() / L;
        for (qsizetype i = 0; i < n; ++i) {
            const double ole = oleOfRecord(records.constData() + i * L);
            if (ole >= first && ole < first + 1)
                found.append(i);
        }
        list.show(&records, std::move(found));
    });
    list.show(&records, {});
    return t;
}

// One record of the agenda rewritten where it stands and synced, in a copy of
// the file made (and synced) outside the clock: a floor never writes the
// program's own file, which the program would then read again.
double recordWriteMs(const QString &agenda, qint64 offset, const QString &dir) {
    const QString copie = dir + QStringLiteral("/floor-record.dat");
    SafeFile::writeWhole(copie, Mapped(agenda).bytes);
    QByteArray record(EvAgenda::kLength, '\0');
    bool written = false;
    const double t = ms([&] {
        const int fd = ::open(QFile::encodeName(copie).constData(), O_RDWR);
        written = fd >= 0 && ::pread(fd, record.data(), EvAgenda::kLength, offset) == EvAgenda::kLength
                  && ::pwrite(fd, record.constData(), EvAgenda::kLength, offset) == EvAgenda::kLength
                  && ::fdatasync(fd) == 0;
        if (fd >= 0)
            ::close(fd);
    });
    if (!written)
        report.notMeasured("one record written and synced (a floor)", "the copy's record could not be rewritten");
    QFile::remove(copie);
    return t;
}

// The file's inode: a whole rewrite renames a new file over the old one.
ino_t inodeOf(const QString &chemin) {
    struct stat st {};
    return ::stat(QFile::encodeName(chemin).constData(), &st) == 0 ? st.st_ino : 0;
}

// `bytes` appended to a new file and synced, as the simplest archive would.
double appendMs(const QString &chemin, const QByteArray &bytes) {
    bool written = false;
    const double t = ms([&] {
        const int fd = ::open(QFile::encodeName(chemin).constData(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        qsizetype at = 0;
        while (fd >= 0 && at < bytes.size()) {
            const ssize_t n = ::write(fd, bytes.constData() + at, size_t(bytes.size() - at));
            if (n <= 0)
                break;
            at += n;
        }
        written = fd >= 0 && at == bytes.size() && ::fdatasync(fd) == 0;
        if (fd >= 0)
            ::close(fd);
    });
    QFile::remove(chemin);
    if (!written)
        report.notMeasured("the archived events appended and synced (a floor)", "the file could not be written");
    return t;
}

// Keys typed into a box, one character at a time, as the user types them.
void typeText(QLineEdit *box, const QString &texte) {
    for (const QChar c : texte) {
        const int key = c.toUpper().unicode();  // Qt's key codes of Latin-1 characters
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
        QApplication::sendEvent(box, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(c));
        QApplication::sendEvent(box, &release);
    }
}

// Notes when a window of type W is painted: on screen for the user, not only shown.
template <typename W> struct PaintWatch : QObject {
    bool painted = false;
    PaintWatch() { qApp->installEventFilter(this); }
    ~PaintWatch() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject *o, QEvent *e) override {
        if (e->type() == QEvent::Paint && o->isWidgetType()) {
            auto *w = static_cast<QWidget *>(o);
            if (qobject_cast<W *>(w->window()) && w->window()->isVisible())
                painted = true;
        }
        return false;
    }
};

// Notes when one given window is painted.
struct PaintOf : QObject {
    const QWidget *target;
    bool painted = false;
    explicit PaintOf(const QWidget *w) : target(w) { qApp->installEventFilter(this); }
    ~PaintOf() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject *o, QEvent *e) override {
        if (e->type() == QEvent::Paint && o->isWidgetType() && static_cast<QWidget *>(o)->window() == target)
            painted = true;
        return false;
    }
};

// An alert opens at its own time and closes when the user acts: never within a
// blink of the last write, when the engine checks its copy against the disk.
void later() {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 200)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

void prepareData(const QString &dir, bool cleaningDay) {
    DataRoot::setRoot(dir + "/data");
    Registry::setFolderForTests(dir + "/registry");
    // The cleaning of old events runs at most every 15 days, at the editor's load:
    // the usual load finds it done today. On a cleaning day the events older than
    // ten months (the shortest age the settings offer) go to the archive: those
    // of the agenda's first 65 days.
    const QString lastClean = DataRoot::path(QStringLiteral("tmp-agenda\\lastClean.txt"));
    Registry::write(QStringLiteral("Agenda\\Settings\\TimeClean"), QStringLiteral("10"));
    if (cleaningDay)
        QFile::remove(lastClean);
    else
        SafeFile::writeWhole(lastClean, (fonctionsTrov::DateTexte(kToday) + QStringLiteral("\r\n")).toLatin1());
}

// An alert's window done the simplest way: a plain window made with the event's
// title and comment, shown until painted.
double plainAlertWindowMs(const EvAgenda &ev);

// The event the editor changes (from 1): the first from the middle of the file
// that is neither an appointment (whose save offers to program an alert, a window
// that waits for the user) nor an active alert (which would ring meanwhile).
long editedRecord(const QByteArray &records) {
    const qsizetype n = records.size() / L;
    for (qsizetype i = n / 2; i < n; ++i) {
        const int code = int16OfRecord(records.constData() + i * L, EvAgenda::kOffCodeRappel);
        if (!Rappel::isAppointment(code) && !Rappel::isActive(code))
            return long(i + 1);
    }
    return 0;
}

// One size, in a process of its own over the agenda the launcher wrote in `dir`:
// its memory figure is the program's own, with no copy of the agenda held by the bench.
void run(long n, const QString &dir, bool cleaningDay) {
    prepareData(dir, cleaningDay);
    const QString chemin = DataRoot::path(QStringLiteral("agenda\\agenda.dat"));
    const QString archive = DataRoot::path(QStringLiteral("tmp-agenda\\full_archives.dat"));
    const qint64 taille = QFileInfo(chemin).size();

    std::printf("%ld events (%.1f MB), %s, load average %s\n", n, double(taille) / 1e6,
                cleaningDay ? "a cleaning day" : qPrintable(QGuiApplication::platformName()), qPrintable(loadAverage()));
    const double rss0 = rssMb();

    if (cleaningDay) {
        // The cleaning is timed within the load itself, from the moment it finds
        // itself due until lastClean.txt says it was made.
        QElapsedTimer horloge;
        double debut = -1, fin = -1;
        AgendaEngine::shared().atCleaningStep = [&](AgendaEngine::CleaningStep step) {
            if (step == AgendaEngine::CleaningStep::Started)
                debut = double(horloge.nsecsElapsed()) / 1e6;
            else if (step == AgendaEngine::CleaningStep::DateWritten)
                fin = double(horloge.nsecsElapsed()) / 1e6;
        };
        const qint64 archiveAvant = QFileInfo(archive).size();
        horloge.start();
        const double loadMs = ms([&] { Forms::get<frmAgenda>(); });
        AgendaEngine::shared().atCleaningStep = nullptr;
        const long archived = long((QFileInfo(archive).size() - archiveAvant) / L);
        const long avant = long(taille / L), apres = long(QFileInfo(chemin).size() / L);
        std::printf("  events archived: %ld   (the agenda went from %ld to %ld events, the archive grew by %ld "
                    "records; archiving age %d months)\n",
                    avant - apres, avant, apres, archived, AgendaSettings::current().archiveMonths);
        // The cleaning's floor: the archived records appended to a file and the kept
        // ones written whole, each synced, as the simplest program would.
        const QByteArray added = readAll(archive).mid(archiveAvant);
        const QByteArray kept = readAll(chemin);
        const double appendFloor = appendMs(dir + "/floor-archive.dat", added);
        const double keptFloor = ms([&] { SafeFile::writeWhole(dir + "/floor.dat", kept); });
        const double cleanFloor = appendFloor + keptFloor;
        QFile::remove(dir + "/floor.dat");
        char quoi[128];
        std::snprintf(quoi, sizeof quoi, "editor load on a cleaning day (%ld of %ld archived)", avant - apres, avant);
        const char *part = "  the cleaning's share of the wait";
        if (debut < 0 || fin < debut) {
            report.notMeasured(quoi, "the load did not make its cleaning");
            report.notMeasured(part, "the load did not make its cleaning");
        } else if (archived <= 0 || avant == apres) {
            report.notMeasured(quoi, "the cleaning archived nothing");
            report.notMeasured(part, "the cleaning archived nothing");
        } else {
            const double cleaning = fin - debut;
            // The load's floor: the rest of this very load, and the cleaning done the simplest way.
            line(quoi, loadMs, loadMs - cleaning + cleanFloor, "aim < 1.5 x floor");
            std::printf("  %-50s %10.1f ms   (this load without its cleaning)\n", "  the rest of the load",
                        loadMs - cleaning);
            line(part, cleaning, cleanFloor, "aim < 2 x floor");
        }
        std::printf("  %-50s %10.1f ms   + the kept ones written whole and synced %.1f ms\n",
                    "  floor: the archived appended and synced", appendFloor, keptFloor);
        Forms::unload<frmAgenda>();
        AgendaEngine::releaseShared();
        return;
    }

    // The load's floor and the write floors, before the load.
    double loadFloor = 0, writeFloor = 0;
    {
        PlainLoad plain;
        loadFloor = plain.run(chemin);
        const QByteArray tout = readAll(chemin);
        writeFloor = ms([&] { SafeFile::writeWhole(dir + "/floor.dat", tout); });
        QFile::remove(dir + "/floor.dat");
    }
    const long milieu = editedRecord(readAll(chemin));
    const double recordFloor = milieu > 0 ? recordWriteMs(chemin, (milieu - 1) * L, dir) : 0;
    Memory::releaseFreed();  // what the floors freed is not the program's

    frmAgenda *agp = nullptr;
    const double loadMs = ms([&] { agp = &Forms::get<frmAgenda>(); });
    frmAgenda &ag = *agp;
    ag.findChild<QTimer *>(QStringLiteral("Timer1"))->stop();  // no alert rings during the measures
    line("editor load (verification, index, lists)", loadMs, loadFloor, "");

    // The planner's figures, each until its filled week is painted, beside the
    // same week shown the simplest way until painted. The plain table is painted
    // once first, so that the open's floor does not pay the process's first paint.
    // The floors' copy of the agenda is dropped before the memory figures.
    // Each floor and each figure starts once the windows' earlier paints are done
    // (an alert closed leaves the windows under it to repaint).
    auto plainWeek = std::make_unique<PlainWeek>();
    const double openFloor = plainWeekOpenMs(Mapped(chemin).bytes, mondayOf(kToday));
    auto weekFloor = [&](const QDate &day) {
        later();
        const Mapped agenda(chemin);
        return plainWeek->fill(agenda.bytes, mondayOf(day));
    };
    later();
    frmHebdo *wp = nullptr;
    const WeekWait open = weekShown([&]() -> frmHebdo & {
        wp = &Forms::get<frmHebdo>();
        wp->show();
        return *wp;
    });
    frmHebdo &w = *wp;
    weekLine("planner open, current week (middle of the file)", open, openFloor, "aim < 50 ms");
    auto weekChange = [&](const char *what, const std::function<void()> &start, const QDate &day) {
        later();
        const WeekWait wait = weekShown(w, start);
        weekLine(what, wait, weekFloor(day), "aim < 50 ms");
    };
    weekChange("week change (next week)", [&] { w.cmdSemPlusMoins[1]->click(); }, kToday.addDays(7));
    weekChange("refresh", [&] { w.RemplirGrille(); }, kToday.addDays(7));
    weekChange("week of the last records", [&] { w.MonthView1_DateClick(kToday.addDays(364)); }, kToday.addDays(364));
    weekShown(w, [&] { w.MonthView1_DateClick(kToday); });

    // One change through the editor, as the user makes it: the record in the
    // middle shown, a new title typed, then its save button; the user waits for
    // the editor showing the saved event again and the planner's refilled week.
    // The floor is the write done the simplest way and the week shown the simplest way.
    ag.show();
    auto *titre = ag.findChild<QComboBox *>(QStringLiteral("cmbNameEvent"))->lineEdit();
    auto *date = ag.findChild<QLineEdit *>(QStringLiteral("txtDate"));
    auto *enregistrer = ag.findChild<QPushButton *>(QStringLiteral("cmdValid"));
    auto save = [&](QLineEdit *box, const QString &texte) {
        ag.AfficheEvent(milieu);
        later();
        box->setFocus();
        box->selectAll();
        typeText(box, texte);
        QCoreApplication::processEvents();
        later();
        PaintOf editeur(&ag);
        const WeekWait wait = weekShown(w, [&] { enregistrer->click(); }, [&] { return editeur.painted; });
        // A window the save opened is answered as the user would, so that the run goes on.
        if (frmAlerteProg *d = Forms::find<frmAlerteProg>()) {
            d->cmdNo->click();
            loopUntil([] { return agendaHeldBy().isEmpty(); });
        }
        return wait;
    };
    const char *keeping = "a save keeping its place, editor and planner shown";
    const char *moving = "a save moving the event, editor and planner shown";
    if (milieu <= 0) {
        report.notMeasured(keeping, "the agenda holds no event the editor could change without a window opening");
        report.notMeasured(moving, "the agenda holds no event the editor could change without a window opening");
    } else {
        std::printf("  the event changed: record %ld of %ld\n", milieu, n);
        const WeekWait change = save(titre, QStringLiteral("modifié"));
        double semaine = weekFloor(kToday);
        if (weekLine(keeping, change, recordFloor + semaine, "aim < 50 ms"))
            std::printf("  %-50s %10.1f ms   + the week shown the simplest way %.1f ms\n",
                        "  floor: one record written and synced", recordFloor, semaine);
        const QDate loin = dateOfRecord(Mapped(chemin).bytes.constData() + (milieu - 1) * L).addDays(40);
        const ino_t avantDeplacement = inodeOf(chemin);
        const WeekWait move = save(date, fonctionsTrov::DateTexte(loin));  // the event moves: the file is written whole
        semaine = weekFloor(kToday);
        if (inodeOf(chemin) == avantDeplacement)
            report.notMeasured(moving, "the save of a new date did not rewrite the file");
        else if (weekLine(moving, move, writeFloor + semaine, "aim < 3 x floor"))
            std::printf("  %-50s %10.1f ms   + the week shown the simplest way %.1f ms\n",
                        "  floor: the file written whole and synced", writeFloor, semaine);
    }

    // An alert, as the user meets it: its window on screen, then its close (the
    // record written back in order, the editor and the planner refilled).
    QCoreApplication::processEvents();
    const char *alertOpen = "alert open (record written, window painted)";
    const char *alertClose = "alert close (refill)";
    const long a = ag.numAlerte;
    if (a > 0) {
        // The first alert of the file rings one second after its start time, as
        // the agenda's one-second check meets it.
        EvAgenda alerte = ag.evAlerte;
        Clock::setFixed(
            QDateTime(alerte.date(), QTime::fromString(alerte.heureDebut, QStringLiteral("hh:mm:ss"))).addSecs(1));
        // The open's floor: its record written and synced where it stands, and a
        // plain window with its texts shown until painted.
        const double alertFloor = recordWriteMs(chemin, (a - 1) * L, dir) + plainAlertWindowMs(alerte);
        later();
        bool ouverte = false;
        PaintWatch<frmAlert> peinte;
        const double openAlert = ms([&] {
            ag.alertCheck();
            ouverte = loopUntil([&] { return peinte.painted; });
        });
        if (ouverte) {
            line(alertOpen, openAlert, alertFloor, "aim < 100 ms");
            later();
            frmAlert *fenetre = Forms::find<frmAlert>();
            const ino_t avant = inodeOf(chemin);
            const WeekWait closeAlert = weekShown(w, [&] { fenetre->cmdClose->click(); });
            const bool deplace = inodeOf(chemin) != avant;  // a move renames a new file over the old
            // The close's floor: its write done the simplest way (one record written
            // and synced where it keeps its place, the file written whole when the
            // close's new date moves the record) and the week shown the simplest way.
            double ecriture = 0;
            if (deplace) {
                const Mapped tout(chemin);
                ecriture = ms([&] { SafeFile::writeWhole(dir + "/floor.dat", tout.bytes); });
                QFile::remove(dir + "/floor.dat");
            } else {
                ecriture = recordWriteMs(chemin, (a - 1) * L, dir);
            }
            const double semaine = weekFloor(kToday);
            if (weekLine(deplace ? "alert close (record moved, file rewritten, refill)"
                                 : "alert close (written back in place, refill)",
                         closeAlert, ecriture + semaine, "aim < 100 ms"))
                std::printf("  %-50s %10.1f ms   + the week shown the simplest way %.1f ms\n",
                            deplace ? "  floor: the file written whole and synced"
                                    : "  floor: one record written and synced",
                            ecriture, semaine);
            if (!loopUntil([] { return !Forms::exists<frmAlert>(); }))
                report.notMeasured(alertClose, "the alert's window did not go");
        } else {
            const std::string why = "the alert of record " + std::to_string(a) + " did not open"
                                    + (agendaHeldBy().isEmpty() ? "" : " (\"" + agendaHeldBy().toStdString() + "\" held the agenda)");
            report.notMeasured(alertOpen, why);
            report.notMeasured(alertClose, why);
        }
        Clock::setFixed(QDateTime(kToday, QTime(12, 0, 0)));
        ag.findChild<QTimer *>(QStringLiteral("Timer1"))->stop();
    } else {
        report.notMeasured(alertOpen, "no active alert in this agenda");
        report.notMeasured(alertClose, "no active alert in this agenda");
    }
    weekSettled(w);
    plainWeek.reset();

    // Idle, the editor and the planner open, after the changes and alerts, beside
    // the same windows over an empty agenda (in a process of its own) holding the
    // agenda's bytes once.
    QCoreApplication::processEvents();
    const double idle = rssMb();
    bool emptyMeasured = false;
    const double empty = readAll(dir + "/empty-idle.txt").toDouble(&emptyMeasured);
    const double held = empty + double(taille) / 1e6;
    if (idle <= 0) {
        report.notMeasured("idle memory", "this process's resident size could not be read");
    } else if (!emptyMeasured || empty <= 0) {
        report.notMeasured("idle memory", "the same windows over an empty agenda gave no figure (run \"usual\" from "
                                          "the launcher)");
    } else {
        std::printf("  %-50s %10.1f MB   floor %8.1f MB   x%-6.2f aim < 1.1 x floor\n", "idle memory", idle, held,
                    idle / held);
        std::printf("  %-50s %10.1f MB   + the file %.1f MB   (this process before the load %.1f MB)\n",
                    "  floor: the same windows over an empty agenda", empty, double(taille) / 1e6, rss0);
    }

    // The search, its results on screen in both lists (the editor's and the
    // planner's box). Its floors come after the memory figures, which the bench's
    // own copy of the agenda would swell.
    ag.show();
    QCoreApplication::processEvents();
    const Wait none = searchWait(ag, QStringLiteral("zzz introuvable"));
    const Wait all = searchWait(ag, QStringLiteral("événement"));
    const long listed = long(ag.search()->resultNumbers().size());
    const double afterAll = rssMb();
    // A key typed in the planner's box meanwhile: its completion reads the listed lines.
    auto typeKey = [](QLineEdit *box) {
        box->setFocus();
        return ms([&] { typeText(box, QStringLiteral("z")); });
    };
    const double key = typeKey(w.cmbSearch->lineEdit());
    searchWait(ag, QStringLiteral("zzz introuvable"));
    QCoreApplication::processEvents();
    const double emptied = rssMb();

    double noneFloor = 0, allFloor = 0, keyFloor = 0;
    {
        PlainLists lists(2, resultLine);
        const QByteArray enMemoire = readAll(chemin);
        noneFloor = plainSearchMs(enMemoire, QStringLiteral("zzz introuvable"), lists);
        allFloor = plainSearchMs(enMemoire, QStringLiteral("événement"), lists);
        // The key's floor: a line edit completing over the same lines, made once.
        QStringList made;
        for (qsizetype i = 0; i < enMemoire.size() / L; ++i)
            made.append(resultLine(enMemoire.constData() + i * L));
        QStringListModel lines(made);
        QLineEdit box;
        QCompleter completer(&lines);
        box.setCompleter(&completer);
        box.show();
        QCoreApplication::processEvents();
        keyFloor = typeKey(&box);
    }
    line("search with no match", none.total, noneFloor, "aim < 300 ms");
    std::printf("  %-50s %10.1f ms   aim < 50 ms\n", "  longest stall of the window meanwhile", none.stall);
    if (listed != n)
        report.notMeasured("search matching every event, all listed",
                           std::to_string(listed) + " of " + std::to_string(n) + " events listed");
    else
        line("search matching every event, all listed", all.total, allFloor, "aim < 500 ms");
    std::printf("  %-50s %10.1f ms   aim < 50 ms   (%.2f us per event)\n", "  longest stall of the window meanwhile",
                all.stall, all.total * 1000.0 / double(n));
    std::printf("  %-50s %10.1f MB   idle %6.1f MB   +%.1f MB (%ld lines in each list)\n",
                "memory after a search listing every event", afterAll, idle, afterAll - idle, listed);
    line("a key in the planner's box over those lines", key, keyFloor, "");
    std::printf("  %-50s %10.1f MB   idle %6.1f MB\n", "memory once the lists are emptied", emptied, idle);

    Forms::unload<frmHebdo>();
    Forms::unload<frmAgenda>();
    AgendaEngine::releaseShared();
    QCoreApplication::processEvents();
}

double plainAlertWindowMs(const EvAgenda &ev) {
    std::unique_ptr<QWidget> fenetre;
    std::unique_ptr<PaintOf> peinte;
    bool shown = false;
    const double t = ms([&] {
        fenetre = std::make_unique<QWidget>();
        auto *mise = new QVBoxLayout(fenetre.get());
        mise->addWidget(new QLabel(ev.titre.trimmed()));
        mise->addWidget(new QLabel(ev.commentaire.trimmed()));
        peinte = std::make_unique<PaintOf>(fenetre.get());
        fenetre->show();
        shown = loopUntil([&] { return peinte->painted; }, 2000);
    });
    if (!shown)
        report.notMeasured("an alert's window done the simplest way (a floor)", "it was not painted within 2 s");
    return t;
}

// The idle memory floor's first part: the editor and the planner open and shown
// over an empty agenda, as the usual run has them when idle.
void runEmpty(const QString &dir, const QString &result) {
    prepareData(dir, false);
    frmAgenda &ag = Forms::get<frmAgenda>();
    ag.findChild<QTimer *>(QStringLiteral("Timer1"))->stop();
    frmHebdo &w = Forms::get<frmHebdo>();
    weekSettled(w);
    w.show();
    ag.show();
    later();
    SafeFile::writeWhole(result, QByteArray::number(rssMb()));
    Forms::unload<frmHebdo>();
    Forms::unload<frmAgenda>();
    AgendaEngine::releaseShared();
}

// Every event on one day: the editor's load shows that day's list.
void runOneDay(long n, const QString &dir) {
    prepareData(dir, false);
    const QString chemin = DataRoot::path(QStringLiteral("agenda\\agenda.dat"));
    double loadFloor = 0;
    {
        PlainLoad plain;
        loadFloor = plain.run(chemin);
    }
    frmAgenda *agp = nullptr;
    const double loadMs = ms([&] { agp = &Forms::get<frmAgenda>(); });
    agp->findChild<QTimer *>(QStringLiteral("Timer1"))->stop();
    line("editor load, every event on one day", loadMs, loadFloor, "aim: as the same events spread");
    agp->show();
    QCoreApplication::processEvents();
    const double shown = ms([&] {
        agp->AfficheEvent(n / 2);
        QCoreApplication::processEvents();
    });
    PlainLists list(1, [](const char *r) {
        return fonctionsTrov::DateTexte(dateOfRecord(r)) + u' '
               + Windows1252::decode(r + EvAgenda::kOffHeureDebut, EvAgenda::kHeure);
    });
    const QByteArray enMemoire = readAll(chemin);
    const double listFloor = plainDayListMs(enMemoire, dateOfRecord(enMemoire.constData() + (n / 2 - 1) * L), list);
    line("  that day's list shown again (another event)", shown, listFloor, "");
    Forms::unload<frmAgenda>();
    AgendaEngine::releaseShared();
}

// An import through its window into the agenda: from the file's choice to the
// window closed, the agenda reloaded and the planner refilled; then the memory.
void runImport(long n, const QString &dir, const QString &fichier, double engineMs) {
    prepareData(dir, false);
    ScriptedDialogs &dialogues = *static_cast<ScriptedDialogs *>(Dialogs::backend());
    frmAgenda &ag = Forms::get<frmAgenda>();
    ag.findChild<QTimer *>(QStringLiteral("Timer1"))->stop();
    frmHebdo &w = Forms::get<frmHebdo>();
    weekSettled(w);
    w.show();
    QCoreApplication::processEvents();
    const double avant = rssMb();
    auto *titres = ag.findChild<QComboBox *>(QStringLiteral("cmbNameEvent"));
    const long before = long(titres->count());  // a new agenda holds its demo event
    // From the file's choice until the window is gone and the planner's refilled
    // week is painted: the planner is held during the import and fills once let go.
    QPointer<frmImport> f;
    const WeekWait importe = weekShown(
        w,
        [&] {
            ag.ImportEv();
            f = &Forms::get<frmImport>();
            dialogues.answerText(fichier);
            f->CmdSource->click();
            f->chkAlerte->setChecked(true);
            f->chkRdv->setChecked(true);
            f->chkDoubl->setChecked(false);
            f->cmdOk->click();
        },
        [&] { return !f || !f->isVisible(); });
    const long now = long(titres->count());
    std::printf("  import of %ld events (%ld now in the agenda)\n", n, now);
    const char *what = "import through its window, week painted";
    if (f && f->isVisible())
        report.notMeasured(what, "the import window did not close");
    else if (now != before + n)
        report.notMeasured(what, std::to_string(now) + " events in the agenda after the import of " + std::to_string(n)
                                     + " into " + std::to_string(before));
    else if (engineMs <= 0)
        report.notMeasured(what, "the engine's own import (its floor) gave no time");
    else
        weekLine(what, importe, engineMs, "aim < 1.2 x engine");
    later();
    std::printf("  %-50s %10.1f MB   before %6.1f MB   aim < before + file size (%.1f MB)\n",
                "memory once the import window is closed", rssMb(), avant,
                double(QFileInfo(DataRoot::path(QStringLiteral("agenda\\agenda.dat"))).size()) / 1e6);
    Forms::unload<frmHebdo>();
    Forms::unload<frmAgenda>();
    AgendaEngine::releaseShared();
}

// The exchange file of the agenda's events, written in a data folder of its own.
void exportOf(const QString &agenda, const QString &fichier, const QString &dir) {
    DataRoot::setRoot(dir);
    QDir().mkpath(dir + "/agenda");
    SafeFile::writeWhole(dir + "/agenda/agenda.dat", readAll(agenda));
    ExchangeFormat::exporterTexte(fichier, {QDate(1753, 1, 1), QDate(9999, 12, 31), true, true});
    SafeFile::writeWhole(dir + "/agenda/agenda.dat", QByteArray());
}

// The engine's own import time (its check, then its merge), in a process of its
// own as the window's import is, into that folder's empty agenda.
double engineImport(const QString &dir, const QString &fichier) {
    DataRoot::setRoot(dir);
    ImportMerge::OptionsImport tout;
    tout.debut = QDate(1753, 1, 1);
    tout.fin = QDate(9999, 12, 31);
    tout.alertes = true;
    tout.rendezVous = true;
    tout.ignorerDoublons = false;
    return ms([&] {
        ImportMerge::verifierFichier(fichier);
        ImportMerge::importer(fichier, tout);
    });
}

void newDataFolder(const QTemporaryDir &tmp, const QByteArray &agenda) {
    QDir().mkpath(tmp.path() + "/data/agenda");
    QDir().mkpath(tmp.path() + "/data/tmp-agenda");
    SafeFile::writeWhole(tmp.path() + "/data/agenda/agenda.dat", agenda);
}

// One measure in a process of its own; a run that failed fails the launcher's too.
void child(const QStringList &args) {
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    p.start(QCoreApplication::applicationFilePath(), args);
    p.waitForFinished(-1);
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        report.notMeasured(("the " + args.value(3) + " run of " + args.value(1) + " events").toStdString(),
                           p.exitStatus() != QProcess::NormalExit ? "it crashed"
                                                                  : "it ended with status " + std::to_string(p.exitCode()));
}

}  // namespace

int main(int argc, char **argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);  // each figure as soon as it is known
    // The agenda windows ask each other through the session, as in the program:
    // the editor's load reads the settings (the archiving age) from the registry.
    AgendaSession::setWiring(&wireAgendaWindows);
    if (qEnvironmentVariableIsEmpty("DISPLAY") || qEnvironmentVariableIsSet("CORVANE_BENCH_OFFSCREEN"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ScriptedDialogs silent;  // no box may stop a benchmark
    RecordingTone tone;
    Program::setEndHandlerForTests([](int) {});
    Clock::setFixed(QDateTime(kToday, QTime(12, 0, 0)));
    const QStringList args = app.arguments();
    if (args.size() >= 5 && args[1] == QLatin1String("run")) {
        const long n = args[2].toLong();
        if (args[4] == QLatin1String("oneday"))
            runOneDay(n, args[3]);
        else if (args[4] == QLatin1String("empty") && args.size() == 6)
            runEmpty(args[3], args[5]);
        else if (args[4] == QLatin1String("engine") && args.size() == 6)
            std::printf("%.3f\n", engineImport(args[3], args[5]));  // its caller reads this line alone
        else if (args[4] == QLatin1String("import") && args.size() == 7)
            runImport(n, args[3], args[5], args[6].toDouble());
        else
            run(n, args[3], args[4] == QLatin1String("cleaning"));
        // A box stood in the user's way: the figures around it are not the ones meant.
        // (The import ends with its own box saying it succeeded.)
        const QString imported = QStringLiteral("Les événements ont été importés avec succès");
        for (const ShownDialog &box : silent.shown)
            if (box.kind == ShownDialog::Message && !(args[4] == QLatin1String("import") && box.text.startsWith(imported)))
                report.notMeasured("the " + args[4].toStdString() + " run's figures",
                                   "a box was shown: \"" + box.caption.toStdString() + "\": " + box.text.toStdString());
        return report.finish();
    }
    // Each measure in a process of its own, so that its memory figure is its own.
    // Arguments: one size, then optionally the runs to make (usual, cleaning, oneday, import).
    QList<long> tailles = {10000, 30000, 100000};
    if (args.size() >= 2)
        tailles = {args[1].toLong()};
    const QStringList runs = args.size() >= 3 ? args.mid(2) : QStringList{"usual", "cleaning", "oneday", "import"};
    for (const long n : tailles) {
        QTemporaryDir tmp;
        newDataFolder(tmp, makeAgenda(n));
        if (runs.contains(QLatin1String("usual"))) {
            QTemporaryDir vide;
            newDataFolder(vide, QByteArray());
            child({QStringLiteral("run"), QString::number(n), vide.path(), QStringLiteral("empty"),
                   tmp.path() + QStringLiteral("/empty-idle.txt")});
        }
        if (runs.contains(QLatin1String("usual")))
            child({QStringLiteral("run"), QString::number(n), tmp.path(), QStringLiteral("usual")});
        if (runs.contains(QLatin1String("cleaning")))
            child({QStringLiteral("run"), QString::number(n), tmp.path(), QStringLiteral("cleaning")});
        if (runs.contains(QLatin1String("oneday"))) {
            QTemporaryDir jour;
            newDataFolder(jour, makeAgenda(n, true));
            child({QStringLiteral("run"), QString::number(n), jour.path(), QStringLiteral("oneday")});
        }
    }
    // The import through its window, of the largest agenda into an empty one.
    if (runs.contains(QLatin1String("import"))) {
        const long n = tailles.last();
        QTemporaryDir source, cible, moteur;
        newDataFolder(source, makeAgenda(n));
        const QString fichier = source.path() + QStringLiteral("/echange.txt");
        exportOf(source.path() + "/data/agenda/agenda.dat", fichier, moteur.path());
        QProcess p;
        p.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("run"), QString::number(n), moteur.path(), QStringLiteral("engine"), fichier});
        p.waitForFinished(-1);
        bool timed = false;
        double engineMs = QString::fromLatin1(p.readAllStandardOutput()).trimmed().toDouble(&timed);
        if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0 || !timed)
            engineMs = 0;  // the import's line says it has no floor
        newDataFolder(cible, QByteArray());
        child({QStringLiteral("run"), QString::number(n), cible.path(), QStringLiteral("import"), fichier,
               QString::number(engineMs)});
    }
    return report.finish();
}
