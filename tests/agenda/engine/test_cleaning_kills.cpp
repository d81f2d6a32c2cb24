// The automatic archiving cut short and the archive's own state: a process
// killed at any step of the cleaning leaves agenda.dat whole, and the next
// start's cleaning finishes the work with every old event in the archive once
// and one dated copy of the agenda as it was;
// an event already archived, wherever it stands in the archive, is never
// appended again; stray bytes at the end of the archive are copied before they
// are dropped or completed; a large archive is read in pieces, never whole.
#include "agenda/engine/AgendaFixtures.h"
#include "agenda/engine/ArchiveAppend.h"
#include "agenda/engine/ArchiveRecords.h"
#include "platform/Clock.h"
#include "platform/SafeFile.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

using fixtures::ev;
using Step = AgendaEngine::CleaningStep;

namespace {

constexpr int L = EvAgenda::kLength;
const QDate kToday(2030, 5, 1);

// `n` events of 2020, old enough to be archived, one a day.
QByteArray old(int n, const QString &name = QStringLiteral("ancien")) {
    QByteArray b;
    for (int i = 0; i < n; ++i)
        b += ev(QDate(2020, 1, 1).addDays(i), QStringLiteral("09:00:00"), QStringLiteral("%1 %2").arg(name).arg(i)).toBytes();
    return b;
}

QByteArray recent(int n) {
    QByteArray b;
    for (int i = 0; i < n; ++i)
        b += ev(kToday.addDays(1 + i), QStringLiteral("10:00:00"), QStringLiteral("futur %1").arg(i)).toBytes();
    return b;
}

// `n` events archived long ago, ten a day from 2000 on.
QByteArray archived(int n) {
    QByteArray b;
    b.reserve(qsizetype(n) * L);
    for (int i = 0; i < n; ++i)
        b += ev(QDate(2000, 1, 1).addDays(i / 10), QStringLiteral("%1:00:00").arg(8 + i % 10, 2, 10, QChar(u'0')),
                QStringLiteral("archivé %1").arg(i))
                 .toBytes();
    return b;
}

QByteArray recordAt(const QByteArray &file, qint64 i) { return file.mid(i * L, L); }

// How many whole records of `file` are `record`, byte for byte.
int copiesOf(const QByteArray &record, const QByteArray &file) {
    int n = 0;
    for (qint64 i = 0; i < file.size() / L; ++i)
        n += recordAt(file, i) == record;
    return n;
}

const QByteArray kLastClean("01/05/2030\r\nJJ/MM/AAAA\r\n(Date du dernier nettoyage des anciens \xE9v\xE9nements)\r\n");

// Where a child process is killed: the n-th time the cleaning reaches `step`, or
// just before a new copy of a file whose name matches `beforeCommitOf` takes its
// place. Some points are reached only where the dated copy is written whole.
struct KillPoint {
    const char *name;
    std::optional<Step> step;
    int occurrence = 1;
    const char *beforeCommitOf = nullptr;
    bool wholeCopyOnly = false;
};

// Runs one cleaning in a child process killed at `at`; true when it died that way.
bool cleanUntilKilled(const KillPoint &at) {
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        AgendaEngine engine;
        int seen = 0;
        if (at.step)
            engine.atCleaningStep = [&](Step s) {
                if (s == *at.step && ++seen == at.occurrence)
                    ::raise(SIGKILL);
            };
        if (at.beforeCommitOf)
            engine.beforeReplace = [&](const QString &target) {
                if (target.contains(QRegularExpression(QLatin1String(at.beforeCommitOf))))
                    ::raise(SIGKILL);
                return QString();
            };
        engine.NettoyageAgenda(1);
        ::_exit(0);
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
    }
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

// What the next start does before its cleaning: the waiting copies named or
// dropped, then the writer's leftovers swept from the program's folders.
void startsLeftovers(const QString &root) {
    AgendaEngine::nameWaitingCopies();
    for (const char *folder : {"agenda", "agenda/data", "tmp-agenda"})
        SafeFile::sweepTemporaries(root + u'/' + QLatin1String(folder));
}

// How agenda.dat reaches the file that holds the agenda: a plain file, or links
// (each hop a link relative to the data root and what it says, "@" for an
// absolute path from the data root) to ailleurs/real.dat. Some roads stand for
// a file system that refuses hard links.
struct Road {
    const char *name;
    std::vector<std::pair<const char *, const char *>> hops;
    bool noHardLinks = false;
    const char *real() const { return hops.empty() ? "agenda/agenda.dat" : "ailleurs/real.dat"; }
    bool wholeCopy() const { return noHardLinks || !hops.empty(); }
};

const Road kRoads[] = {
    {"a plain agenda.dat", {}},
    {"a plain agenda.dat where hard links are refused", {}, true},
    {"one relative link", {{"agenda/agenda.dat", "../ailleurs/real.dat"}}},
    {"one absolute link", {{"agenda/agenda.dat", "@ailleurs/real.dat"}}},
    {"two links, relative then absolute", {{"agenda/agenda.dat", "data/link2"}, {"agenda/data/link2", "@ailleurs/real.dat"}}},
    {"two links where hard links are refused",
     {{"agenda/agenda.dat", "data/link2"}, {"agenda/data/link2", "../../ailleurs/real.dat"}},
     true},
};

// Hard links refused for the life of the object (children forked meanwhile too).
class HardLinks {
public:
    explicit HardLinks(bool refused) { AgendaEngine::refuseSecondNamesForTests(refused); }
    ~HardLinks() { AgendaEngine::refuseSecondNamesForTests(false); }
};

class CleaningKillTest : public CorvaneTest {
protected:
    void SetUp() override {
        CorvaneTest::SetUp();
        Clock::setFixed(QDateTime(kToday, QTime(8, 15, 42)));
        QDir().mkpath(dataPath("agenda"));
        QDir().mkpath(dataPath("tmp-agenda"));
    }
    void fresh() {
        for (const char *f : {"agenda", "tmp-agenda", "ailleurs"})
            QDir(dataPath(f)).removeRecursively();
        QDir().mkpath(dataPath("agenda"));
        QDir().mkpath(dataPath("tmp-agenda"));
    }
    // A fresh data root whose agenda.dat reaches a file of `bytes` by `road`.
    void fresh(const Road &road, const QByteArray &bytes) {
        fresh();
        QDir().mkpath(dataPath("agenda/data"));
        QDir().mkpath(dataPath("ailleurs"));
        writeFile(road.real(), bytes);
        for (const auto &[link, to] : road.hops) {
            const QString says = to[0] == '@' ? dataPath(to + 1) : QString::fromUtf8(to);
            ASSERT_EQ(::symlink(QFile::encodeName(says).constData(), QFile::encodeName(dataPath(link)).constData()), 0);
        }
    }
    QStringList archiveCopies() const {
        return QDir(dataPath("tmp-agenda")).entryList({"*full_archives.dat"}, QDir::Files, QDir::Name).filter("avant-reecriture");
    }
    // Every name a cleaning gives the dated copy of agenda.dat, hidden or not.
    QStringList datedCopies() const {
        return QDir(dataPath("tmp-agenda")).entryList({"*archive-agenda.dat*"}, QDir::Files | QDir::Hidden, QDir::Name);
    }
    // The writer's temporary files and the waiting copies, in every folder of the roads.
    QStringList leftovers() const {
        QStringList left;
        for (const char *folder : {"agenda", "agenda/data", "tmp-agenda", "ailleurs"})
            for (const QString &n : QDir(dataPath(folder)).entryList({".*tmp-*", ".*attente-*"},
                                                                      QDir::AllEntries | QDir::Hidden | QDir::System))
                left << QLatin1String(folder) + u'/' + n;
        return left;
    }
};

}  // namespace

