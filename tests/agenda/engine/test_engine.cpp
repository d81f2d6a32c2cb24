// The record engine on a real data root: ordered rewrite, reading and the next
// alert, creation, verification at load, automatic archiving, failed replacements.
#include "agenda/engine/AgendaFixtures.h"
#include "platform/Clock.h"
#include "support/TestEnv.h"

#include <QDir>
#include <functional>
#include <QFile>
#include <QFileInfo>
#include <cmath>
#include <limits>
#include <sys/stat.h>

using fixtures::ev;
using fixtures::titles;

namespace {

// Three consecutive days, all later than the fixture's clock of 1 May 2030, so a cleaning finds
// nothing old among records that use them.
const QDate D1(2030, 5, 10), D2(2030, 5, 11), D3(2030, 5, 12);

// Gives each test an engine, an existing agenda folder without a data file, and a fixed clock. put
// writes the file behind the engine's back, so its index stays as it was until readFich or a
// rewrite.
class EngineTest : public CorvaneTest {
protected:
    void SetUp() override {
        CorvaneTest::SetUp();
        // Fixed to the second, since the names of dated copies and the demo record's start time
        // are compared in full.
        Clock::setFixed(QDateTime(QDate(2030, 5, 1), QTime(8, 15, 42)));
        QDir().mkpath(dataPath("agenda"));
    }
    void put(const QByteArray &bytes) { writeFile("agenda/agenda.dat", bytes); }
    QByteArray data() const { return readFile("agenda/agenda.dat"); }
    // A, B, C, D on three moments, B and C sharing one.
    void putFour() {
        put(fixtures::file({ev(D1, "09:00:00", "A"), ev(D2, "10:00:00", "B"), ev(D2, "10:00:00", "C"),
                            ev(D3, "08:00:00", "D")}));
        // Without this read the index would not yet hold the four records.
        engine.readFich();
    }
    AgendaEngine engine;
};

}  // namespace

// ---- WriteFich --------------------------------------------------------------

TEST_F(EngineTest, WriteFichCases) {
    struct Case {
        const char *name;
        // The record number the call works on, counted from 1. For an add the cases pass N + 1,
        // here 5, but the place comes from the date and time: the earliest record still lands at
        // 1.
        long a;
        EvAgenda ev;
        // 0 updates record a, 1 adds and 2 deletes.
        int mode;
        long expected;
        QStringList order;
    };
    // A rewritten record is taken out and put back after those of the same moment. In the first
    // case B leaves A, C, D; C shares its moment, so B2 goes after C and becomes record 3.
    // Updating C, already last of its moment, leaves it at 3.
    const Case cases[] = {
        {"same-moment update goes after the others", 2, ev(D2, "10:00:00", "B2"), 0, 3, {"A", "C", "B2", "D"}},
        {"add at the same moment goes after them", 5, ev(D2, "10:00:00", "E"), 1, 4, {"A", "B", "C", "E", "D"}},
        {"add the latest record returns N + 1", 5, ev(D3, "23:00:00", "E"), 1, 5, {"A", "B", "C", "D", "E"}},
        {"add the earliest record returns 1", 5, ev(D1, "08:59:59", "E"), 1, 1, {"E", "A", "B", "C", "D"}},
        {"move earlier renumbers the ones between", 4, ev(D1, "08:00:00", "D2"), 0, 1, {"D2", "A", "B", "C"}},
        {"move later", 1, ev(D3, "09:00:00", "A2"), 0, 4, {"B", "C", "D", "A2"}},
        {"update in place", 3, ev(D2, "10:00:00", "C2"), 0, 3, {"A", "B", "C2", "D"}},
        {"delete a < N returns a", 2, EvAgenda(), 2, 2, {"A", "C", "D"}},
        {"delete the last returns the new count", 4, EvAgenda(), 2, 3, {"A", "B", "C"}},
    };
    for (const Case &c : cases) {
        putFour();
        // WriteFich changes its mode argument, so it gets a copy and the case keeps the value
        // passed in.
        int mode = c.mode;
        const AgendaEngine::WriteOutcome r = engine.WriteFich(c.a, c.ev, mode);
        ASSERT_TRUE(r.ok) << c.name << ": " << r.error.toStdString();
        EXPECT_EQ(r.numero, c.expected) << c.name;
        EXPECT_EQ(titles(data()), c.order) << c.name;
        // A successful add turns 1 into 0, so a caller that saves again updates the record instead
        // of adding it twice. The other modes come back unchanged.
        EXPECT_EQ(mode, c.mode == 1 ? 0 : c.mode) << c.name;
        // The index follows the new file.
        EXPECT_EQ(engine.index().count(), c.order.size()) << c.name;
        // The returned number must lead to the right title in the refreshed index. After deleting
        // record 2 it names the record that moved up, C.
        EXPECT_EQ(engine.index().titres().value(int(r.numero) - 1).trimmed(), c.order.value(int(r.numero) - 1)) << c.name;
        // No scratch copy is left once the file is replaced.
        EXPECT_FALSE(QFile::exists(dataPath("tmp-agenda/agenda.tmp"))) << c.name;
    }
    EXPECT_TRUE(dialogs->shown.empty());
}

TEST_F(EngineTest, WriteFichKeepsTheOtherRecordsByteForByte) {
    EvAgenda odd = ev(D1, "09:00:00", "bytes");
    // The length is given because the last of the seven characters is a NUL, which would otherwise
    // end the text. These characters and the negative numbers below would show any change made by
    // decoding and encoding a record that is merely copied.
    odd.commentaire = QString::fromLatin1("\x81\x8d\x8f\x90\x9d\xff\x00", 7);
    odd.numImage = -3;
    odd.RappelSave = -6;
    put(fixtures::file({odd, ev(D2, "10:00:00", "B")}));
    const QByteArray before = data();
    int mode = 1;
    ASSERT_TRUE(engine.WriteFich(3, ev(D3, "10:00:00", "C"), mode).ok);
    // The added record has the latest date, so the two old ones stay in front and fill the first 2
    // x 274 = 548 bytes.
    EXPECT_EQ(data().left(548), before);
}

TEST_F(EngineTest, WriteFichAnnouncesOnlyASuccessfulRewrite) {
    putFour();
    int calls = 0;
    QObject::connect(&engine, &AgendaEngine::changed, [&](AgendaEngine::Change c) {
        // The engine announces several kinds of change; this counts those the mirror has to send.
        if (AgendaEngine::sendsToMirror(c))
            ++calls;
    });
    int mode = 0;
    EXPECT_TRUE(engine.WriteFich(1, ev(D1, "09:00:00", "A2"), mode).ok);
    EXPECT_EQ(calls, 1);
    mode = 0;
    EXPECT_FALSE(engine.WriteFich(9, ev(D1, "09:00:00", "X"), mode).ok);  // no record 9
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(engine.VerifAgenda().ok, true);
    // The four records are later than the clock, so this cleaning archives nothing. A Cleaned
    // change does count for the mirror, as WhatTheMirrorSends checks.
    EXPECT_EQ(engine.NettoyageAgenda(1).ok, true);
    EXPECT_EQ(calls, 1);  // verification and cleaning schedule no upload
}

