// The agenda's load never loses what agenda.dat holds: a file that is not an
// agenda is kept whole and the user is asked; records dropped by the load's
// verification leave a dated safety copy of the old file.
#include "agenda/core/frmAgenda.h"
#include "support/EditorControls.h"
#include "agenda/engine/AgendaFixtures.h"
#include "agenda/settings/frmParamAgenda.h"
#include "platform/Clock.h"
#include "platform/Program.h"
#include "support/TestEnv.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>

using fixtures::ev;

namespace {

class LoadKeepsDataTest : public CorvaneTest {
protected:
    void SetUp() override {
        CorvaneTest::SetUp();
        Clock::setFixed(QDateTime(QDate(2030, 5, 1), QTime(8, 15, 42)));
        endsBefore = Program::endRequests();
    }
    QStringList copies() const {
        return QDir(dataPath("agenda/sauvegardes")).entryList(QDir::Files, QDir::Name);
    }
    // A new run of the program over an empty data folder: no window, no agenda in memory.
    void startOver() {
        Forms::unloadAll();
        AgendaEngine::releaseShared();
        dialogs->clear();
        QDir(dataPath("agenda")).removeRecursively();
        QDir(dataPath("tmp-agenda")).removeRecursively();
    }
    int endsBefore = 0;
};

const QString kQuestionStart = QStringLiteral("Votre fichier \n");
const QString kQuestionEnd = QStringLiteral("\nn'est pas valide !\n\nVoulez-vous créer un nouveau fichier agenda "
                                            "automatiquement ?\n(cliquez NON pour plus d'options)");

QByteArray fourEvents() {
    return fixtures::file({ev(QDate(2030, 6, 1), "09:00:00", "A"), ev(QDate(2030, 6, 2), "10:00:00", "B"),
                           ev(QDate(2030, 6, 3), "11:00:00", "C"), ev(QDate(2030, 6, 4), "12:00:00", "D")});
}

}  // namespace