// 300 old events (more than one piece of the append, which then ends within a
// record) and 5 recent ones, with 2 events archived before, on every road from
// agenda.dat to the file: a kill at any step, then the next start (its
// leftovers first, then its cleaning) and one more start. Every event stands
// once in the agenda or the archive, and one dated copy holds the old agenda.
TEST_F(CleaningKillTest, AKillAtAnyStepLeavesNoDuplicateAfterTheNextStart) {
    const QByteArray earlier = old(2, QStringLiteral("archivé avant"));
    const QByteArray oldOnes = old(300), kept = recent(5);
    const KillPoint points[] = {
        {"within the archive's append, in the middle of a record", Step::ArchivePiece, 1},
        {"between the archive's write and the copy of agenda.dat", Step::ArchiveWritten},
        {"the dated copy's bytes written, not yet under its waiting name", std::nullopt, 1, "\\.attente-[0-9a-f]+$", true},
        {"the dated copy waiting, agenda.dat not yet rewritten", Step::CopyWaiting},
        {"agenda.dat's new copy written, not yet in place", std::nullopt, 1, "/agenda\\.dat$"},
        {"agenda.dat replaced, the dated copy not yet named", std::nullopt, 1, "_archive-agenda\\.dat$"},
        {"between the dated copy's name and the end of agenda.dat's step", Step::CopyWritten},
        {"between agenda.dat and lastClean.txt", Step::AgendaWritten},
        {"lastClean.txt's new copy written, not yet in place", std::nullopt, 1, "lastClean\\.txt$"},
        {"after lastClean.txt", Step::DateWritten},
    };
    for (const Road &road : kRoads) {
        SCOPED_TRACE(road.name);
        const HardLinks hardLinks(road.noHardLinks);
        for (const KillPoint &at : points) {
            if (at.wholeCopyOnly && !road.wholeCopy())
                continue;
            SCOPED_TRACE(at.name);
            fresh(road, oldOnes + kept);
            writeFile("tmp-agenda/full_archives.dat", earlier);
            ASSERT_TRUE(cleanUntilKilled(at));

            // Killed: agenda.dat is whole, old or new.
            const QByteArray agenda = readFile(road.real());
            EXPECT_TRUE(agenda == oldOnes + kept || agenda == kept);
            // The cleaning counts as made only once both files stand.
            const bool done = readFile("tmp-agenda/lastClean.txt") == kLastClean;
            EXPECT_EQ(done, at.step == Step::DateWritten);
            if (at.step == Step::ArchivePiece) {  // cut within a record
                EXPECT_NE(QFileInfo(dataPath("tmp-agenda/full_archives.dat")).size() % L, 0);
            }

            // The next start, a minute later, and another one a minute after it.
            for (int start = 1; start <= 2; ++start) {
                SCOPED_TRACE(start);
                Clock::setFixed(QDateTime(kToday, QTime(8, 15 + start, 42)));
                startsLeftovers(dataPath(""));
                AgendaEngine next;
                const AgendaEngine::Outcome r = next.NettoyageAgenda(1);
                EXPECT_TRUE(r.ok) << r.error.toStdString();
                EXPECT_EQ(r.ran, start == 1 && !done);
                EXPECT_EQ(readFile(road.real()), kept);
                EXPECT_EQ(readFile("tmp-agenda/full_archives.dat"), earlier + oldOnes);
                EXPECT_EQ(readFile("tmp-agenda/lastClean.txt"), kLastClean);
                EXPECT_EQ(archiveCopies(), QStringList());  // nothing of the archive was dropped
                // One dated copy of the agenda as it was, whether the killed cleaning or the next made it.
                const QStringList copies = datedCopies();
                ASSERT_EQ(copies.size(), 1) << copies.join(' ').toStdString();
                EXPECT_FALSE(copies[0].startsWith(u'.'));
                EXPECT_EQ(readFile("tmp-agenda/" + copies[0]), oldOnes + kept);
                EXPECT_EQ(leftovers(), QStringList());
                for (const auto &hop : road.hops)
                    EXPECT_TRUE(QFileInfo(dataPath(hop.first)).isSymLink()) << hop.first;
            }
            Clock::setFixed(QDateTime(kToday, QTime(8, 15, 42)));
        }
    }
}