TEST_F(EngineTest, WriteFichOutsideItsContractChangesNothing) {
    putFour();
    const QByteArray before = data();
    // Just below the first record, negative, and one past the last of four. Updates and deletes
    // need an existing record, unlike an add.
    for (long a : {0L, -1L, 5L}) {
        int mode = 0;
        const auto r = engine.WriteFich(a, ev(D1, "09:00:00", "X"), mode);
        EXPECT_FALSE(r.ok) << a;
        EXPECT_EQ(r.numero, 0);
        mode = 2;
        EXPECT_FALSE(engine.WriteFich(a, EvAgenda(), mode).ok) << a;
    }
    // A mode that is none of the three is refused even with a valid record number.
    int mode = 7;
    EXPECT_FALSE(engine.WriteFich(1, ev(D1, "09:00:00", "X"), mode).ok);
    EXPECT_EQ(data(), before);
}

TEST_F(EngineTest, AFailedReplacementLeavesTheFileAndTheModeAlone) {
    putFour();
    const QByteArray before = data();
    // The engine calls this hook before it replaces a file. A text that is not empty refuses the
    // replacement and becomes the error; an empty one lets it go on.
    engine.beforeReplace = [](const QString &) { return QStringLiteral("Disque plein"); };
    int calls = 0;
    QObject::connect(&engine, &AgendaEngine::changed, [&] { ++calls; });
    int mode = 1;
    const auto r = engine.WriteFich(5, ev(D1, "08:00:00", "E"), mode);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, QStringLiteral("Disque plein"));
    EXPECT_EQ(mode, 1);  // the add did not happen: the caller must not switch to update
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(data(), before);
    EXPECT_EQ(engine.index().count(), 4);  // the index still describes the file
    // No stray copy is left beside the data file.
    EXPECT_EQ(QDir(dataPath("agenda")).entryList(QDir::Files), QStringList{"agenda.dat"});
}

TEST_F(EngineTest, AnObstacleOnTheScratchFileFailsTheRewriteCleanly) {
    putFour();
    const QByteArray before = data();
    // Puts a folder where the scratch file should go. With a folder inside it, it can neither be
    // opened as a file nor removed as an empty folder.
    QDir().mkpath(dataPath("tmp-agenda/agenda.tmp/bloque"));
    int mode = 0;
    const auto r = engine.WriteFich(1, ev(D1, "09:00:00", "A2"), mode);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.error.contains("agenda.tmp")) << r.error.toStdString();
    EXPECT_EQ(data(), before);
}

TEST_F(EngineTest, ARewriteCopiesEveryRecordOfTheFileNotOnlyTheIndexedOnes) {
    putFour();
    // Another window appended records since the last read: the index counts 4.
    put(data() + fixtures::file({ev(D3, "20:00:00", "E"), ev(D3, "21:00:00", "F")}));
    ASSERT_EQ(engine.index().count(), 4);
    int mode = 1;
    // The index would suggest 5 as the next number, but the rewrite reads the file itself, finds
    // six records and returns 7. A rewrite based on the index would lose E and F.
    const auto r = engine.WriteFich(5, ev(D3, "22:00:00", "G"), mode);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.numero, 7);
    EXPECT_EQ(titles(data()), (QStringList{"A", "B", "C", "D", "E", "F", "G"}));
}

TEST_F(EngineTest, AnIncompleteLastRecordIsCompletedByARewrite) {
    const QByteArray full = fixtures::file({ev(D1, "09:00:00", "A"), ev(D2, "10:00:00", "B")});
    // 424 bytes are 1.55 records, which rounds to 2.
    put(full.left(274 + 150));  // B cut inside its comment: still counted
    engine.readFich();
    ASSERT_EQ(engine.index().count(), 2);
    int mode = 0;
    ASSERT_TRUE(engine.WriteFich(1, ev(D1, "09:00:00", "A2"), mode).ok);
    // Although the call updates A, the rewrite writes B at its full length too, so the file is a
    // whole number of records again.
    ASSERT_EQ(data().size(), 548);
    const EvAgenda b = fixtures::recordOf(data(), 2);
    EXPECT_EQ(b.titre.trimmed(), QStringLiteral("B"));
    EXPECT_EQ(b.heureDebut, QStringLiteral("10:00:00"));
    EXPECT_EQ(b.codeRappel, 0);  // the missing numbers read as zeros
    EXPECT_EQ(b.commentaire.size(), 200);
}

TEST_F(EngineTest, AnUnreadableTimeShowsTheComparisonMessageOnceAndGoesLast) {
    putFour();
    int mode = 1;
    // D1 is the earliest day, so ending up at 5 comes from the comparison that cannot be made, not
    // from the date.
    EvAgenda bad = ev(D1, "25:00:00", "mauvais");
    const auto r = engine.WriteFich(5, bad, mode);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.numero, 5);
    // The new record is placed among four others, yet the user sees one message and not one for
    // each comparison.
    ASSERT_EQ(dialogs->shown.size(), 1u);
    EXPECT_EQ(dialogs->shown[0].caption, QStringLiteral("TestChrono"));
    EXPECT_EQ(dialogs->shown[0].text, QStringLiteral("Erreur de date et/ou d'heure"));
}

// ---- readFich ---------------------------------------------------------------

TEST_F(EngineTest, ReadBuildsTheIndexAndPicksTheNextAlert) {
    EvAgenda open = ev(D1, "07:00:00", "  ouvert  ", -9);
    // This mark makes the record an open alert; its code -9 would not have been picked by itself.
    open.alerteEnCours = 1;
    put(fixtures::file({ev(D1, "06:00:00", "inactif", -4), open, ev(D2, "10:00:00", "actif", 3)}));
    const auto r = engine.readFich();
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.numAlerte, 2);  // an open alert wins even with an inactive code
    EXPECT_EQ(engine.index().evAlerte, fixtures::recordOf(data(), 2));
    // The title list keeps the stored width and the leading blanks, while the lines of dates below
    // use the trimmed title.
    EXPECT_EQ(engine.index().titres().value(1), QStringLiteral("  ouvert  ").leftJustified(40));
    EXPECT_EQ(engine.index().dates(),
              (QStringList{"10/05/2030 inactif", "10/05/2030 ouvert", "11/05/2030 actif"}));
}

