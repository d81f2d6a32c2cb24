// The engine keeps the agenda in memory and follows its own writes there: after
// any run of changes, in place or whole, the file holds the bytes the ordering
// rule gives, the engine serves those bytes, and its index is the one a reading
// from scratch builds. A change made by someone else is still seen.
#include "agenda/engine/AgendaFixtures.h"
#include "platform/Clock.h"
#include "platform/SafeFile.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <cmath>
#include <limits>

using fixtures::ev;

namespace {

// Width in bytes of one record. Records follow each other with nothing between them, so a size
// divided by L is a number of records.
constexpr qsizetype L = EvAgenda::kLength;

class EngineCopyTest : public CorvaneTest {
protected:
    void SetUp() override {
        CorvaneTest::SetUp();
        // A fixed moment, a month before the earliest June 2030 records, keeps the results
        // independent of the day the tests run.
        Clock::setFixed(QDateTime(QDate(2030, 5, 1), QTime(8, 15, 42)));
        QDir().mkpath(dataPath("agenda"));
    }
    QByteArray data() const { return readFile("agenda/agenda.dat"); }
    // Checks the engine's index against one built from the given bytes alone: the two lists come
    // from the fixtures, the alert number and alert record from buildIndex. The alert record is
    // compared as bytes, so a difference in any stored field shows.
    void expectIndexOf(const AgendaEngine &engine, const QByteArray &bytes) {
        const AgendaIndex fresh = AgendaRecords::buildIndex(bytes);
        const auto [titres, dates] = fixtures::indexLists(bytes);
        EXPECT_EQ(engine.index().titres(), titres);
        EXPECT_EQ(engine.index().dates(), dates);
        EXPECT_EQ(engine.index().numAlerte, fresh.numAlerte);
        EXPECT_EQ(engine.index().evAlerte.toBytes(), fresh.evAlerte.toBytes());
    }
};

}  // namespace

