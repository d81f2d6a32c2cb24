// agenda.dat that is not a file: a named pipe, a device, a socket, a folder, or a
// link to one. Every road of the engine refuses it at once, naming the file and
// what stands there, and leaves it as it is; none waits on the pipe nor reads the
// device without end (each case runs in a child process with a deadline).
#include "agenda/engine/AgendaFixtures.h"
#include "platform/Clock.h"
#include "support/SpecialFiles.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using fixtures::ev;
using special_files::Kind;

namespace {

constexpr int kDeadlineMs = 5000;

class DataFileKindsTest : public CorvaneTest {
protected:
    void SetUp() override {
        CorvaneTest::SetUp();
        Clock::setFixed(QDateTime(QDate(2030, 5, 1), QTime(8, 15, 42)));
        QDir().mkpath(dataPath("agenda"));
    }
    QString agenda() const { return dataPath("agenda/agenda.dat"); }
    // "Lecture impossible du fichier <path> : c'est un tube nommé, pas un fichier"
    QString refusal(const char *verb, const special_files::Case &c) const {
        return QString::fromUtf8(verb) + QStringLiteral(" impossible du fichier ") + QDir::toNativeSeparators(agenda())
               + QStringLiteral(" : ") + QString::fromUtf8(c.whatItIs);
    }
};

// One road of the engine: runs it on a fresh engine, returns the error it gave
// (empty when it claimed success), whose first word is `verb` (none: no text).
struct Road {
    const char *name;
    const char *verb;
    std::function<QString(AgendaEngine &)> run;
};

const Road kRoads[] = {
    {"readFich", "Lecture", [](AgendaEngine &e) {
         const AgendaEngine::ReadOutcome r = e.readFich();
         EXPECT_FALSE(r.tooShort);
         EXPECT_EQ(e.index().count(), 0);
         return r.ok ? QString() : r.error;
     }},
    {"VerifAgenda", "Lecture", [](AgendaEngine &e) {
         const AgendaEngine::Outcome r = e.VerifAgenda();
         return r.ok ? QString() : r.error;
     }},
    {"NettoyageAgenda", "Lecture", [](AgendaEngine &e) {
         const AgendaEngine::Outcome r = e.NettoyageAgenda(1);
         EXPECT_FALSE(r.ran);
         return r.ok ? QString() : r.error;
     }},
    {"WriteFich add", "Lecture", [](AgendaEngine &e) {
         int mode = 1;
         const AgendaEngine::WriteOutcome r = e.WriteFich(1, ev(QDate(2030, 6, 1), "09:00:00", "nouveau"), mode);
         return r.ok ? QString() : r.error;
     }},
    {"writeInPlace", "Lecture", [](AgendaEngine &e) {
         QString error;
         return e.writeInPlace(1, ev(QDate(2030, 6, 1), "09:00:00", "ouvert"), &error) ? QString() : error;
     }},
    {"readRecord", "Lecture", [](AgendaEngine &e) {
         EvAgenda r;
         QString error;
         return e.readRecord(1, &r, &error) ? QString() : error;
     }},
    {"contents", nullptr, [](AgendaEngine &e) {
         const AgendaEngine::Contents c = e.contents();
         EXPECT_TRUE(c.bytes.isEmpty());
         EXPECT_TRUE(e.reader()->count() == 0);
         return c.ok ? QString() : QStringLiteral("refusé");
     }},
    {"CreatNewAgendaFile", "Remplacement", [](AgendaEngine &e) {
         QString error;
         return e.CreatNewAgendaFile(&error) ? QString() : error;
     }},
    {"replaceDataFile (a download, a restore)", "Remplacement", [](AgendaEngine &e) {
         QString error;
         const QByteArray bytes = ev(QDate(2030, 6, 1), "09:00:00", "distant").toBytes();
         return e.replaceDataFile(QString(), bytes, &error) ? QString() : error;
     }},
};

}  // namespace

TEST_F(DataFileKindsTest, TheStateSaysItIsNotAFile) {
    for (const special_files::Case &c : special_files::kCases) {
        SCOPED_TRACE(c.name);
        QDir(dataPath("agenda")).removeRecursively();
        QDir().mkpath(dataPath("agenda"));
        ASSERT_TRUE(special_files::make(c.kind, agenda()));
        special_files::runWithinDeadline(kDeadlineMs, [&] {
            EXPECT_EQ(AgendaEngine().dataFileState(), AgendaEngine::FileState::NotAFile);
        });
    }
}