// A storm of kills: every start killed at the same point of its cleaning, five
// times over, then a start left alone. Each road ends with one dated copy.
TEST_F(CleaningKillTest, AStormOfKillsAtOnePointLeavesOneDatedCopy) {
    const QByteArray oldOnes = old(40), kept = recent(5);
    const KillPoint points[] = {
        {"the dated copy waiting, agenda.dat not yet rewritten", Step::CopyWaiting},
        {"agenda.dat's new copy written, not yet in place", std::nullopt, 1, "/agenda\\.dat$"},
        {"agenda.dat replaced, the dated copy not yet named", std::nullopt, 1, "_archive-agenda\\.dat$"},
    };
    for (const Road &road : kRoads) {
        SCOPED_TRACE(road.name);
        const HardLinks hardLinks(road.noHardLinks);
        for (const KillPoint &at : points) {
            SCOPED_TRACE(at.name);
            fresh(road, oldOnes + kept);
            for (int kill = 0; kill < 5; ++kill) {
                Clock::setFixed(QDateTime(kToday, QTime(9, kill, 0)));
                startsLeftovers(dataPath(""));
                // Once agenda.dat is cleaned, nothing is left to archive and the kills miss.
                const bool killed = cleanUntilKilled(at);
                EXPECT_TRUE(killed || readFile(road.real()) == kept) << kill;
            }
            Clock::setFixed(QDateTime(kToday, QTime(9, 30, 0)));
            startsLeftovers(dataPath(""));
            AgendaEngine next;
            ASSERT_TRUE(next.NettoyageAgenda(1).ok);
            EXPECT_EQ(readFile(road.real()), kept);
            EXPECT_EQ(readFile("tmp-agenda/full_archives.dat"), oldOnes);
            const QStringList copies = datedCopies();
            ASSERT_EQ(copies.size(), 1) << copies.join(' ').toStdString();
            EXPECT_EQ(readFile("tmp-agenda/" + copies[0]), oldOnes + kept);
            EXPECT_EQ(leftovers(), QStringList());
        }
    }
    Clock::setFixed(QDateTime(kToday, QTime(8, 15, 42)));
}