TEST_F(EngineTest, ReadPicksOnlyActiveCodes) {
    // Of these codes just 7 is active. The three records before it are earlier, so the pick passes
    // over them rather than taking the first in the file.
    put(fixtures::file({ev(D1, "06:00:00", "rdv", -10), ev(D1, "07:00:00", "hors", 8), ev(D1, "08:00:00", "zero", 0),
                        ev(D2, "09:00:00", "une fois", 7)}));
    EXPECT_EQ(engine.readFich().numAlerte, 4);
    put(fixtures::file({ev(D1, "06:00:00", "rdv", -9), ev(D1, "07:00:00", "hors", 300)}));
    // No record with an active code and no open alert gives 0, which is not a record number.
    EXPECT_EQ(engine.readFich().numAlerte, 0);
}

TEST_F(EngineTest, ReadCountsRecordsByRounding) {
    const QByteArray one = ev(D1, "09:00:00", "A").toBytes();
    // Exact halves round to the even number: 137 / 274 is 0.5 and counts 0, while 411 / 274 is 1.5
    // and counts 2. One byte more than half, 138, already counts 1.
    const struct { int length; long count; } cases[] = {{10, 0}, {100, 0}, {137, 0}, {138, 1}, {274, 1}, {411, 2}};
    for (const auto &c : cases) {
        put((one + one).left(c.length));
        const auto r = engine.readFich();
        EXPECT_TRUE(r.ok) << c.length;
        EXPECT_FALSE(r.tooShort);
        EXPECT_EQ(engine.index().count(), c.count) << c.length;
        EXPECT_EQ(engine.index().count(), c.count);
        // A counted but cut record reads its missing numbers as 0: no active code.
        EXPECT_EQ(r.numAlerte, c.length >= 274 ? 1 : 0) << c.length;
        EXPECT_EQ(data().size(), c.length);  // reading never rewrites
    }
}

TEST_F(EngineTest, MissingOrEmptyFileGetsTheDemoRecordAndShortOnesAreLeftToTheCaller) {
    // A file that is absent and one of zero bytes must lead to the same demo record.
    for (const char *how : {"missing", "empty"}) {
        QFile::remove(dataPath("agenda/agenda.dat"));
        if (QByteArray(how) == "empty")
            put(QByteArray());
        const auto r = engine.readFich();
        ASSERT_TRUE(r.ok) << how;
        const QByteArray d = data();
        ASSERT_EQ(d.size(), 274) << how;
        const EvAgenda demo = EvAgenda::fromBytes(d);
        EXPECT_EQ(demo.titre, QStringLiteral("Evénement 1 (automatique pour démo)").leftJustified(40));
        EXPECT_EQ(demo.commentaire, QStringLiteral("Evénement créé automatique pour démarrer l'agenda").leftJustified(200));
        EXPECT_EQ(demo.date(), QDate(2030, 5, 1));
        // The demo record starts at the clock's current time, seconds included.
        EXPECT_EQ(demo.heureDebut, QStringLiteral("08:15:42"));
        EXPECT_EQ(demo.heureFin, QString(8, u' '));
        EXPECT_EQ(demo.numImage, 1);
        EXPECT_EQ(demo.codeRappel, 7);
        EXPECT_EQ(demo.Beep, 1);
        EXPECT_EQ(demo.RappelSave, 0);
        EXPECT_EQ(demo.alerteEnCours, 0);
        EXPECT_EQ(d.mid(40, 8), QByteArray::fromHex("00000000803ee740"));  // 47604.0 = 01/05/2030
        // Its code 7 is active, so the demo record is at once the next alert.
        EXPECT_EQ(r.numAlerte, 1) << how;
    }
    // From 1 to 9 bytes the read sets tooShort and leaves the file alone, so the caller can ask
    // the user. From 10 bytes on the file is merely read as holding no record.
    for (int n = 1; n <= 9; ++n) {
        put(QByteArray(n, 'x'));
        const auto r = engine.readFich();
        EXPECT_TRUE(r.tooShort) << n;
        EXPECT_EQ(engine.index().count(), 0);
        EXPECT_EQ(data(), QByteArray(n, 'x'));
    }
}

// ---- VerifAgenda ------------------------------------------------------------

TEST_F(EngineTest, VerificationNormalisesCleansAndDropsInOrder) {
    // Twelve records, of which five can be kept. Those with no date, a date with a time part, NaN,
    // a huge date, a date in 1752, or the start times "24:00:00" and "" are the seven dropped.
    EvAgenda quotes = ev(D1, "09:00:00", "a;b \"c\" d");
    quotes.commentaire = QStringLiteral("x;y\"z\"");
    EvAgenda noDate = ev(D1, "09:00:00", "date zero");
    noDate.dateEv = 0;
    EvAgenda timePart = ev(D1, "09:00:00", "date et heure");
    timePart.dateEv += 0.5;
    EvAgenda nan = ev(D1, "09:00:00", "nan");
    nan.dateEv = std::numeric_limits<double>::quiet_NaN();
    EvAgenda huge = ev(D1, "09:00:00", "huge");
    huge.dateEv = 1e308;
    EvAgenda old = ev(QDate(1752, 12, 31), "09:00:00", "1752");
    EvAgenda oddCode = ev(D3, "9:05", "code 99", 99);
    oddCode.numImage = 32000;
    put(fixtures::file({ev(D1, "9:05", "court"), noDate, quotes, ev(D2, "24:00:00", "minuit"), timePart,
                        ev(D2, "", "vide"), nan, huge, old, ev(D2, "10:00", "hh:mm"), ev(D3, "7:00:01", "7 car"),
                        oddCode}));
    const QByteArray before = data();
    const auto r = engine.VerifAgenda();
    ASSERT_TRUE(r.ok);
    EXPECT_TRUE(r.ran);
    // Counts the dropped records, not those kept or mended.
    EXPECT_EQ(r.records, 7);
    // The dropped records stay in a dated copy of the whole old file.
    EXPECT_EQ(r.safetyCopy, QStringLiteral("2030-05-01_08-15-42_avant-verification-agenda.dat"));
    EXPECT_EQ(readFile("agenda/sauvegardes/" + r.safetyCopy), before);
    const QByteArray d = data();
    // A semicolon becomes a comma and a quote becomes a blank, one character for one, so the text
    // keeps its length: the blanks around "c" are doubled.
    EXPECT_EQ(titles(d), (QStringList{"court", "a,b  c  d", "hh:mm", "7 car", "code 99"}));
    EXPECT_EQ(fixtures::recordOf(d, 1).heureDebut, QStringLiteral("09:05:00"));
    EXPECT_EQ(fixtures::recordOf(d, 2).titre, QStringLiteral("a,b  c  d").leftJustified(40));
    EXPECT_EQ(fixtures::recordOf(d, 2).commentaire, QStringLiteral("x,y z ").leftJustified(200));
    EXPECT_EQ(fixtures::recordOf(d, 3).heureDebut, QStringLiteral("10:00:00"));
    EXPECT_EQ(fixtures::recordOf(d, 4).heureDebut, QStringLiteral("07:00:01"));
    // Out-of-range numbers are kept as they are: only the date and start time decide.
    EXPECT_EQ(fixtures::recordOf(d, 5).codeRappel, 99);
    EXPECT_EQ(fixtures::recordOf(d, 5).numImage, 32000);
    EXPECT_FALSE(QFile::exists(dataPath("agenda/agenda.tmp")));
    EXPECT_TRUE(dialogs->shown.empty());
    // A second pass finds nothing to change.
    const auto again = engine.VerifAgenda();
    EXPECT_TRUE(again.ok);
    EXPECT_FALSE(again.ran);
    EXPECT_EQ(data(), d);
    EXPECT_EQ(QDir(dataPath("agenda/sauvegardes")).entryList(QDir::Files).size(), 1);
}