// Files that are not an agenda, met at start with the cleaning due (no
// lastClean.txt): neither the cleaning nor the verification touches them, and
// the question comes. No keeps the file byte for byte and ends the program.
TEST_F(LoadKeepsDataTest, AFileThatIsNotAnAgendaIsKeptAndTheQuestionAsked) {
    const struct {
        const char *name;
        QByteArray bytes;
    } cases[] = {
        {"shifted by one byte (a byte in front)", QByteArray(1, '\x01') + fourEvents()},
        {"shifted by one byte (its first byte gone)", fourEvents().mid(1)},
        {"a byte-order mark in front", QByteArray("\xEF\xBB\xBF") + fourEvents()},
        {"five bytes", QByteArray("12345")},
        {"a text file", QByteArray("Titre;Date;Heure\r\n").repeated(40)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        startOver();
        writeFile("agenda/agenda.dat", c.bytes);
        const int ends = Program::endRequests();
        dialogs->answer(Msg::No);

        frmAgenda &f = Forms::get<frmAgenda>();
        ASSERT_EQ(dialogs->shown.size(), 3u);
        EXPECT_EQ(dialogs->shown[0].text,
                  kQuestionStart + QDir::toNativeSeparators(dataPath("agenda/agenda.dat")) + kQuestionEnd);
        EXPECT_EQ(dialogs->shown[0].style, Msg::YesNo | Msg::Critical);
        EXPECT_EQ(Program::endRequests(), ends + 1);
        EXPECT_EQ(readFile("agenda/agenda.dat"), c.bytes);
        EXPECT_EQ(editor::cmbNameEvent(f)->count(), 0);
        EXPECT_EQ(f.numAlerte, 0);
        // The cleaning waits for a file that is an agenda: nothing archived, no date written.
        EXPECT_FALSE(QFileInfo::exists(dataPath("tmp-agenda/full_archives.dat")));
        EXPECT_FALSE(QFileInfo::exists(dataPath("tmp-agenda/lastClean.txt")));
    }
}

// Yes starts afresh with the demo record, and the file it replaces stays in a copy.
TEST_F(LoadKeepsDataTest, StartingAfreshOverAFileThatIsNotAnAgendaKeepsItInACopy) {
    const QByteArray shifted = QByteArray(1, '\x01') + fourEvents();
    writeFile("agenda/agenda.dat", shifted);
    dialogs->answer(Msg::Yes);
    frmAgenda &f = Forms::get<frmAgenda>();
    ASSERT_EQ(dialogs->shown.size(), 1u);
    EXPECT_TRUE(dialogs->shown[0].text.startsWith(kQuestionStart));
    EXPECT_EQ(readFile("agenda/agenda.dat").size(), 274);
    EXPECT_EQ(editor::cmbNameEvent(f)->count(), 1);
    ASSERT_EQ(copies(), QStringList{"2030-05-01_08-15-42_invalide-agenda.dat"});
    EXPECT_EQ(readFile("agenda/sauvegardes/" + copies()[0]), shifted);
}

TEST_F(LoadKeepsDataTest, OneBadRecordAmongGoodOnesLosesThatRecordOnlyAndTheOldFileStaysInACopy) {
    const QByteArray good = fourEvents();
    const QByteArray bad = ev(QDate(2030, 6, 2), "24:00:00", "mauvaise heure").toBytes();
    const QByteArray file = good.left(2 * 274) + bad + good.mid(2 * 274);
    writeFile("agenda/agenda.dat", file);
    writeFile("tmp-agenda/lastClean.txt", "30/04/2030\r\n");
    frmAgenda &f = Forms::get<frmAgenda>();
    EXPECT_TRUE(dialogs->shown.empty());
    EXPECT_EQ(readFile("agenda/agenda.dat"), good);
    EXPECT_EQ(editor::cmbNameEvent(f)->count(), 4);
    ASSERT_EQ(copies(), QStringList{"2030-05-01_08-15-42_avant-verification-agenda.dat"});
    EXPECT_EQ(readFile("agenda/sauvegardes/" + copies()[0]), file);
}

// The bytes of an incomplete last record are not lost by the rewrite that drops
// them: the old file stays in a copy. A cleaning of records alone makes none.
TEST_F(LoadKeepsDataTest, AnIncompleteLastRecordLeavesACopyWhenItIsDropped) {
    const QByteArray file = fourEvents() + QByteArray("reste");
    writeFile("agenda/agenda.dat", file);
    writeFile("tmp-agenda/lastClean.txt", "30/04/2030\r\n");
    Forms::get<frmAgenda>();
    EXPECT_EQ(readFile("agenda/agenda.dat"), fourEvents());
    ASSERT_EQ(copies().size(), 1u);
    EXPECT_EQ(readFile("agenda/sauvegardes/" + copies()[0]), file);

    QFile::remove(dataPath("agenda/sauvegardes/" + copies()[0]));
    Forms::unloadAll();
    AgendaEngine::releaseShared();
    Clock::setFixed(QDateTime(QDate(2030, 5, 20), QTime(9, 0, 0)));
    Forms::get<frmAgenda>();  // the cleaning runs, archives nothing
    EXPECT_EQ(readFile("agenda/agenda.dat"), fourEvents());
    EXPECT_TRUE(copies().isEmpty());
}

// A copy that cannot be made stops the rewrite: the file stays as it was.
TEST_F(LoadKeepsDataTest, NoCopyNoDrop) {
    const QByteArray file = fourEvents() + ev(QDate(2030, 6, 5), "", "sans heure").toBytes();
    writeFile("agenda/agenda.dat", file);
    writeFile("tmp-agenda/lastClean.txt", "30/04/2030\r\n");
    AgendaEngine::shared().beforeReplace = [](const QString &target) {
        return target.contains("sauvegardes") ? QStringLiteral("Disque plein") : QString();
    };
    frmAgenda &f = Forms::get<frmAgenda>();
    ASSERT_EQ(dialogs->shown.size(), 1u);
    EXPECT_EQ(dialogs->shown[0].text, QStringLiteral("Erreur dans VerifAgenda\nDisque plein"));
    EXPECT_EQ(readFile("agenda/agenda.dat"), file);
    EXPECT_TRUE(copies().isEmpty());
    EXPECT_EQ(editor::cmbNameEvent(f)->count(), 5);
}

// At start the verification comes before the cleaning: damaged records whose
// date reads as old enough are left out of the agenda with a copy of the file,
// and never reach the archive; the old valid ones are archived.
TEST_F(LoadKeepsDataTest, TheStartVerifiesBeforeItCleans) {
    const QByteArray vieux = ev(QDate(2020, 3, 1), "09:00:00", "vieux").toBytes();
    const struct {
        const char *name;
        QByteArray damaged;
    } cases[] = {
        {"an old date with a start time of 24:00:00", ev(QDate(2020, 3, 2), "24:00:00", "heure impossible").toBytes()},
        {"an old date with no start time", ev(QDate(2020, 3, 3), "", "sans heure").toBytes()},
        {"an old date with a time part", [] {
             EvAgenda e = ev(QDate(2020, 3, 4), "09:00:00", "date et heure");
             e.dateEv += 0.5;
             return e.toBytes();
         }()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        startOver();
        const QByteArray file = vieux + c.damaged + fourEvents();
        writeFile("agenda/agenda.dat", file);  // no lastClean.txt: the cleaning is due

        frmAgenda &f = Forms::get<frmAgenda>();
        EXPECT_TRUE(dialogs->shown.empty());
        EXPECT_EQ(readFile("agenda/agenda.dat"), fourEvents());
        EXPECT_EQ(editor::cmbNameEvent(f)->count(), 4);
        EXPECT_EQ(readFile("tmp-agenda/full_archives.dat"), vieux);
        ASSERT_EQ(copies(), QStringList{"2030-05-01_08-15-42_avant-verification-agenda.dat"});
        EXPECT_EQ(readFile("agenda/sauvegardes/" + copies()[0]), file);
        EXPECT_EQ(readFile("tmp-agenda/2030-05-01_08-15-42_archive-agenda.dat"), vieux + fourEvents());
        EXPECT_TRUE(QFileInfo::exists(dataPath("tmp-agenda/lastClean.txt")));
    }
}