// Old events brought back into agenda.dat after they were archived (the mirror's
// download of a copy the server kept, a restore) are not archived twice; the
// events that have grown old since are.
TEST_F(CleaningKillTest, EventsBroughtBackAfterTheirArchivingAreNotArchivedAgain) {
    const QByteArray firstOld = old(8), kept = recent(3);
    const QByteArray later = ev(QDate(2030, 1, 2), "09:00:00", "devenu ancien").toBytes();
    writeFile("agenda/agenda.dat", firstOld + later + kept);
    // With an age of 4 months (120 days): cut-off 01/01/2030, then 16/01/2030 fifteen days later.
    AgendaEngine engine;
    ASSERT_TRUE(engine.NettoyageAgenda(4).ok);
    ASSERT_EQ(readFile("tmp-agenda/full_archives.dat"), firstOld);
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        writeFile("agenda/agenda.dat", firstOld + later + kept);  // the older copy comes back
        Clock::setFixed(QDateTime(kToday.addDays(15 * round), QTime(9, 0, 0)));
        const AgendaEngine::Outcome r = engine.NettoyageAgenda(4);
        ASSERT_TRUE(r.ok) << r.error.toStdString();
        EXPECT_EQ(r.records, 9);  // all nine leave the agenda
        EXPECT_EQ(readFile("agenda/agenda.dat"), kept);
        EXPECT_EQ(readFile("tmp-agenda/full_archives.dat"), firstOld + later);  // each once
    }
}

// Old events of 11 to 15 months with an archiving age of 10 months: a first
// cleaning archives "Vieux 1-4", a later one five other events, then the
// server's older copy brings "Vieux 1-4" back with the download. They now stand
// behind the five others in the archive, which stays at nine records.
TEST_F(CleaningKillTest, EventsArchivedBeforeTheLastCleaningAreNotArchivedAgain) {
    auto events = [](const QString &name, std::initializer_list<int> daysAgo) {
        QByteArray b;
        int n = 0;
        for (int days : daysAgo)
            b += ev(kToday.addDays(-days), QStringLiteral("09:00:00"), QStringLiteral("%1 %2").arg(name).arg(++n)).toBytes();
        return b;
    };
    const QByteArray vieux = events(QStringLiteral("Vieux"), {455, 420, 380, 335});
    const QByteArray autres = events(QStringLiteral("Autre"), {295, 280, 270, 260, 250});
    const QByteArray kept = recent(2);
    writeFile("agenda/agenda.dat", vieux + autres + kept);
    AgendaEngine engine;
    ASSERT_TRUE(engine.NettoyageAgenda(10).ok);  // cut-off: 300 days ago
    ASSERT_EQ(readFile("tmp-agenda/full_archives.dat"), vieux);
    Clock::setFixed(QDateTime(kToday.addDays(60), QTime(9, 0, 0)));  // cut-off: 240 days before the first
    ASSERT_TRUE(engine.NettoyageAgenda(10).ok);
    ASSERT_EQ(readFile("tmp-agenda/full_archives.dat"), vieux + autres);
    ASSERT_EQ(readFile("agenda/agenda.dat"), kept);

    const struct {
        const char *name;
        QByteArray olderCopy;
    } copies[] = {
        {"a copy from before the five others were entered", vieux + kept},
        {"a copy from before the first cleaning", vieux + autres + kept},
    };
    int days = 60;
    for (const auto &c : copies) {
        SCOPED_TRACE(c.name);
        writeFile("agenda/agenda.dat", c.olderCopy);
        days += 15;
        Clock::setFixed(QDateTime(kToday.addDays(days), QTime(9, 0, 0)));
        const AgendaEngine::Outcome r = engine.NettoyageAgenda(10);
        ASSERT_TRUE(r.ok) << r.error.toStdString();
        EXPECT_TRUE(r.ran);
        EXPECT_EQ(r.records, (c.olderCopy.size() - kept.size()) / L);  // they leave the agenda
        EXPECT_EQ(readFile("agenda/agenda.dat"), kept);
        EXPECT_EQ(fixtures::titles(readFile("tmp-agenda/full_archives.dat")).size(), 9);
        EXPECT_EQ(readFile("tmp-agenda/full_archives.dat"), vieux + autres);
    }
}