// A file whose records all stand as written is kept as it is; one fault in its
// last record, whatever its kind, is still found and mended.
TEST_F(EngineTest, VerificationFindsAFaultInTheLastRecordOfAnOtherwiseCleanFile) {
    QList<EvAgenda> propres;
    // Twenty clean records on successive days. The fault goes into the last one, so a check that
    // stops early or looks at a sample would miss it.
    for (int i = 0; i < 20; ++i)
        propres << ev(D1.addDays(i), "09:00:00", QStringLiteral("propre %1").arg(i));
    const struct {
        const char *nom;
        std::function<void(EvAgenda &)> faute;
        bool change;
    } cas[] = {
        {"none", [](EvAgenda &) {}, false},
        {"; in the title", [](EvAgenda &e) { e.titre = QStringLiteral("a;b").leftJustified(40); }, true},
        {"quote in the title", [](EvAgenda &e) { e.titre = QStringLiteral("a\"b").leftJustified(40); }, true},
        {"; in the comment", [](EvAgenda &e) { e.commentaire = QStringLiteral("x;y").leftJustified(200); }, true},
        {"quote in the comment", [](EvAgenda &e) { e.commentaire = QStringLiteral("x\"y").leftJustified(200); }, true},
        {"short time", [](EvAgenda &e) { e.heureDebut = QStringLiteral("9:05    "); }, true},
        {"half a day", [](EvAgenda &e) { e.dateEv += 0.5; }, true},
        {"no date", [](EvAgenda &e) { e.dateEv = 0; }, true},
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(c.nom);
        // Each case starts from its own copy of the clean list, so faults do not add up.
        QList<EvAgenda> records = propres;
        c.faute(records.last());
        QByteArray octets;
        for (const EvAgenda &e : records)
            octets += e.toBytes();
        put(octets);
        const QByteArray before = data();
        const auto r = engine.VerifAgenda();
        ASSERT_TRUE(r.ok);
        // A clean file must not be rewritten at all, which ran tells, as equal bytes alone would
        // not.
        EXPECT_EQ(r.ran, c.change);
        EXPECT_EQ(data() != before, c.change);
        // Holds in each case: a fault that can be mended changes the twentieth record, and a date
        // that cannot be accepted removes it, but the first nineteen keep their bytes.
        EXPECT_EQ(data().left(19 * EvAgenda::kLength), before.left(19 * EvAgenda::kLength));
    }
}

TEST_F(EngineTest, VerificationOfAMissingFileDoesNothing) {
    const auto r = engine.VerifAgenda();
    EXPECT_TRUE(r.ok);
    // Creating the demo record is left to readFich; verification must not make a file of its own.
    EXPECT_FALSE(QFile::exists(dataPath("agenda/agenda.dat")));
}

TEST_F(EngineTest, AFailedVerificationKeepsTheOldFile) {
    // One record to mend and one to drop, so a verification that got through would certainly
    // change the file.
    const QByteArray bad = fixtures::file({ev(D1, "09:00:00", "a;b"), ev(D1, "25:00:00", "x")});
    put(bad);
    engine.beforeReplace = [](const QString &) { return QStringLiteral("Disque plein"); };
    const auto r = engine.VerifAgenda();
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, QStringLiteral("Disque plein"));
    EXPECT_EQ(data(), bad);
}

// ---- NettoyageAgenda --------------------------------------------------------

class CleaningTest : public EngineTest {
protected:
    // Writes the date of the last cleaning as the engine's own file holds it, on the first of
    // three lines with CR LF ends.
    void putLastClean(const QDate &d) {
        writeFile("tmp-agenda/lastClean.txt",
                  (fonctionsTrov::DateTexte(d) + "\r\nJJ/MM/AAAA\r\n(Date...)\r\n").toLatin1());
    }
    QDate today() const { return Clock::today(); }
};

TEST_F(CleaningTest, RunsFromFifteenDaysOn) {
    // The record is old enough to be archived, so if it stays at 0 and 14 days, the interval alone
    // held the cleaning back.
    const QByteArray content = fixtures::file({ev(today().addDays(-400), "09:00:00", "vieux")});
    for (int days : {0, 14}) {
        put(content);
        putLastClean(today().addDays(-days));
        const auto r = engine.NettoyageAgenda(1);
        EXPECT_TRUE(r.ok);
        EXPECT_FALSE(r.ran) << days;
        EXPECT_EQ(data(), content) << days;
    }
    putLastClean(today().addDays(-15));
    EXPECT_TRUE(engine.NettoyageAgenda(1).ran);
    // Its sole record was archived, so the data file ends empty. The cleaning may do this, while
    // deleteRecords refuses to take the last record.
    EXPECT_TRUE(data().isEmpty());
}

TEST_F(CleaningTest, MissingOrUnreadableDateFileMeansItRunsAndWritesTheDate) {
    // A date after today (a clock once set wrong) counts as unreadable: it would
    // otherwise hold the archiving off until that day.
    for (const QByteArray &contenu : {QByteArray(), QByteArray("pas une date\r\n"), QByteArray("31/02/2020\r\n"),
                                      QByteArray("02/05/2030\r\n"), QByteArray("04/05/2030\r\nJJ/MM/AAAA\r\n"),
                                      QByteArray("31/12/9999\r\n")}) {
        QFile::remove(dataPath("tmp-agenda/lastClean.txt"));
        if (!contenu.isEmpty())
            writeFile("tmp-agenda/lastClean.txt", contenu);
        put(fixtures::file({ev(today(), "09:00:00", "A")}));
        const auto r = engine.NettoyageAgenda(1);
        EXPECT_TRUE(r.ok);
        EXPECT_TRUE(r.ran) << contenu.constData();
        // The accented letters are single bytes here. A hex escape takes in any hex digits that
        // follow, which works because v and n are not among them; keep this in mind when changing
        // the text.
        EXPECT_EQ(readFile("tmp-agenda/lastClean.txt"),
                  QByteArray("01/05/2030\r\nJJ/MM/AAAA\r\n(Date du dernier nettoyage des anciens \xE9v\xE9nements)\r\n"));
    }
}