TEST_F(EngineCopyTest, ARunOfChangesGivesTheBytesAndIndexOfTheRule) {
    // The seed is fixed so that a failing step can be reproduced. Each draw moves the generator
    // on, so adding or removing one changes all the steps after it.
    QRandomGenerator gen(16);
    const QDate d0(2030, 6, 1);
    // Gives only 08:00:00, 09:00:00 or 10:00:00, so that new records often fall on a moment
    // already taken and the order among equals is exercised.
    auto heure = [&] { return QStringLiteral("%1:00:00").arg(8 + gen.bounded(3), 2, 10, QLatin1Char('0')); };
    QByteArray file;
    // Twelve records a day over 20 days, four at each hour, already in date and time order. For i
    // = 17 the day is 2 June (17 / 12 = 1) and the hour is 09:00:00 (8 + 5 / 4).
    for (int i = 0; i < 240; ++i)
        file += ev(d0.addDays(i / 12), QStringLiteral("%1:00:00").arg(8 + (i % 12) / 4, 2, 10, QLatin1Char('0')),
                   QStringLiteral("r%1").arg(i), -7)
                    .toBytes();
    writeFile("agenda/agenda.dat", file);
    AgendaEngine engine;
    ASSERT_TRUE(engine.readFich().ok);

    for (int k = 0; k < 200; ++k) {
        const long n = long(file.size() / L);
        const int kind = int(gen.bounded(5));  // 0-2 WriteFich update/add/delete, 3 alert flag in place, 4 same moment
        // Record numbers start at 1, so the draw covers 1 to n. It needs n to be at least 1.
        const long a = 1 + long(gen.bounded(int(n)));
        SCOPED_TRACE("step " + std::to_string(k) + " kind " + std::to_string(kind) + " a " + std::to_string(a));
        QByteArray attendu;
        long numero = 0;
        if (kind == 3) {
            EvAgenda e = fixtures::recordOf(file, int(a));
            e.alerteEnCours = int16_t(1 - e.alerteEnCours);
            e.codeRappel = int16_t(gen.bounded(2) ? 3 : -7);
            // The expected bytes are computed from the test's own copy, never from the engine's,
            // so an error in the engine cannot leak into what it is compared with.
            attendu = AgendaRecords::replacedInPlace(file, a, e);
            ASSERT_TRUE(engine.writeInPlace(a, e));
        } else {
            int mode = kind == 4 ? 0 : kind;
            // Deleting the only record would leave an empty file and nothing to draw from at the
            // next step, so the deletion becomes an add.
            if (mode == AgendaRecords::Delete && n < 2)
                mode = AgendaRecords::Add;
            EvAgenda e = kind == 4 ? fixtures::recordOf(file, int(a))
                                   : ev(d0.addDays(gen.bounded(20)), heure(), QStringLiteral("n%1").arg(k), -7);
            if (kind == 4)
                e.titre = QStringLiteral("même moment %1").arg(k);  // same moment: it keeps its place
            const AgendaRecords::Rewrite rw = AgendaRecords::rewritten(file, a, e, mode);
            ASSERT_TRUE(rw.ok);
            attendu = rw.bytes;
            numero = rw.result;
            const AgendaEngine::WriteOutcome out = engine.WriteFich(a, e, mode);
            ASSERT_TRUE(out.ok) << out.error.toStdString();
            // The number is capped at the count of records in the new file: a result of 240 is
            // expected as 239 when only 239 records remain.
            EXPECT_EQ(out.numero, std::min<long>(numero, long(attendu.size() / L)));
        }
        ASSERT_EQ(data(), attendu);
        EXPECT_EQ(engine.fileBytes(), attendu);
        // After an in-place change the reread is skipped about half the time, so the index must
        // also be right from the write alone. The draw happens only for kind 3, because the
        // condition stops early for the others.
        if (kind != 3 || gen.bounded(2)) {
            ASSERT_TRUE(engine.readFich().ok);
        }
        expectIndexOf(engine, attendu);
        file = attendu;
    }
    // No rewrite leaves its scratch copy behind.
    EXPECT_FALSE(QFile::exists(dataPath("tmp-agenda/agenda.tmp")));
}

TEST_F(EngineCopyTest, AChangeMadeBySomeoneElseAfterAnOwnWriteIsSeen) {
    const QByteArray file = fixtures::file({ev(QDate(2030, 6, 1), "09:00:00", "A"), ev(QDate(2030, 6, 2), "09:00:00", "B")});
    writeFile("agenda/agenda.dat", file);
    AgendaEngine engine;
    ASSERT_TRUE(engine.readFich().ok);
    EvAgenda a = fixtures::recordOf(file, 1);
    a.alerteEnCours = 1;
    ASSERT_TRUE(engine.writeInPlace(1, a));

    struct Case {
        const char *name;
        // Returns void because the lambdas use ASSERT_ macros, which leave the enclosing function
        // with a plain return.
        std::function<void(const QByteArray &)> write;
    };
    const Case cases[] = {
        {"a new file put in its place", [&](const QByteArray &b) { ASSERT_TRUE(SafeFile::writeWhole(dataPath("agenda/agenda.dat"), b)); }},
        {"the same file grown where it stands", [&](const QByteArray &b) {
             // The file is closed, and its buffer flushed, when f goes out of scope at the end of
             // the lambda, before the engine is asked for its bytes.
             QFile f(dataPath("agenda/agenda.dat"));
             ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
             ASSERT_EQ(f.write(b), b.size());
         }},
    };
    // Starts from the bytes before the engine's own write, so the first outside change also puts
    // record 1's flag back. An engine that held on to its own version would fail here.
    QByteArray autre = file;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        autre += ev(QDate(2030, 6, 3), "09:00:00", QString::fromLatin1(c.name).left(40)).toBytes();
        c.write(autre);
        // Asked before readFich, so fileBytes has to notice the outside change by itself.
        EXPECT_EQ(engine.fileBytes(), autre);
        ASSERT_TRUE(engine.readFich().ok);
        expectIndexOf(engine, autre);
        // The next own write starts from what the other one left.
        EvAgenda b = fixtures::recordOf(autre, 2);
        b.alerteEnCours = 1;
        ASSERT_TRUE(engine.writeInPlace(2, b));
        autre = AgendaRecords::replacedInPlace(autre, 2, b);
        EXPECT_EQ(data(), autre);
    }
}