// Events imported into the agenda from deep inside the archive (the archive
// browser's import) and archived again by a later cleaning: the archive does
// not change. Some stand on the edges of the pieces the archive is read in.
TEST_F(CleaningKillTest, EventsImportedFromDeepInsideTheArchiveAreNotArchivedAgain) {
    const qint64 k = ArchiveAppend::kScanRecords;
    const QByteArray archive = archived(int(2 * k + 10));
    writeFile("tmp-agenda/full_archives.dat", archive);
    Archive::Store store;
    ASSERT_TRUE(store.load(dataPath("tmp-agenda/full_archives.dat")).ok);
    const QByteArray kept = recent(2);
    const Archive::Merge imported = Archive::fusion(kept, store.records(), {k / 2, k - 1, k, 2 * k - 1, 2 * k});
    ASSERT_EQ(imported.imported, 5);
    writeFile("agenda/agenda.dat", imported.merged);

    AgendaEngine engine;
    const AgendaEngine::Outcome r = engine.NettoyageAgenda(1);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(r.records, 5);
    EXPECT_EQ(readFile("agenda/agenda.dat"), kept);
    EXPECT_EQ(readFile("tmp-agenda/full_archives.dat"), archive);
}

// The archive browser's import of one line twice and of another once, then a
// later cleaning: the agenda held the first event twice and the archive once,
// so it gains the one copy it lacks; the other goes back without a change.
TEST_F(CleaningKillTest, AnEventImportedTwiceIsArchivedAsOftenAsTheAgendaHeldIt) {
    const qint64 k = ArchiveAppend::kScanRecords;
    const QByteArray archive = archived(int(k + 10));
    writeFile("tmp-agenda/full_archives.dat", archive);
    Archive::Store store;
    ASSERT_TRUE(store.load(dataPath("tmp-agenda/full_archives.dat")).ok);
    const QByteArray kept = recent(2);
    const Archive::Merge once = Archive::fusion(kept, store.records(), {k + 3, 7});
    const Archive::Merge twice = Archive::fusion(once.merged, store.records(), {k + 3});
    ASSERT_EQ(copiesOf(recordAt(archive, k + 3), twice.merged), 2);
    writeFile("agenda/agenda.dat", twice.merged);

    AgendaEngine engine;
    const AgendaEngine::Outcome r = engine.NettoyageAgenda(1);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(r.records, 3);
    EXPECT_TRUE(readFile("agenda/agenda.dat") == kept);
    const QByteArray after = readFile("tmp-agenda/full_archives.dat");
    EXPECT_EQ(copiesOf(recordAt(archive, k + 3), after), 2);
    EXPECT_EQ(copiesOf(recordAt(archive, 7), after), 1);
    EXPECT_TRUE(after == archive + recordAt(archive, k + 3));
}

