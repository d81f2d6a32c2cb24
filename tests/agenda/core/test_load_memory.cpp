// The agenda's load reads agenda.dat several times over (its verification, the
// cleaning, the index): the small blocks those passes free go back to the
// system once the agenda is loaded, on every road of the load.
#include "agenda/core/frmAgenda.h"
#include "agenda/engine/AgendaFixtures.h"
#include "agenda/engine/AgendaSession.h"
#include "platform/Clock.h"
#include "platform/Memory.h"
#include "support/EditorControls.h"
#include "support/TestEnv.h"

#include <QFile>
#include <vector>

using fixtures::ev;

namespace {

class LoadMemoryTest : public CorvaneTest {
protected:
    void SetUp() override {
        CorvaneTest::SetUp();
        Clock::setFixed(QDateTime(QDate(2030, 5, 1), QTime(8, 15, 42)));
        // Each release notes how many events the agenda held in memory then.
        Memory::setReleaseForTests([this] { releases.push_back(AgendaEngine::shared().index().count()); });
    }
    void TearDown() override {
        Memory::setReleaseForTests(nullptr);
        CorvaneTest::TearDown();
    }
    std::vector<long> releases;
};

QByteArray events(int n, const QDate &first) {
    QByteArray b;
    for (int i = 0; i < n; ++i)
        b += ev(first.addDays(i), QStringLiteral("09:00:00"), QStringLiteral("Événement %1").arg(i)).toBytes();
    return b;
}

}  // namespace

// The last release of each load comes once its events are in memory and listed.
TEST_F(LoadMemoryTest, FreedMemoryGoesBackOnceTheAgendaIsLoaded) {
    const struct {
        const char *name;
        QByteArray agenda;
        bool cleaningDue;
        long loaded;  // the events the editor lists once loaded
    } cases[] = {
        {"a usual start", events(6, QDate(2030, 6, 1)), false, 6},
        {"a start that archives old events", events(3, QDate(2020, 1, 1)) + events(4, QDate(2030, 6, 1)), true, 4},
        {"a start that drops a damaged event", events(5, QDate(2030, 6, 1)) +
             ev(QDate(2030, 6, 9), QStringLiteral("24:00:00"), QStringLiteral("mauvaise heure")).toBytes(), false, 5},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Forms::unloadAll();
        AgendaEngine::releaseShared();
        releases.clear();
        writeFile("agenda/agenda.dat", c.agenda);
        if (c.cleaningDue)
            QFile::remove(dataPath("tmp-agenda/lastClean.txt"));
        else
            writeFile("tmp-agenda/lastClean.txt", "01/05/2030\r\n");

        frmAgenda &f = Forms::get<frmAgenda>();
        ASSERT_EQ(editor::cmbNameEvent(f)->count(), c.loaded);
        ASSERT_FALSE(releases.empty()) << "nothing handed back after the load";
        EXPECT_EQ(releases.back(), c.loaded);
    }
}

// A load asked again (a restore or a download replaced agenda.dat) hands back what
// the old agenda's copy and its passes freed, once the new agenda is listed.
TEST_F(LoadMemoryTest, FreedMemoryGoesBackAfterAReload) {
    writeFile("agenda/agenda.dat", events(6, QDate(2030, 6, 1)));
    writeFile("tmp-agenda/lastClean.txt", "01/05/2030\r\n");
    frmAgenda &f = Forms::get<frmAgenda>();
    releases.clear();

    writeFile("agenda/agenda.dat", events(2, QDate(2030, 7, 1)));
    bool loaded = false;
    AgendaSession::shared().requestReload([&] { loaded = true; });
    ASSERT_TRUE(loaded);
    ASSERT_EQ(editor::cmbNameEvent(f)->count(), 2);
    ASSERT_FALSE(releases.empty()) << "nothing handed back after the reload";
    EXPECT_EQ(releases.back(), 2);
}