// The load's verification tells most records valid from their bytes: it keeps,
// drops and rewrites exactly what the record-by-record rule does.
TEST_F(EngineCopyTest, VerificationByBytesKeepsWhatTheRuleKeeps) {
    const double ole9999 = fonctionsTrov::DateVersOle(QDate(9999, 12, 31));
    // Includes both sides of two boundaries, 31 December 1752 and 1 January 1753, then 31 December
    // 9999 and the day after, along with fractions, a negative, NaN and infinity.
    const double jours[] = {0, 1, -1, 0.5, 47000, 47000.25, ole9999, ole9999 + 1, fonctionsTrov::DateVersOle(QDate(1753, 1, 1)),
                            fonctionsTrov::DateVersOle(QDate(1752, 12, 31)), std::numeric_limits<double>::quiet_NaN(),
                            std::numeric_limits<double>::infinity()};
    const char *heures[] = {"00:00:00", "23:59:59", "24:00:00", "9:05", "09:60:00", "12:00:0 ", "ab:cd:ef", "", "9:5"};
    QByteArray file, attendu;
    int k = 0;
    for (const double jour : jours)
        for (const char *heure : heures) {
            EvAgenda e = ev(QDate(2030, 1, 1), QString::fromLatin1(heure), k % 3 ? QStringLiteral("t;%1\"x").arg(k) : QStringLiteral("t%1").arg(k));
            // Set directly because ev() takes a QDate, which cannot carry a fraction, NaN or
            // infinity.
            e.dateEv = jour;
            if (k % 4 == 0)
                e.commentaire = QStringLiteral("a;b \"c\"");
            e.normaliseWidths();
            const QByteArray octets = e.toBytes();
            file += octets;
            // The rule is applied to the record read back from its bytes, not to e, since those
            // bytes are all that verified() receives.
            EvAgenda r = EvAgenda::fromBytes(octets);
            if (AgendaRecords::RecordValide(r)) {
                r.titre = fonctionsTrov::NettoieTexteCsv(r.titre);
                r.commentaire = fonctionsTrov::NettoieTexteCsv(r.commentaire);
                attendu += r.toBytes();
            }
            ++k;
        }
    qint64 refuses = 0;
    EXPECT_EQ(AgendaRecords::verified(file, &refuses), attendu);
    // Cleaning the texts does not change a record's width, so the missing bytes divided by L give
    // the number of records dropped.
    EXPECT_EQ(refuses, (file.size() - attendu.size()) / L);
    // Guards against a comparison of two empty results, which would pass without showing anything.
    EXPECT_GT(attendu.size(), 0);
}