// What the append leaves out, against an archive of a few pieces: whole records
// equal byte for byte to one the archive holds anywhere, as many copies of each
// as the archive holds.
TEST_F(CleaningKillTest, TheAppendLeavesOutEveryRecordTheArchiveHolds) {
    const qint64 k = ArchiveAppend::kScanRecords;
    const QByteArray base = archived(int(3 * k + 5));
    auto at = [&](qint64 i) { return recordAt(base, i); };
    const QByteArray new1 = old(1, QStringLiteral("nouveau un")), new2 = old(1, QStringLiteral("nouveau deux"));
    QByteArray lastByteChanged = at(100);
    lastByteChanged[L - 1] = char(lastByteChanged[L - 1] ^ 1);  // the alert-open flag
    const struct {
        const char *name;
        QByteArray archive;
        QByteArray records;
        QByteArray appended;
        qint64 alreadyThere;
    } cases[] = {
        {"the archive's first record", base, at(0), {}, 1},
        {"records on both sides of each piece's edge", base,
         at(k - 1) + at(k) + at(2 * k - 1) + at(2 * k) + at(3 * k - 1) + at(3 * k), {}, 6},
        {"deep records among new ones, which keep their order", base, new1 + at(5000) + new2 + at(17) + new1,
         new1 + new2 + new1, 2},
        // Identical events: as many copies as the archive lacks, the first ones counting as held.
        {"two identical events, the archive holding one", base, at(6000) + new1 + at(6000), new1 + at(6000), 1},
        {"two identical events, the archive holding both", base + at(6000), at(6000) + at(6000), {}, 2},
        {"three identical events, the archive holding one", base, at(6000) + at(6000) + new1 + at(6000),
         at(6000) + new1 + at(6000), 1},
        {"three identical events, the archive holding two far apart", new1 + base + new1, new1 + new1 + new1, new1, 2},
        {"one event, the archive holding it twice", base + at(6000), at(6000), {}, 1},
        {"two identical new events beside two held ones", base + at(3) + at(3), at(3) + new2 + new2 + at(3), new2 + new2, 2},
        {"a record that differs in its last byte", base, lastByteChanged, lastByteChanged, 0},
        {"a deep record, the archive ending with stray bytes (left as they are)", base + QByteArray(100, 'x'),
         at(42), {}, 1},
        {"nothing archived yet", {}, at(1) + at(1), at(1) + at(1), 0},
    };
    const QString path = dataPath("tmp-agenda/full_archives.dat");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        if (!c.archive.isEmpty())
            writeFile("tmp-agenda/full_archives.dat", c.archive);
        const ArchiveAppend::Outcome r = ArchiveAppend::append(path, c.records);
        ASSERT_TRUE(r.ok) << r.error.toStdString();
        EXPECT_EQ(r.appended, c.appended.size() / L);
        EXPECT_EQ(r.alreadyThere, c.alreadyThere);
        EXPECT_TRUE(readFile("tmp-agenda/full_archives.dat") == c.archive + c.appended);
        EXPECT_EQ(archiveCopies(), QStringList());
    }
}