TEST_F(CleaningTest, ArchivesUpToTheCutOffAppendsInOrderAndKeepsADatedCopy) {
    // A month counts as 30 days: 18 x 30 = 540 days before 01/05/2030 is 07/11/2028.
    const QDate cutoff = today().addDays(-540);  // 18 months
    EXPECT_EQ(cutoff, QDate(2028, 11, 7));
    const QByteArray earlier = fixtures::file({ev(QDate(2001, 1, 1), "09:00:00", "déjà 1"), ev(QDate(2001, 1, 2), "09:00:00", "déjà 2")});
    writeFile("tmp-agenda/full_archives.dat", earlier);
    // The cut-off day itself is archived whatever its time, here even 23:59:59, and the day after
    // is kept from 00:00:00 on. The alert codes differ to show that they play no part.
    const QByteArray old = fixtures::file({ev(cutoff.addDays(-3), "23:00:00", "rdv", -9), ev(cutoff.addDays(-1), "09:00:00", "inactif", -3),
                                           ev(cutoff, "23:59:59", "le jour même", 7), ev(cutoff.addDays(1), "00:00:00", "lendemain", 7),
                                           ev(today(), "09:00:00", "aujourd'hui", 4)});
    put(old);
    Clock::setFixed(QDateTime(today(), QTime(14, 3, 9)));
    const auto r = engine.NettoyageAgenda(18);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_TRUE(r.ran);
    EXPECT_EQ(r.records, 3);
    EXPECT_EQ(titles(data()), (QStringList{"lendemain", "aujourd'hui"}));
    EXPECT_EQ(titles(readFile("tmp-agenda/full_archives.dat")),
              (QStringList{"déjà 1", "déjà 2", "rdv", "inactif", "le jour même"}));
    // The archive grows at its end: the two records already there keep their bytes, and the new
    // ones follow in file order.
    EXPECT_EQ(readFile("tmp-agenda/full_archives.dat").left(548), earlier);
    EXPECT_EQ(readFile("tmp-agenda/2030-05-01_14-03-09_archive-agenda.dat"), old);
    EXPECT_FALSE(QFile::exists(dataPath("tmp-agenda/agenda.tmp")));
}

TEST_F(CleaningTest, NothingToArchiveStillRewritesAndMakesNoCopy) {
    const QByteArray content = fixtures::file({ev(today(), "09:00:00", "A"), ev(today(), "10:00:00", "B")});
    // 598 bytes are 2.18 records, so two are counted and the 50 extra bytes disappear in the
    // rewrite.
    put(content + QByteArray(50, 'z'));  // a fragment too short to count
    const auto r = engine.NettoyageAgenda(1);
    EXPECT_TRUE(r.ok);
    EXPECT_TRUE(r.ran);
    EXPECT_EQ(r.records, 0);
    EXPECT_EQ(data(), content);
    // No dated copy among them, since no record left the file. The archive is created all the
    // same, with nothing in it.
    EXPECT_EQ(QDir(dataPath("tmp-agenda")).entryList(QDir::Files),
              (QStringList{"full_archives.dat", "lastClean.txt"}));
    EXPECT_EQ(QFileInfo(dataPath("tmp-agenda/full_archives.dat")).size(), 0);
}

TEST_F(CleaningTest, WithoutADataFileNothingHappens) {
    const auto r = engine.NettoyageAgenda(1);
    EXPECT_TRUE(r.ok);
    EXPECT_FALSE(r.ran);
    // Writing the date here would hold back the first real cleaning for fifteen days after a data
    // file appears.
    EXPECT_FALSE(QFile::exists(dataPath("tmp-agenda/lastClean.txt")));
}

TEST_F(CleaningTest, UnreadableDatesGoToTheArchiveRatherThanBeingLost) {
    EvAgenda nan = ev(today(), "09:00:00", "nan");
    // NaN is neither before nor after the cut-off, so a plain comparison could not place it. The
    // record leaves the agenda but stays readable in the archive.
    nan.dateEv = std::numeric_limits<double>::quiet_NaN();
    put(fixtures::file({nan, ev(today(), "09:00:00", "A")}));
    ASSERT_TRUE(engine.NettoyageAgenda(1).ok);
    EXPECT_EQ(titles(data()), QStringList{"A"});
    EXPECT_EQ(titles(readFile("tmp-agenda/full_archives.dat")), QStringList{"nan"});
}

TEST_F(CleaningTest, AFailedReplacementLosesNoRecord) {
    const QByteArray content = fixtures::file({ev(today().addDays(-100), "09:00:00", "vieux"), ev(today(), "09:00:00", "A")});
    put(content);
    engine.beforeReplace = [](const QString &target) {
        // Refuses the data file alone. The dated copy's name also ends with agenda.dat, hence the
        // second test; without it the failure could come from the copy instead.
        return target.endsWith("agenda.dat") && !target.contains("archive") ? QStringLiteral("Disque plein") : QString();
    };
    const auto r = engine.NettoyageAgenda(1);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, QStringLiteral("Disque plein"));
    EXPECT_EQ(data(), content);
    // The archived record stands in the archive too: never lost.
    EXPECT_EQ(titles(readFile("tmp-agenda/full_archives.dat")), QStringList{"vieux"});
    // The cleaning does not count as made: the next start makes it, and the
    // record already archived is not archived again.
    EXPECT_FALSE(QFile::exists(dataPath("tmp-agenda/lastClean.txt")));
    engine.beforeReplace = nullptr;
    ASSERT_TRUE(engine.NettoyageAgenda(1).ok);
    EXPECT_EQ(titles(data()), QStringList{"A"});
    // One "vieux" and not two: the second cleaning recognises that the archive already holds this
    // record.
    EXPECT_EQ(titles(readFile("tmp-agenda/full_archives.dat")), QStringList{"vieux"});
}