// A rewrite that cannot replace the file leaves the file, the engine's copy and
// its index as they were, for a move, an add and a delete alike; the next
// rewrite starts from them.
TEST_F(EngineCopyTest, AFailedRewriteLeavesTheCopyAndTheIndexAsTheyWere) {
    QByteArray file;
    for (int i = 0; i < 30; ++i)
        file += ev(QDate(2030, 6, 1).addDays(i), "09:00:00", QStringLiteral("r%1").arg(i), i == 20 ? 4 : -7).toBytes();
    writeFile("agenda/agenda.dat", file);
    AgendaEngine engine;
    ASSERT_TRUE(engine.readFich().ok);
    struct Case {
        const char *name;
        long a;
        int mode;
        QDate date;
    };
    // The cases build on each other: each number counts in the file left by the previous one. The
    // moves keep 30 records, so 31 is one past the end for the add, and the delete then works on
    // 31 records.
    const Case cases[] = {
        {"move earlier", 25, 0, QDate(2030, 6, 3)},
        {"move later", 2, 0, QDate(2030, 6, 28)},
        {"add", 31, 1, QDate(2030, 6, 10)},
        {"delete", 21, 2, QDate()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const EvAgenda e = c.mode == 2 ? EvAgenda() : ev(c.date, "10:00:00", QString::fromLatin1(c.name));
        // A text returned by this hook makes the rewrite fail before the file is replaced, and
        // comes back as the outcome's error.
        engine.beforeReplace = [](const QString &) { return QStringLiteral("Disque plein"); };
        int mode = c.mode;
        // The generation must stay the same across the failure, so that a failed rewrite does not
        // pass for a change of the index.
        const quint64 generation = engine.indexGeneration();
        const AgendaEngine::WriteOutcome echec = engine.WriteFich(c.a, e, mode);
        EXPECT_FALSE(echec.ok);
        EXPECT_EQ(echec.error, QStringLiteral("Disque plein"));
        EXPECT_EQ(mode, c.mode);
        EXPECT_EQ(data(), file);
        EXPECT_EQ(engine.fileBytes(), file);
        EXPECT_EQ(engine.indexGeneration(), generation);
        expectIndexOf(engine, file);

        engine.beforeReplace = nullptr;
        // The same request is repeated without the hook and must give what the rule gives from the
        // untouched file, which shows that the failed attempt left nothing behind.
        const AgendaRecords::Rewrite rw = AgendaRecords::rewritten(file, c.a, e, c.mode);
        ASSERT_TRUE(engine.WriteFich(c.a, e, mode).ok);
        EXPECT_EQ(data(), rw.bytes);
        expectIndexOf(engine, rw.bytes);
        file = rw.bytes;
    }
}

// The day's lines of the editor are the date lines that start with the day's text,
// records with an unreadable date included (their line starts with the title).
TEST_F(EngineCopyTest, TheDaysRowsAreTheLinesThatStartWithItsText) {
    QByteArray file;
    const QDate d(2030, 6, 1);
    // One title reads like a date. At i = 28 it meets an unreadable date (28 % 5 = 3, 28 % 7 = 0),
    // so that line starts with 01/06/2030 and belongs to that day's rows.
    const char *titres[] = {"a", "b", "c", "01/06/2030", "d"};
    for (int i = 0; i < 40; ++i) {
        EvAgenda e = ev(d.addDays(i % 3), "09:00:00", QString::fromLatin1(titres[i % 5]));
        if (i % 7 == 0)
            e.dateEv = std::numeric_limits<double>::quiet_NaN();  // no date text: the line is the title
        file += e.toBytes();
    }
    const AgendaIndex idx = AgendaRecords::buildIndex(file);
    const QStringList lignes = fixtures::indexLists(file).second;
    // Beyond the three days in use, these try a day without records, a ten-character text shifted
    // by a leading space, and an empty text, which must not count as the start of every line.
    for (const QString &debut : {QStringLiteral("01/06/2030"), QStringLiteral("02/06/2030"), QStringLiteral("03/06/2030"),
                                 QStringLiteral("04/06/2030"), QStringLiteral(" 01/06/203"), QString()}) {
        SCOPED_TRACE(debut.toStdString());
        QList<long> attendus;
        for (long i = 0; i < lignes.size(); ++i)
            if (lignes[i].left(10) == debut)
                attendus << i;
        EXPECT_EQ(idx.rowsStartingWith(debut, idx.count()), attendus);
        // The second argument limits the row numbers, not the count of matches: with matches at 18
        // and 24, a limit of 20 keeps 18. The expected rows are in ascending order, so those below
        // 20 are the first ones.
        EXPECT_EQ(idx.rowsStartingWith(debut, 20), attendus.mid(0, std::count_if(attendus.begin(), attendus.end(), [](long i) { return i < 20; })));
    }
}