// The same event twice (or three times) in the agenda, all of them old: a kill
// after the archive took some of the copies, then the next start. The archive
// ends with every copy once, whatever copies it took before the kill, and the
// agenda without them. A piece of the append ends 50 bytes into record 240.
TEST_F(CleaningKillTest, IdenticalEventsCutApartByAKillAreAllArchived) {
    const QByteArray earlier = old(2, QStringLiteral("archivé avant"));
    const QByteArray same = ev(QDate(2021, 2, 1), "09:00:00", "deux fois").toBytes();
    QByteArray after;
    for (int i = 0; i < 20; ++i)
        after += ev(QDate(2021, 3, 1).addDays(i), "09:00:00", QStringLiteral("après %1").arg(i)).toBytes();
    const QByteArray kept = recent(3);
    const struct {
        const char *name;
        int before;  // distinct old events ahead of the copies
        int copies;
        KillPoint at;
        int heldAfterKill;  // whole copies in the archive after the kill
    } cases[] = {
        {"two copies, the kill within the second", 238, 2, {"", Step::ArchivePiece, 1}, 1},
        {"three copies, the kill within the third", 237, 3, {"", Step::ArchivePiece, 1}, 2},
        {"three copies, the kill within the second", 238, 3, {"", Step::ArchivePiece, 1}, 1},
        {"two copies, the kill within the first", 239, 2, {"", Step::ArchivePiece, 1}, 0},
        {"two copies, the kill after the archive's write", 238, 2, {"", Step::ArchiveWritten}, 2},
        {"two copies, the kill before the agenda's rewrite", 238, 2, {"", std::nullopt, 1, "/agenda.dat"}, 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        const QByteArray ahead = old(c.before);
        const QByteArray copies = same.repeated(c.copies);
        const QByteArray agenda = ahead + copies + after + kept;
        writeFile("tmp-agenda/full_archives.dat", earlier);
        writeFile("agenda/agenda.dat", agenda);
        ASSERT_TRUE(cleanUntilKilled(c.at));
        ASSERT_TRUE(readFile("agenda/agenda.dat") == agenda);
        const QByteArray cut = readFile("tmp-agenda/full_archives.dat");
        ASSERT_EQ(copiesOf(same, cut), c.heldAfterKill);
        ASSERT_TRUE(cut.startsWith(earlier + ahead + same.repeated(c.heldAfterKill)));

        AgendaEngine next;
        const AgendaEngine::Outcome r = next.NettoyageAgenda(1);
        ASSERT_TRUE(r.ok) << r.error.toStdString();
        EXPECT_EQ(r.records, c.before + c.copies + 20);
        EXPECT_TRUE(readFile("agenda/agenda.dat") == kept);
        const QByteArray archive = readFile("tmp-agenda/full_archives.dat");
        EXPECT_EQ(copiesOf(same, archive), c.copies);
        EXPECT_EQ(archive.size(), earlier.size() + ahead.size() + copies.size() + after.size());
        EXPECT_TRUE(archive == earlier + ahead + copies + after);
        EXPECT_TRUE(archiveCopies().isEmpty()) << archiveCopies().join(u' ').toStdString();  // nothing dropped

        // A later cleaning, the older agenda brought back: every copy is held, none is added.
        writeFile("agenda/agenda.dat", agenda);
        Clock::setFixed(QDateTime(kToday.addDays(15), QTime(9, 0, 0)));
        const AgendaEngine::Outcome again = next.NettoyageAgenda(1);
        Clock::setFixed(QDateTime(kToday, QTime(8, 15, 42)));
        ASSERT_TRUE(again.ok) << again.error.toStdString();
        EXPECT_TRUE(readFile("agenda/agenda.dat") == kept);
        EXPECT_EQ(copiesOf(same, readFile("tmp-agenda/full_archives.dat")), c.copies);
        EXPECT_TRUE(readFile("tmp-agenda/full_archives.dat") == earlier + ahead + copies + after);
    }
}

// An archive whose end is not a whole record: what the cleaning finds there is
// kept in a dated copy before it drops or completes it; a write cut short is
// completed and needs no copy; a whole archive is only appended to.
TEST_F(CleaningKillTest, StrayBytesAtTheArchivesEndAreCopiedBeforeTheyChange) {
    const QByteArray earlier = old(2, QStringLiteral("archivé avant"));
    const QByteArray oldOnes = old(3), kept = recent(2);
    QByteArray random(1000, Qt::Uninitialized);
    for (char &c : random)
        c = char(QRandomGenerator::global()->bounded(256));
    const QByteArray blanks = EvAgenda::blankBytes();
    const struct {
        const char *name;
        QByteArray archive;
        QByteArray expected;  // the archive after the cleaning
        bool copied;
    } cases[] = {
        {"100 stray bytes (dropped, as the record count reads them)", earlier + QByteArray(100, 'x'), earlier + oldOnes, true},
        {"137 stray bytes after two records (half a record rounds to two)", earlier + QByteArray(137, 'x'),
         earlier + oldOnes, true},
        {"137 stray bytes after one record (half a record rounds to two)", earlier.left(L) + QByteArray(137, 'x'),
         earlier.left(L) + QByteArray(137, 'x') + blanks.mid(137) + oldOnes, true},
        {"200 stray bytes (completed with blanks into a record)", earlier + QByteArray(200, 'x'),
         earlier + QByteArray(200, 'x') + blanks.mid(200) + oldOnes, true},
        {"1000 random bytes", random, random + blanks.mid(1000 % L) + oldOnes, true},
        {"the start of the first record to archive (a write cut short)", earlier + oldOnes.left(100), earlier + oldOnes,
         false},
        {"whole records", earlier, earlier + oldOnes, false},
        {"no archive yet", QByteArray(), oldOnes, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        if (!c.archive.isEmpty())
            writeFile("tmp-agenda/full_archives.dat", c.archive);
        writeFile("agenda/agenda.dat", oldOnes + kept);
        AgendaEngine engine;
        const AgendaEngine::Outcome r = engine.NettoyageAgenda(1);
        ASSERT_TRUE(r.ok) << r.error.toStdString();
        EXPECT_EQ(readFile("tmp-agenda/full_archives.dat"), c.expected);
        EXPECT_EQ(readFile("agenda/agenda.dat"), kept);
        if (c.copied) {
            ASSERT_EQ(archiveCopies(), QStringList{"2030-05-01_08-15-42_avant-reecriture-full_archives.dat"});
            EXPECT_EQ(r.archiveCopy, archiveCopies()[0]);
            EXPECT_EQ(readFile("tmp-agenda/" + archiveCopies()[0]), c.archive);
        } else {
            EXPECT_EQ(archiveCopies(), QStringList());
        }
    }
}

// A copy of the archive that cannot be made leaves the archive and the agenda as
// they were, and the cleaning is tried again at the next start.
TEST_F(CleaningKillTest, NoCopyOfTheArchiveNoChangeToIt) {
    const QByteArray archive = old(2, QStringLiteral("archivé avant")) + QByteArray(100, 'x');
    const QByteArray agenda = old(3) + recent(2);
    writeFile("tmp-agenda/full_archives.dat", archive);
    writeFile("agenda/agenda.dat", agenda);
    AgendaEngine engine;
    engine.beforeReplace = [](const QString &target) {
        return target.endsWith("full_archives.dat") ? QStringLiteral("Disque plein") : QString();
    };
    const AgendaEngine::Outcome r = engine.NettoyageAgenda(1);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, QStringLiteral("Disque plein"));
    EXPECT_EQ(readFile("tmp-agenda/full_archives.dat"), archive);
    EXPECT_EQ(readFile("agenda/agenda.dat"), agenda);
    EXPECT_FALSE(QFileInfo::exists(dataPath("tmp-agenda/lastClean.txt")));
    EXPECT_EQ(QDir(dataPath("tmp-agenda")).entryList(QDir::Files | QDir::Hidden).filter("full_archives"),
              QStringList{"full_archives.dat"});
}

// A 1.5 GB archive (a sparse file, on disk almost nothing) holding old events
// in its middle is read once, a piece at a time: the cleaning's memory does not
// grow with the archive, the events it holds are not appended again and the
// others are. The process's own counts of bytes read and of peak memory tell.
TEST_F(CleaningKillTest, ALargeArchiveIsReadOnceInPiecesNeverWhole) {
    auto status = [](const char *file, const char *field) {
        QFile f(QStringLiteral("/proc/self/") + QLatin1String(file));
        if (!f.open(QIODevice::ReadOnly))
            return qint64(-1);
        for (const QByteArray &line : f.readAll().split('\n'))
            if (line.startsWith(field))
                return line.mid(qsizetype(std::strlen(field))).trimmed().split(' ').value(0).toLongLong();
        return qint64(-1);
    };
    auto bytesRead = [&] { return status("io", "rchar:"); };
    auto peakKiB = [&] { return status("status", "VmHWM:"); };
    if (bytesRead() < 0 || peakKiB() < 0)
        GTEST_SKIP() << "no /proc/self/io or status";
    const qint64 count = 5500000, size = qint64(L) * count;  // 1.5 GB of whole records
    const QByteArray deep = old(10);
    const QByteArray newer = ev(QDate(2021, 3, 1), "09:00:00", "jamais archivé").toBytes();
    const QString archive = dataPath("tmp-agenda/full_archives.dat");
    {
        QFile f(archive);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(size));
        ASSERT_TRUE(f.seek(qint64(L) * (count / 2 + 1)));
        ASSERT_EQ(f.write(deep), deep.size());
    }
    const QByteArray kept = recent(2);
    writeFile("agenda/agenda.dat", deep + newer + kept);
    AgendaEngine engine;
    // The peak so far is forgotten, where the system allows it.
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    const bool peakReset = clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
    clear.close();
    const qint64 peakBefore = peakKiB();
    const qint64 before = bytesRead();
    const AgendaEngine::Outcome r = engine.NettoyageAgenda(1);
    const qint64 read = bytesRead() - before;
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(r.records, 11);
    EXPECT_GE(read, size);
    EXPECT_LT(read, size + 16 * 1024 * 1024) << "read more than once";
    if (peakReset) {
        EXPECT_LT(peakKiB() - peakBefore, 32 * 1024) << "peak memory grew by " << peakKiB() - peakBefore << " KiB";
    }
    EXPECT_EQ(readFile("agenda/agenda.dat"), kept);
    EXPECT_EQ(QFileInfo(archive).size(), size + newer.size());
    QFile f(archive);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    ASSERT_TRUE(f.seek(size));
    EXPECT_EQ(f.readAll(), newer);
}