// The cleaning writes each byte once: the archived records at the archive's end,
// the kept ones in the new data file. The dated copy is the old file itself,
// under a second name, and a data file that is a link stays one.
TEST_F(CleaningTest, WritesEachByteOnceAndKeepsTheOldFileAsTheDatedCopy) {
    // Thirty records from 200 to 171 days old, all beyond the cut-off of 30 days, and twenty from
    // today on. That makes 8220 bytes to archive and 5480 to keep.
    QByteArray anciens, recents;
    for (int i = 0; i < 30; ++i)
        anciens += ev(today().addDays(-200 + i), "09:00:00", QStringLiteral("vieux %1").arg(i)).toBytes();
    for (int i = 0; i < 20; ++i)
        recents += ev(today().addDays(i), "10:00:00", QStringLiteral("récent %1").arg(i)).toBytes();
    struct Case {
        const char *name;
        bool linked;  // agenda.dat is a symbolic link to a file elsewhere
    };
    for (const Case &c : {Case{"a plain file", false}, Case{"a linked file", true}}) {
        SCOPED_TRACE(c.name);
        // Clears the archive, the date and the dated copy of the case before, which would
        // otherwise change the sizes and hold the cleaning back.
        QDir(dataPath("tmp-agenda")).removeRecursively();
        QFile::remove(dataPath("agenda/agenda.dat"));
        const QString ailleurs = dataPath("ailleurs/agenda.dat");
        if (c.linked) {
            QDir().mkpath(dataPath("ailleurs"));
            writeFile("ailleurs/agenda.dat", anciens + recents);
            ASSERT_TRUE(QFile::link(ailleurs, dataPath("agenda/agenda.dat")));
        } else {
            put(anciens + recents);
        }
        Clock::setFixed(QDateTime(today(), QTime(14, 3, 9)));
        // A new engine for each case, so neither the index nor the traffic count carries over.
        AgendaEngine moteur;
        const qint64 avant = moteur.traffic.written;
        const auto r = moteur.NettoyageAgenda(1);
        ASSERT_TRUE(r.ok) << r.error.toStdString();
        EXPECT_EQ(r.records, 30);
        EXPECT_EQ(data(), recents);
        EXPECT_EQ(readFile("tmp-agenda/full_archives.dat"), anciens);
        EXPECT_EQ(readFile("tmp-agenda/2030-05-01_14-03-09_archive-agenda.dat"), anciens + recents);
        EXPECT_FALSE(QFile::exists(dataPath("tmp-agenda/agenda.tmp")));
        const qint64 lastClean = readFile("tmp-agenda/lastClean.txt").size();
        if (c.linked) {
            // Through the link: its target holds the new content, the copy is written.
            EXPECT_TRUE(QFileInfo(dataPath("agenda/agenda.dat")).isSymLink());
            // Replacing the link itself by a file would leave this target with the old records.
            EXPECT_EQ(readFile("ailleurs/agenda.dat"), recents);
        } else {
            // 8220 + 5480 bytes plus the small date file. The dated copy adds nothing, because the
            // old file just gets a second name; copying it would add another 13700.
            EXPECT_EQ(moteur.traffic.written - avant, anciens.size() + recents.size() + lastClean);
        }
        // Nothing written to the data file afterwards reaches the copy.
        ASSERT_TRUE(moteur.writeInPlace(1, ev(today(), "10:00:00", "changé"), nullptr));
        EXPECT_EQ(readFile("tmp-agenda/2030-05-01_14-03-09_archive-agenda.dat"), anciens + recents);
        // The archive, the date file and the dated copy. Hidden files are listed as well, so a
        // forgotten scratch file cannot go unnoticed.
        EXPECT_EQ(QDir(dataPath("tmp-agenda")).entryList(QDir::Files | QDir::Hidden).size(), 3);
    }
}

TEST_F(EngineTest, VerificationLeavesAFileWithoutAnyRecordForTheReader) {
    // All four sizes round to no record, 137 being exactly half of one. There is nothing to
    // verify, so the bytes stay for readFich to judge.
    for (int n : {1, 9, 10, 137}) {
        put(QByteArray(n, '\x7f'));
        const auto r = engine.VerifAgenda();
        EXPECT_TRUE(r.ok);
        EXPECT_FALSE(r.ran) << n;
        EXPECT_EQ(data(), QByteArray(n, '\x7f')) << n;
    }
    // Every record refused: this is no agenda. The file stays whole and the read
    // leaves it to the user's question, as a file too short to be one.
    const QByteArray none = fixtures::file({ev(D1, "24:00:00", "minuit"), ev(D1, "", "sans heure")});
    put(none);
    const auto r = engine.VerifAgenda();
    EXPECT_TRUE(r.ok);
    EXPECT_FALSE(r.ran);
    EXPECT_TRUE(r.notAnAgenda);
    EXPECT_EQ(data(), none);
    const auto read = engine.readFich();
    EXPECT_TRUE(read.ok);
    // The file is 548 bytes long, so tooShort is not about size alone: it also reports a file in
    // which no record is valid.
    EXPECT_TRUE(read.tooShort);
    EXPECT_EQ(read.numAlerte, 0);
    EXPECT_EQ(engine.index().count(), 0);
    EXPECT_EQ(data(), none);
    EXPECT_TRUE(QDir(dataPath("agenda/sauvegardes")).entryList(QDir::Files).isEmpty());
}

