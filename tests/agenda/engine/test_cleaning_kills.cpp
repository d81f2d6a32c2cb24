// The automatic archiving cut short and the archive's own state: a process
// killed at any step of the cleaning leaves agenda.dat whole, and the next
// start's cleaning finishes the work with every old event in the archive once;
// an event already archived is never appended again; stray bytes at the end of
// the archive are copied before they are dropped or completed; a large archive
// is appended to, not read.
#include "agenda/engine/AgendaFixtures.h"
#include "agenda/engine/ArchiveAppend.h"
#include "platform/Clock.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <csignal>
#include <cstdio>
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

const QByteArray kLastClean("01/05/2030\r\nJJ/MM/AAAA\r\n(Date du dernier nettoyage des anciens \xE9v\xE9nements)\r\n");

// Where a child process is killed: the n-th time the cleaning reaches `step`, or
// just before a new copy of a file whose name ends with `beforeCommitOf` takes its place.
struct KillPoint {
    const char *name;
    std::optional<Step> step;
    int occurrence = 1;
    const char *beforeCommitOf = nullptr;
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
                if (target.endsWith(QLatin1String(at.beforeCommitOf)))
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

class CleaningKillTest : public CorvaneTest {
protected:
    void SetUp() override {
        CorvaneTest::SetUp();
        Clock::setFixed(QDateTime(kToday, QTime(8, 15, 42)));
        QDir().mkpath(dataPath("agenda"));
        QDir().mkpath(dataPath("tmp-agenda"));
    }
    void fresh() {
        QDir(dataPath("agenda")).removeRecursively();
        QDir(dataPath("tmp-agenda")).removeRecursively();
        QDir().mkpath(dataPath("agenda"));
        QDir().mkpath(dataPath("tmp-agenda"));
    }
    QStringList archiveCopies() const {
        return QDir(dataPath("tmp-agenda")).entryList({"*full_archives.dat"}, QDir::Files, QDir::Name).filter("avant-reecriture");
    }
};

}  // namespace

// 300 old events (more than one piece of the append, which then ends within a
// record) and 5 recent ones, with 2 events archived before.
TEST_F(CleaningKillTest, AKillAtAnyStepLeavesNoDuplicateAfterTheNextStart) {
    const QByteArray earlier = old(2, QStringLiteral("archivé avant"));
    const QByteArray oldOnes = old(300), kept = recent(5);
    const KillPoint points[] = {
        {"within the archive's append, in the middle of a record", Step::ArchivePiece, 1},
        {"between the archive's write and the copy of agenda.dat", Step::ArchiveWritten},
        {"the dated copy of agenda.dat written, not yet in place", std::nullopt, 1, "archive-agenda.dat"},
        {"between the dated copy and agenda.dat", Step::CopyWritten},
        {"agenda.dat's new copy written, not yet in place", std::nullopt, 1, "/agenda.dat"},
        {"between agenda.dat and lastClean.txt", Step::AgendaWritten},
        {"lastClean.txt's new copy written, not yet in place", std::nullopt, 1, "lastClean.txt"},
        {"after lastClean.txt", Step::DateWritten},
    };
    for (const KillPoint &at : points) {
        SCOPED_TRACE(at.name);
        fresh();
        writeFile("tmp-agenda/full_archives.dat", earlier);
        writeFile("agenda/agenda.dat", oldOnes + kept);
        ASSERT_TRUE(cleanUntilKilled(at));

        // Killed: agenda.dat is whole, old or new.
        const QByteArray agenda = readFile("agenda/agenda.dat");
        EXPECT_TRUE(agenda == oldOnes + kept || agenda == kept);
        // The cleaning counts as made only once both files stand.
        const bool done = readFile("tmp-agenda/lastClean.txt") == kLastClean;
        EXPECT_EQ(done, at.step == Step::DateWritten);
        if (at.step == Step::ArchivePiece) {  // cut within a record
            EXPECT_NE(QFileInfo(dataPath("tmp-agenda/full_archives.dat")).size() % L, 0);
        }

        // The next start.
        AgendaEngine next;
        const AgendaEngine::Outcome r = next.NettoyageAgenda(1);
        EXPECT_TRUE(r.ok) << r.error.toStdString();
        EXPECT_EQ(r.ran, !done);
        EXPECT_EQ(readFile("agenda/agenda.dat"), kept);
        EXPECT_EQ(readFile("tmp-agenda/full_archives.dat"), earlier + oldOnes);
        EXPECT_EQ(readFile("tmp-agenda/lastClean.txt"), kLastClean);
        EXPECT_EQ(archiveCopies(), QStringList());  // nothing of the archive was dropped
    }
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

// The read of the archive is that of its last records, whatever its size: a
// 1.5 GB archive (a sparse file, on disk almost nothing) is appended to without
// being read whole. The process's own count of bytes read tells.
TEST_F(CleaningKillTest, ALargeArchiveIsAppendedToWithoutBeingRead) {
    auto bytesRead = [] {
        QFile io(QStringLiteral("/proc/self/io"));
        if (!io.open(QIODevice::ReadOnly))
            return qint64(-1);
        for (const QByteArray &line : io.readAll().split('\n'))
            if (line.startsWith("rchar:"))
                return line.mid(6).trimmed().toLongLong();
        return qint64(-1);
    };
    if (bytesRead() < 0)
        GTEST_SKIP() << "no /proc/self/io";
    const qint64 size = qint64(L) * 5500000;  // 1.5 GB of whole records
    const QString archive = dataPath("tmp-agenda/full_archives.dat");
    {
        QFile f(archive);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(size));
    }
    const QByteArray oldOnes = old(10), kept = recent(2);
    writeFile("agenda/agenda.dat", oldOnes + kept);
    AgendaEngine engine;
    const qint64 before = bytesRead();
    const AgendaEngine::Outcome r = engine.NettoyageAgenda(1);
    const qint64 read = bytesRead() - before;
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_LT(read, 1024 * 1024) << read;
    EXPECT_EQ(QFileInfo(archive).size(), size + oldOnes.size());
    QFile f(archive);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    ASSERT_TRUE(f.seek(size));
    EXPECT_EQ(f.readAll(), oldOnes);
}