// Each road on each kind of thing, every road refused with the file named, and
// the thing left where it stands: the program never puts a file of its own in
// place of what the user put there, nor writes where a device link leads.
TEST_F(DataFileKindsTest, EveryRoadRefusesItAtOnceAndLeavesItThere) {
    for (const special_files::Case &c : special_files::kCases) {
        for (const Road &road : kRoads) {
            SCOPED_TRACE(std::string(c.name) + ", " + road.name);
            QDir(dataPath("agenda")).removeRecursively();
            QDir().mkpath(dataPath("agenda"));
            ASSERT_TRUE(special_files::make(c.kind, agenda()));
            special_files::runWithinDeadline(kDeadlineMs, [&] {
                AgendaEngine engine;
                const QString error = road.run(engine);
                EXPECT_FALSE(error.isEmpty()) << "claimed success";
                if (road.verb) {
                    EXPECT_EQ(error.toStdString(), refusal(road.verb, c).toStdString());
                }
            });
            EXPECT_TRUE(special_files::stillThere(c.kind, agenda()));
        }
    }
}

// A cleaning due finds the archive is not a file: records that left the data
// file for a pipe or for /dev/zero would be gone for good. The cleaning is
// refused, the data file and the thing stay as they are.
TEST_F(DataFileKindsTest, TheCleaningNeverArchivesIntoSomethingThatIsNotAFile) {
    const QByteArray agendaBytes =
        fixtures::file({ev(QDate(2020, 1, 1), "09:00:00", "ancien"), ev(QDate(2030, 6, 1), "09:00:00", "futur")});
    const QString archive = dataPath("tmp-agenda/full_archives.dat");
    for (const special_files::Case &c : special_files::kCases) {
        SCOPED_TRACE(c.name);
        QDir(dataPath("tmp-agenda")).removeRecursively();
        QDir().mkpath(dataPath("tmp-agenda"));
        writeFile("agenda/agenda.dat", agendaBytes);
        ASSERT_TRUE(special_files::make(c.kind, archive));
        special_files::runWithinDeadline(kDeadlineMs, [&] {
            const AgendaEngine::Outcome r = AgendaEngine().NettoyageAgenda(1);
            EXPECT_FALSE(r.ok);
            EXPECT_EQ(r.error, QStringLiteral("Écriture impossible du fichier ") + QDir::toNativeSeparators(archive)
                                   + QStringLiteral(" : ") + QString::fromUtf8(c.whatItIs));
        });
        EXPECT_EQ(readFile("agenda/agenda.dat"), agendaBytes);
        EXPECT_TRUE(special_files::stillThere(c.kind, archive));
        EXPECT_FALSE(QFile::exists(dataPath("tmp-agenda/lastClean.txt")));
    }
}

// lastClean.txt that is not a file counts as no date: the cleaning is due. Its
// rewrite at the end is refused, so the cleaning says so and runs again next time.
TEST_F(DataFileKindsTest, ALastCleaningDateThatIsNotAFileIsNeverWaitedOn) {
    const QByteArray agendaBytes =
        fixtures::file({ev(QDate(2020, 1, 1), "09:00:00", "ancien"), ev(QDate(2030, 6, 1), "09:00:00", "futur")});
    const QString lastClean = dataPath("tmp-agenda/lastClean.txt");
    for (const special_files::Case &c : special_files::kCases) {
        SCOPED_TRACE(c.name);
        QDir(dataPath("tmp-agenda")).removeRecursively();
        QDir().mkpath(dataPath("tmp-agenda"));
        writeFile("agenda/agenda.dat", agendaBytes);
        ASSERT_TRUE(special_files::make(c.kind, lastClean));
        special_files::runWithinDeadline(kDeadlineMs, [&] {
            const AgendaEngine::Outcome r = AgendaEngine().NettoyageAgenda(1);
            EXPECT_TRUE(r.ran);
            EXPECT_FALSE(r.ok);
            EXPECT_TRUE(r.error.endsWith(QString::fromUtf8(c.whatItIs))) << r.error.toStdString();
        });
        EXPECT_TRUE(special_files::stillThere(c.kind, lastClean));
    }
}