// Hand-made files (the record reader's fuzz seeds): each loads to a clean record
// set, or is left for the question of readFich, and still takes a change.
TEST_F(EngineTest, HandMadeFilesLoadToACleanRecordSet) {
    const QDir seeds(sourcePath("fuzz/records/corpus"));
    const QStringList names = seeds.entryList(QDir::Files, QDir::Name);
    // Guards against a wrong path: an empty list would let the loop below pass without checking
    // anything.
    ASSERT_GE(names.size(), 10);
    for (const QString &name : names) {
        SCOPED_TRACE(name.toStdString());
        QFile f(seeds.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        put(bytes);
        dialogs->clear();
        qint64 dropped = 0;
        // The expected content, computed apart from the file handling of VerifAgenda.
        const QByteArray valid = AgendaRecords::verified(bytes, &dropped);

        ASSERT_TRUE(engine.VerifAgenda().ok);
        const auto r = engine.readFich();
        ASSERT_TRUE(r.ok);
        EXPECT_TRUE(dialogs->shown.empty());
        const qint64 n = RecordFile::recordCount(bytes.size());
        // Too short to be an agenda, or records of which none is valid: left whole
        // for the question of readFich.
        if ((bytes.size() >= 1 && bytes.size() <= 9) || (n > 0 && valid.isEmpty())) {
            EXPECT_TRUE(r.tooShort);
            EXPECT_EQ(data(), bytes);
            // The file is still the user's to decide on, so no record is added to it.
            continue;
        }
        if (n == 0 && !bytes.isEmpty()) {
            EXPECT_EQ(data(), bytes);  // nothing counted, nothing rewritten
            EXPECT_EQ(engine.index().count(), 0);
        } else if (!valid.isEmpty()) {
            EXPECT_EQ(data(), valid);  // every valid record kept, in order
            EXPECT_EQ(engine.index().count(), valid.size() / 274);
        } else {
            // What is left here is a file of zero bytes, since the branches above took those with
            // some content.
            EXPECT_EQ(data().size(), 274);  // an empty file: the demo agenda
        }
        const long before = engine.index().count();
        int mode = 1;
        // Number 0 works for an add, whose place comes from its date and time.
        const auto add = engine.WriteFich(0, ev(D2, "12:00:00", "ajout"), mode);
        ASSERT_TRUE(add.ok);
        EXPECT_EQ(engine.index().count(), before + 1);
        mode = 2;
        ASSERT_TRUE(engine.WriteFich(add.numero, EvAgenda(), mode).ok);
        // If the file held no record, before is 0 and the delete takes out the sole one. The index
        // then counts 1, the same as after readFich meets an empty file and writes the demo
        // record.
        EXPECT_EQ(engine.index().count(), std::max(before, 1L));
    }
}

TEST_F(EngineTest, WholeFileReplacementByOtherWindows) {
    putFour();
    const QByteArray before = data();
    const QByteArray nouveau = fixtures::file({ev(D1, "09:00:00", "seul")});
    const QString scratch = dataPath("agenda/agenda.tmp");
    QString erreur;
    engine.beforeReplace = [](const QString &) { return QStringLiteral("Disque plein"); };
    // A refusal must leave the old content whole, so the new bytes go through the scratch file and
    // not straight into the data file.
    EXPECT_FALSE(engine.replaceDataFile(scratch, nouveau, &erreur));
    EXPECT_EQ(erreur, QStringLiteral("Disque plein"));
    EXPECT_EQ(data(), before);
    engine.beforeReplace = nullptr;
    EXPECT_TRUE(engine.replaceDataFile(scratch, nouveau, &erreur));
    EXPECT_EQ(data(), nouveau);
    EXPECT_FALSE(QFile::exists(scratch));
    EXPECT_EQ(engine.index().count(), 4);  // until the caller re-reads
}

// ---- The file's one owner: reading, finding again, in-place write, deletes, merge

TEST_F(EngineTest, WriteInPlaceReplacesOneRecordOnly) {
    const QByteArray avant = fixtures::file({ev(D1, "08:00:00", "un"), ev(D1, "09:00:00", "deux"),
                                             ev(D1, "10:00:00", "trois")});
    put(avant);
    QList<AgendaEngine::Change> changes;
    QObject::connect(&engine, &AgendaEngine::changed, [&](AgendaEngine::Change c) { changes << c; });
    EvAgenda e = fixtures::recordOf(avant, 2);
    e.alerteEnCours = 1;
    // Later than "trois", so WriteFich would move this record to the end. Written in place it
    // stays record 2, and the numbers others hold remain valid.
    e.heureDebut = "23:00:00";  // no re-sorting in place
    QString err;
    ASSERT_TRUE(engine.writeInPlace(2, e, &err)) << err.toStdString();
    const QByteArray apres = data();
    ASSERT_EQ(apres.size(), avant.size());
    EXPECT_EQ(apres.left(274), avant.left(274));
    EXPECT_EQ(apres.mid(548), avant.mid(548));
    EXPECT_EQ(fixtures::recordOf(apres, 2), e);
    EXPECT_EQ(changes, QList<AgendaEngine::Change>{AgendaEngine::Change::InPlace});

    // One past the end and zero: a write in place neither lengthens the file nor, as the missing
    // file below shows, creates one.
    EXPECT_FALSE(engine.writeInPlace(4, e, &err));
    EXPECT_FALSE(engine.writeInPlace(0, e, &err));
    EXPECT_EQ(data(), apres);
    EXPECT_EQ(changes.size(), 1);  // failures announce nothing
    QFile::remove(dataPath("agenda/agenda.dat"));
    EXPECT_FALSE(engine.writeInPlace(1, e, &err));
    EXPECT_FALSE(QFile::exists(dataPath("agenda/agenda.dat")));
}

// The alert's write touches its record alone, in the file that stands: no new
// copy renamed over it, 274 bytes written. A refused write leaves it as it was.
TEST_F(EngineTest, WriteInPlaceWritesTheRecordAtItsOffsetInTheSameFile) {
    const QByteArray avant = fixtures::file({ev(D1, "08:00:00", "un"), ev(D1, "09:00:00", "deux"),
                                             ev(D1, "10:00:00", "trois")});
    put(avant);
    engine.readFich();
    const QString chemin = dataPath("agenda/agenda.dat");
    // Identifies the file on disk. A new file renamed over the old one would have another inode
    // even with the same content.
    const auto inode = [&] {
        struct stat sb {};
        ::stat(QFile::encodeName(chemin).constData(), &sb);
        return sb.st_ino;
    };
    const auto avantId = inode();
    EvAgenda e = fixtures::recordOf(avant, 3);
    e.alerteEnCours = 1;
    const qint64 w0 = engine.traffic.written;
    QString err;
    ASSERT_TRUE(engine.writeInPlace(3, e, &err)) << err.toStdString();
    EXPECT_EQ(inode(), avantId);
    EXPECT_EQ(engine.traffic.written - w0, 274);
    // Record 3 starts at (3 - 1) x 274 = 548, so the bytes before it must be those of the old
    // file.
    EXPECT_EQ(data(), avant.left(548) + e.toBytes());

    // The engine reads back what stands on disk, also after a change it did not make.
    QByteArray autre = data();
    // Byte 548 is the first character of record 3's title, so "trois" becomes "Xrois" on disk
    // without the engine being told.
    autre[548] = 'X';
    put(autre);
    EvAgenda lu;
    ASSERT_TRUE(engine.readRecord(3, &lu, &err));
    EXPECT_TRUE(lu.titre.startsWith("Xrois"));

    // The same hook also guards the write in place, although no file is replaced there.
    engine.beforeReplace = [](const QString &) { return QStringLiteral("Disque plein"); };
    e.alerteEnCours = 0;
    EXPECT_FALSE(engine.writeInPlace(3, e, &err));
    EXPECT_EQ(err, "Disque plein");
    EXPECT_EQ(data(), autre);
}

TEST_F(EngineTest, ARecordIsFoundAgainByDateStartAndTitleWithItsHint) {
    const EvAgenda a = ev(D1, "09:00:00", "A"), b = ev(D2, "10:00:00", "B"), c = ev(D2, "10:00:00", "C");
    // Same date, start and title as b, so records 2 and 4 share a key and just a hint can tell
    // them apart. Record 5 is also titled "B" but has another moment, hence another key.
    EvAgenda bAutre = b;
    bAutre.commentaire = QString(200, u'x');  // other fields may change meanwhile
    const QByteArray file = fixtures::file({a, b, c, bAutre, ev(D3, "08:00:00", "B")});
    using AgendaRecords::RecordKey;
    using AgendaRecords::RecordRef;
    // A hint is accepted if the record there has the key. Otherwise the key must fit exactly one
    // record: A hinted at 4 is found at 1, while B hinted at 1 could be 2 or 4, and the answer is
    // 0 rather than a guess.
    struct Case { const char *what; RecordKey key; long hint; long expected; } cases[] = {
        {"in place", RecordKey::of(c), 3, 3},
        {"moved: the only other record with its key", RecordKey::of(a), 4, 1},
        {"hint beyond the file", RecordKey::of(c), 99, 3},
        {"two look alike and the hint names neither", RecordKey::of(b), 1, 0},
        {"two look alike, the hint names one", RecordKey::of(b), 4, 4},
        {"gone", RecordKey::of(ev(D1, "09:00:00", "Z")), 1, 0},
        {"another start time is another record", RecordKey::of(ev(D1, "09:00:01", "A")), 1, 0},
    };
    for (const Case &k : cases)
        EXPECT_EQ(AgendaRecords::locate(file, {RecordRef{k.key, k.hint}}).value(0), k.expected) << k.what;
    // Each record answers one reference, hints first.
    EXPECT_EQ(AgendaRecords::locate(file, {RecordRef{RecordKey::of(b), 1}, RecordRef{RecordKey::of(b), 2}}),
              (QList<long>{4, 2}));
    put(file);
    EXPECT_EQ(engine.locate(RecordKey::of(c), 1), 3);
}

TEST_F(EngineTest, ReadingOneRecordOrARunOfThem) {
    putFour();
    EvAgenda r;
    QString err;
    ASSERT_TRUE(engine.readRecord(3, &r, &err));
    EXPECT_EQ(r.titre.trimmed(), "C");
    for (long n : {0L, 5L, -1L}) {
        EXPECT_FALSE(engine.readRecord(n, &r, &err)) << n;
        EXPECT_EQ(err, "Numéro d'enregistrement incorrect");
    }
    EXPECT_EQ(engine.recordCount(), 4);
    EXPECT_EQ(titles(fixtures::file({engine.records()[0], engine.records()[3]})), (QStringList{"A", "D"}));
    // Keeps the file open for reading several records in a row; record tells by its result whether
    // the number exists.
    const auto reader = engine.reader();
    ASSERT_TRUE(reader->isOpen());
    EXPECT_TRUE(reader->record(4, &r));
    EXPECT_EQ(r.titre.trimmed(), "D");
    EXPECT_FALSE(reader->record(5, &r));
    QFile::remove(dataPath("agenda/agenda.dat"));
    EXPECT_FALSE(engine.reader()->isOpen());
    EXPECT_FALSE(engine.contents().exists);
    // A missing file is not a read error: exists says that it is absent and ok that nothing
    // failed.
    EXPECT_TRUE(engine.contents().ok);
    EXPECT_TRUE(engine.records().isEmpty());
}

TEST_F(EngineTest, DeleteRecordsTakesOutTheOnesFoundAgainInOneRewrite) {
    putFour();
    QList<AgendaEngine::Change> changes;
    QObject::connect(&engine, &AgendaEngine::changed, [&](AgendaEngine::Change c) { changes << c; });
    using AgendaRecords::RecordKey;
    const QList<EvAgenda> recs = engine.records();
    // D was listed at 4, B at 2; meanwhile a record was added in front.
    put(fixtures::file({ev(D1, "08:00:00", "Z"), recs[0], recs[1], recs[2], recs[3]}));
    const AgendaEngine::DeleteOutcome r =
        engine.deleteRecords({{RecordKey::of(recs[3]), 4}, {RecordKey::of(recs[1]), 2}});
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    // The numbers found in the current file, in the order asked for: D at 5 and B at 3.
    EXPECT_EQ(r.numbers, (QList<long>{5, 3}));
    EXPECT_EQ(titles(data()), (QStringList{"Z", "A", "C"}));
    EXPECT_EQ(changes, QList<AgendaEngine::Change>{AgendaEngine::Change::Deleted});
    EXPECT_FALSE(QFile::exists(dataPath("agenda/agenda.tmp")));

    // One that cannot be found again stops the whole delete.
    const QByteArray before = data();
    // B was deleted above and A still stands at 2. A must stay as well: the delete is done whole
    // or not at all.
    const auto gone = engine.deleteRecords({{RecordKey::of(recs[0]), 2}, {RecordKey::of(recs[1]), 3}});
    EXPECT_FALSE(gone.ok);
    EXPECT_EQ(gone.gone, 1);
    // Nor may the last record go.
    const auto all = engine.deleteRecords({{RecordKey::of(recs[0]), 2}, {RecordKey::of(recs[2]), 3},
                                           {RecordKey::of(ev(D1, "08:00:00", "Z")), 1}});
    EXPECT_FALSE(all.ok);
    EXPECT_TRUE(all.wouldEmpty);
    EXPECT_EQ(data(), before);
    EXPECT_EQ(changes.size(), 1);
}

TEST_F(EngineTest, MergeImportCopiesTheOldFileFirstAndAnnouncesTheNewOne) {
    putFour();
    const QByteArray before = data();
    QList<AgendaEngine::Change> changes;
    QObject::connect(&engine, &AgendaEngine::changed, [&](AgendaEngine::Change c) { changes << c; });
    const QString copie = dataPath("agenda/sauvegardes/copie.dat");
    // The function gets the old content and returns the whole new one, so an import may reorder or
    // drop records as well as add them.
    const auto ok = engine.mergeImport(copie, [](const QByteArray &old) { return old + ev(D3, "23:00:00", "E").toBytes(); });
    ASSERT_TRUE(ok.ok) << ok.error.toStdString();
    // The copy holds the content from before the merge, without the imported event.
    EXPECT_EQ(readFile("agenda/sauvegardes/copie.dat"), before);
    EXPECT_EQ(titles(data()), (QStringList{"A", "B", "C", "D", "E"}));
    EXPECT_EQ(changes, QList<AgendaEngine::Change>{AgendaEngine::Change::Imported});

    // Lets the copy through and refuses the data file, so the failure comes at the last step.
    engine.beforeReplace = [](const QString &t) { return t.endsWith("/agenda.dat") ? QStringLiteral("Disque plein") : QString(); };
    const QByteArray merged = data();
    // Would cut the agenda down to its first record, which makes a replacement that slipped
    // through easy to see.
    const auto full = engine.mergeImport(copie, [](const QByteArray &old) { return old.left(274); });
    EXPECT_FALSE(full.ok);
    EXPECT_EQ(full.error, "Disque plein");
    EXPECT_EQ(data(), merged);
    EXPECT_EQ(changes.size(), 1);
}

TEST_F(EngineTest, WhatTheMirrorSends) {
    using C = AgendaEngine::Change;
    // The cleaning's rewrite is owed to the server too: its copy must lose the archived events.
    for (C c : {C::Record, C::InPlace, C::Deleted, C::Imported, C::Cleaned})
        EXPECT_TRUE(AgendaEngine::sendsToMirror(c));
    for (C c : {C::Replaced, C::Created, C::Verified})
        EXPECT_FALSE(AgendaEngine::sendsToMirror(c));
}
