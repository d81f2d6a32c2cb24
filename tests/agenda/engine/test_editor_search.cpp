/*
 * Drives EventSearch over small and large record sets and checks what matches, in which order, and
 * which signals go out. A test gives the search its records, starts it with a text, then advances
 * it by calling tick itself or by letting the event loop run its timer. Results carry record
 * numbers counted from 1, so the tests also check that a new record list discards the old results.
 * The last tests compare the search over stored bytes with a plain search over decoded texts.
 */
#include "agenda/engine/EvAgenda.h"
#include "agenda/engine/EventSearch.h"
#include "agenda/engine/Windows1252.h"
#include "common/fonctionsTrov.h"
#include "support/TestEnv.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTimer>

namespace {

// Builds a record as the file holds it: the title is padded or cut to 40 characters and the
// comment to 200. The padding matters, because a search text ending in a blank can match it.
SearchRecord rec(const QString &titre, const QString &date, const QString &heure = "08:00:00",
                 const QString &commentaire = QString()) {
    SearchRecord r;
    r.titre = titre.leftJustified(40, u' ', true);
    r.commentaire = commentaire.leftJustified(200, u' ', true);
    r.dateTexte = date;
    r.heureDebut = heure;
    return r;
}

// n records "Evénement k" on successive days from 01/01/2026.
QList<SearchRecord> numbered(int n) {
    QList<SearchRecord> out;
    for (int k = 1; k <= n; ++k)
        out.append(rec(QStringLiteral("Evénement %1").arg(k),
                       fonctionsTrov::DateTexte(QDate(2026, 1, 1).addDays(k - 1))));
    return out;
}

// Runs ticks by hand until the search stops; returns how many.
int runToEnd(EventSearch &s) {
    int ticks = 0;
    // The cap turns a search that never stops into a failed check instead of a test that hangs.
    while (s.isRunning() && ticks < 100000) {
        s.tick();
        ++ticks;
    }
    return ticks;
}

}  // namespace

class EditorSearch : public CorvaneTest {
protected:
    EventSearch search;
    bool clicEnab = true;
    void SetUp() override {
        CorvaneTest::SetUp();
        // The search asks through this function, so a test can change clicEnab in the middle of a
        // run and the next tick sees it.
        search.setClicksEnabled([this] { return clicEnab; });
        // Slices of a fixed size, so the tests below can step the search tick by tick.
        search.setSliceLimit(EventSearch::kSliceSize);
    }
    QStringList resultTexts() const {
        QStringList out;
        for (const SearchResult &r : search.results())
            out << r.texte;
        return out;
    }
    QList<int> resultNumbers() const {
        QList<int> out;
        for (const SearchResult &r : search.results())
            out << r.numero;
        return out;
    }
};

// One search object serves all the cases, so each new text must also drop the results of the text
// before it. A text may match in the title, the comment, the date text or the start time.
TEST_F(EditorSearch, WhatMatches) {
    const QList<SearchRecord> records = {
        rec("Réunion", "15/03/2026", "10:30:00", "salle B"),    // 1
        rec("Dentiste", "15/03/2025", "14:00:00"),              // 2
        rec("Réunion de service", "02/04/2026", "10:39:59"),    // 3
        rec("Courses", "16/03/2026", "10:40:00", "pain, lait"), // 4
        rec("Anniversaire 15/03", "01/01/2026", "09:00:00"),    // 5
    };
    struct Case {
        const char *texte;
        QList<int> numbers;
    } cases[] = {
        {"", {1, 2, 3, 4, 5}},          // every title is 40 characters long
        {"service ", {3}},              // the padding blanks follow the last word
        {"RÉUNION", {1, 3}},            // case does not matter
        {"reunion", {}},                // accents do
        {"15/03", {1, 2, 5}},           // any year, and the title
        {"10:3", {1, 3}},               // start times of those ten minutes
        {"lait", {4}},                  // the comment
        {"2026", {1, 3, 4, 5}},         // date text
        {"z", {}},
    };
    search.setRecords(records);
    for (const Case &c : cases) {
        search.start(QString::fromUtf8(c.texte));
        runToEnd(search);
        EXPECT_EQ(search.state(), EventSearch::State::Finished);
        EXPECT_EQ(resultNumbers(), c.numbers) << c.texte;
    }
}

TEST_F(EditorSearch, ResultLinesAndSummaries) {
    // The blanks around the first title are there to show that the result line trims them,
    // although the record keeps them.
    search.setRecords({rec("  Réunion  ", "15/03/2026"), rec("Dentiste", "16/03/2026"),
                       rec("Dentiste bis", "17/03/2026")});
    QSignalSpy restarted(&search, &EventSearch::restarted);
    QSignalSpy found(&search, &EventSearch::found);
    QSignalSpy finished(&search, &EventSearch::finished);

    search.start("RéUnion");
    runToEnd(search);
    ASSERT_EQ(restarted.count(), 1);
    // The signal carries the lower-cased text, and the summaries below quote that form too, not
    // what was typed.
    EXPECT_EQ(restarted.at(0).at(0).toString(), QString("réunion"));
    ASSERT_EQ(found.count(), 1);
    EXPECT_EQ(found.at(0).at(0).toString(), QString("15/03/2026 Réunion"));
    EXPECT_EQ(found.at(0).at(1).toInt(), 1);
    ASSERT_EQ(finished.count(), 1);
    // The first two arguments are equal when something was found and differ when nothing was:
    // "xyz" below gives "Recherche de xyz :" in one and "Recherche de xyz(Pas trouvé)" in the
    // other. The third is the number of results.
    EXPECT_EQ(finished.at(0).at(0).toString(), QString("Recherche de réunion : 1 événement trouvé"));
    EXPECT_EQ(finished.at(0).at(1).toString(), QString("Recherche de réunion : 1 événement trouvé"));
    EXPECT_EQ(finished.at(0).at(2).toInt(), 1);

    search.start("dentiste");
    runToEnd(search);
    EXPECT_EQ(resultTexts(), QStringList({"16/03/2026 Dentiste", "17/03/2026 Dentiste bis"}));
    EXPECT_EQ(finished.last().at(0).toString(), QString("Recherche de dentiste : 2 événements trouvés"));

    search.start("xyz");
    runToEnd(search);
    EXPECT_EQ(finished.last().at(0).toString(), QString("Recherche de xyz :"));
    EXPECT_EQ(finished.last().at(1).toString(), QString("Recherche de xyz(Pas trouvé)"));
    EXPECT_EQ(finished.last().at(2).toInt(), 0);
    EXPECT_EQ(EventSearch::noResultItem(), QString("Aucun événement trouvé."));
    // The long text is cut after 13 characters, its blank included, which is why a blank stands
    // before the dots here and none does after "réu".
    EXPECT_EQ(EventSearch::typingCaption("anniversaire de Paul"), QString("Recherche de anniversaire ..."));
    EXPECT_EQ(EventSearch::typingCaption("réu"), QString("Recherche de réu..."));
}

TEST_F(EditorSearch, SlicesOfFiftyRecords) {
    search.setRecords(numbered(120));
    search.start("Evénement 7");  // 7, 70..79: 11 matches
    // The first tick covers records 1 to 50 and finds 7; the second covers 51 to 100 and finds 70
    // to 79.
    search.tick();
    EXPECT_EQ(search.position(), 50);
    EXPECT_TRUE(search.isRunning());
    EXPECT_EQ(search.results().size(), 1);
    search.tick();
    EXPECT_EQ(search.position(), 100);
    EXPECT_EQ(search.results().size(), 11);
    // Just 20 records remain for this tick, and a slice that is not full ends the search at once,
    // with no further tick.
    search.tick();
    EXPECT_FALSE(search.isRunning());
    EXPECT_EQ(search.state(), EventSearch::State::Finished);
    EXPECT_EQ(search.ticksDone(), 3);
}

TEST_F(EditorSearch, NewTextRestartsFromRecordOne) {
    search.setRecords(numbered(120));
    QSignalSpy restarted(&search, &EventSearch::restarted);
    search.start("evénement 1");
    search.tick();
    ASSERT_FALSE(search.results().isEmpty());
    search.start("evénement 11");  // a further letter typed during the search
    search.tick();
    // Position 50 and not 100 shows that the new text began again at record 1. The results of
    // "evénement 1", which include 1 and 10, must be gone as well, although they came from the
    // same records.
    EXPECT_EQ(restarted.count(), 2);
    EXPECT_EQ(search.position(), 50);
    EXPECT_EQ(resultNumbers(), QList<int>({11}));
    runToEnd(search);
    EXPECT_EQ(resultNumbers(), QList<int>({11, 110, 111, 112, 113, 114, 115, 116, 117, 118, 119}));
}

TEST_F(EditorSearch, RestsWhileClicksAreDisabledAndContinuesWithTheSameText) {
    search.setRecords(numbered(120));
    search.start("evénement");
    search.tick();
    clicEnab = false;
    // This tick finds clicks disabled: it reads no record, leaves the position at 50 and stops the
    // run. Nothing resumes by itself; the caller has to start the search again.
    search.tick();
    EXPECT_FALSE(search.isRunning());
    EXPECT_EQ(search.position(), 50);
    clicEnab = true;
    // Created after the first start, so it counts just what the resumption emits.
    QSignalSpy restarted(&search, &EventSearch::restarted);
    search.start("EVéNEMENT");  // same text once lower-cased: carries on
    search.tick();
    EXPECT_EQ(restarted.count(), 0);
    EXPECT_EQ(search.position(), 100);
    runToEnd(search);
    EXPECT_EQ(search.results().size(), 120);

    // A finished search started again only shows its summary again.
    QSignalSpy finished(&search, &EventSearch::finished);
    search.start("evénement");
    // The single tick emits the summary again. The 120 results must not be appended a second time.
    EXPECT_EQ(runToEnd(search), 1);
    EXPECT_EQ(finished.count(), 1);
    EXPECT_EQ(search.results().size(), 120);
}

// Results refer to records by number, and inserting one record shifts those after it. New records
// therefore clear the results of a finished search and run the same text again without a call to
// start.
TEST_F(EditorSearch, RereadOfTheFileInvalidatesResults) {
    QList<SearchRecord> records = {rec("Dentiste", "16/03/2026"), rec("Courses", "17/03/2026")};
    search.setRecords(records);
    search.start("dentiste");
    runToEnd(search);
    ASSERT_EQ(resultNumbers(), QList<int>({1}));

    // A record sorted before it: the dentist is now record 2.
    QSignalSpy invalidated(&search, &EventSearch::invalidated);
    records.prepend(rec("Garage", "10/03/2026"));
    search.setRecords(records);
    EXPECT_EQ(invalidated.count(), 1);
    EXPECT_TRUE(search.results().isEmpty());  // nothing points to the old numbers
    EXPECT_TRUE(search.isRunning());
    runToEnd(search);
    EXPECT_EQ(resultNumbers(), QList<int>({2}));
    EXPECT_EQ(search.state(), EventSearch::State::Finished);
}

TEST_F(EditorSearch, RereadDuringARunRestartsOverTheNewIndex) {
    search.setRecords(numbered(120));
    search.start("evénement 1");
    search.tick();
    // The same records with one in front: each old number is now one too low. Results kept from
    // the first tick would point at the wrong records.
    QList<SearchRecord> shifted = numbered(120);
    shifted.prepend(rec("Nouveau", "31/12/2025"));
    search.setRecords(shifted);
    EXPECT_TRUE(search.results().isEmpty());
    runToEnd(search);
    // "Evénement 1" is now record 2, "Evénement 10" record 11...
    EXPECT_EQ(search.results().first().numero, 2);
    // Follows each number back into the new list, which catches a stale number that a check of the
    // count alone would miss.
    for (const SearchResult &r : search.results())
        EXPECT_TRUE(shifted.at(r.numero - 1).titre.toLower().contains("evénement 1"));
}

// No text was ever given, so there are no results to invalidate and nothing to run again.
TEST_F(EditorSearch, IndexBeforeAnySearchStartsNothing) {
    QSignalSpy invalidated(&search, &EventSearch::invalidated);
    search.setRecords(numbered(10));
    EXPECT_FALSE(search.isRunning());
    EXPECT_EQ(search.state(), EventSearch::State::Idle);
    EXPECT_EQ(invalidated.count(), 0);
}

TEST_F(EditorSearch, FromRecordKeepsStoredWidths) {
    EvAgenda ev;
    ev.titre = QString("Réunion").leftJustified(40);
    ev.commentaire = QString("ordre du jour").leftJustified(200);
    ev.dateEv = fonctionsTrov::DateVersOle(QDate(2026, 3, 15));
    ev.heureDebut = "10:30:00";
    const SearchRecord r = SearchRecord::fromEvAgenda(ev);
    EXPECT_EQ(r.titre.size(), 40);
    EXPECT_EQ(r.dateTexte, QString("15/03/2026"));
    EXPECT_EQ(r.heureDebut, QString("10:30:00"));
    EXPECT_TRUE(EventSearch::matches(r, "jour"));

    // Two identical events must give two results: the search tells records apart by position, not
    // by content.
    search.setEvents({ev, ev});
    ASSERT_EQ(search.recordCount(), 2);
    search.start("15/03/2026");
    runToEnd(search);
    EXPECT_EQ(resultTexts(), QStringList({"15/03/2026 Réunion", "15/03/2026 Réunion"}));
}

// 10,000 records: the work is cut into 201 timer ticks and other events run between them.
TEST_F(EditorSearch, StaysResponsiveOnTenThousandRecords) {
    search.setRecords(numbered(10000));
    int otherEvents = 0;
    int seenWhileRunning = 0;
    // Stands for the window's other work: its timeouts get through just when the search gives
    // control back to the event loop.
    QTimer other;
    other.setInterval(5);
    QObject::connect(&other, &QTimer::timeout, [&] {
        ++otherEvents;
        if (search.isRunning())
            ++seenWhileRunning;
    });
    other.start();

    QElapsedTimer longest;
    qint64 longestTick = 0;
    QObject::connect(&search, &EventSearch::found, [] {});
    search.start("evénement 99");
    QElapsedTimer total;
    total.start();
    // No tick is called by hand here; the search advances on its own timer while events are
    // pumped. After 30 seconds the loop gives up and the ASSERT on the state reports it.
    while (search.state() != EventSearch::State::Finished && total.elapsed() < 30000) {
        longest.start();
        pumpEvents(1);
        // Measures one whole pump, with whatever ran inside it. The limit of 500 ms is wide on
        // purpose of staying clear of slow machines' delays, yet far below a search done in one
        // block.
        longestTick = qMax(longestTick, longest.elapsed());
    }
    ASSERT_EQ(search.state(), EventSearch::State::Finished);
    EXPECT_EQ(search.ticksDone(), 201);
    EXPECT_GT(seenWhileRunning, 20);  // the window kept handling its events during the search
    // 99, 990..999, 9900..9999
    EXPECT_EQ(search.results().size(), 1 + 10 + 100);
    EXPECT_LT(longestTick, 500);
}

// The program's own setting: each tick runs for its time budget and hands its
// results over in one batch; the results and their order are those of the slices.
TEST_F(EditorSearch, BudgetedTicksGiveTheSameResultsInBatches) {
    QList<SearchRecord> records = numbered(20000);
    // Index 7 is record 8. Its comment is in capitals, so "élodie" finds it through lower-casing
    // alone.
    records[7].commentaire = QStringLiteral("Dîner chez ÉLODIE").leftJustified(200);
    // The texts run from many matches to none: the empty text and "08:00" fit all 20000 records,
    // "02/2026" fits the 28 days of that month, and "absent" fits nothing, so no batch may be
    // sent.
    const char *texts[] = {"evénement 19", "élodie", "02/2026", "08:00", "", "absent"};
    for (const char *t : texts) {
        SCOPED_TRACE(t);
        EventSearch stepped;
        stepped.setSliceLimit(EventSearch::kSliceSize);
        stepped.setRecords(records);
        stepped.start(QString::fromUtf8(t));
        runToEnd(stepped);

        // A separate object, because the fixture's own search has already been set to fixed
        // slices.
        EventSearch budgeted;
        budgeted.setRecords(records);
        QList<SearchResult> batched;
        int batches = 0, founds = 0;
        QObject::connect(&budgeted, &EventSearch::found, [&] { ++founds; });
        QObject::connect(&budgeted, &EventSearch::foundBatch, [&](const QList<SearchResult> &b) {
            EXPECT_FALSE(b.isEmpty());
            // Fixes the order inside a tick: one found signal for each result, then the batch
            // holding those same results. At that moment founds equals the earlier batches plus
            // this one.
            EXPECT_EQ(founds, batched.size() + b.size());  // after that tick's found signals
            batched += b;
            ++batches;
        });
        budgeted.start(QString::fromUtf8(t));
        const int ticks = runToEnd(budgeted);
        EXPECT_LE(batches, ticks);
        // These two are ASSERT because the loop below indexes both lists with the same i.
        ASSERT_EQ(budgeted.results().size(), stepped.results().size());
        ASSERT_EQ(batched.size(), stepped.results().size());
        for (qsizetype i = 0; i < batched.size(); ++i) {
            EXPECT_EQ(batched[i].texte, stepped.results()[i].texte);
            EXPECT_EQ(batched[i].numero, stepped.results()[i].numero);
        }
        EXPECT_EQ(budgeted.state(), EventSearch::State::Finished);
    }
}

// The search reads the records' bytes, lower-casing them through the code page:
// it finds what comparing the decoded, lower-cased texts finds, for every
// character the code page holds, and in the same order.
TEST_F(EditorSearch, BytesMatchLikeTheDecodedTexts) {
    QList<EvAgenda> events;
    QList<SearchRecord> decoded;
    // One event for each byte from 0x20 to 0xFF, 224 in all, with the character in the title. The
    // remainders of b vary the comment, the date over 40 days and the start time, so that each
    // field splits the records.
    for (int b = 0x20; b < 0x100; ++b) {
        const char c = char(b);
        const QString ch = Windows1252::decode(&c, 1);
        EvAgenda ev;
        ev.titre = (QStringLiteral("Titre ") + ch + QStringLiteral(" fin")).leftJustified(40);
        ev.commentaire = (b % 3 ? QStringLiteral("Œuvre ") + ch.toUpper() : QStringLiteral("rien")).leftJustified(200);
        ev.setDate(QDate(2026, 1, 1).addDays(b % 40));
        ev.heureDebut = b % 2 ? "10:30:00" : "9:05";
        ev.normaliseWidths();
        // The round trip through bytes matters: upper-casing can leave the code page, as µ does
        // when it becomes a Greek letter. The reference below must hold what the bytes hold, not
        // what was put in.
        events.append(EvAgenda::fromBytes(ev.toBytes()));
        decoded.append(SearchRecord::fromEvAgenda(events.last()));
    }
    search.setSliceLimit(0);
    search.setEvents(events);
    QStringList texts = {"", "œuvre", "ŒUVRE ", "titre é", "É FIN", "ÿ", "Ÿ", "š", "Ž", "€", "9:05", "/02/2026",
                         "x€y", "日本", "\u0130", "fin  "};
    for (int b = 0x80; b < 0x100; b += 5) {
        const char c = char(b);
        texts << Windows1252::decode(&c, 1).toUpper() << QStringLiteral("titre ") + Windows1252::decode(&c, 1);
    }
    for (const QString &t : texts) {
        SCOPED_TRACE(t.toStdString());
        search.start(t);
        runToEnd(search);
        QList<int> attendus;
        QStringList lignes;
        // The reference search: each decoded record is tested in turn with the lower-cased text,
        // since matches is given its text already in lower case.
        for (qsizetype i = 0; i < decoded.size(); ++i)
            if (EventSearch::matches(decoded[i], t.toLower())) {
                attendus << int(i + 1);
                lignes << decoded[i].dateTexte + u' ' + fonctionsTrov::trimBlanks(decoded[i].titre);
            }
        EXPECT_EQ(resultNumbers(), attendus);
        EXPECT_EQ(resultTexts(), lignes);
    }
}

// A result's line is the date text, a blank and the trimmed title, for dates
// from the first to the last the records can hold and for dates that are none.
TEST_F(EditorSearch, ResultLineIsTheDateTextABlankAndTheTrimmedTitle) {
    // Dates are OLE day numbers, where 36525 is 31/12/1999. The second and fourth values are the
    // ends of the OLE range, each followed by its neighbour just outside. Fractions, a huge number
    // and NaN complete the set.
    const double dates[] = {0,       -657434, -657435, 2958465, 2958466, -1.5, 47000.75, -300000, 36525,
                            1e300,   std::numeric_limits<double>::quiet_NaN()};
    // Covers a title that is all blanks, one that fills its 40 characters with no padding, and one
    // bordered by no-break spaces.
    const QString titres[] = {"Dentiste", "   Réunion  de service   ", QString(40, u' '), QString(40, u'é'),
                              QStringLiteral("\u00a0insécable\u00a0"), QStringLiteral("€ 02/05 ")};
    QByteArray records;
    QStringList attendu;
    for (const double d : dates)
        for (const QString &t : titres) {
            EvAgenda e;
            e.dateEv = d;
            e.titre = t;
            e.normaliseWidths();
            records += e.toBytes();
            // The expected line is built from the record read back, so it includes whatever
            // storing the date and title changed.
            const EvAgenda lu = EvAgenda::fromBytes(e.toBytes());
            attendu << fonctionsTrov::DateTexte(fonctionsTrov::OleVersDate(lu.dateEv)) + u' '
                           + fonctionsTrov::trimBlanks(lu.titre);
        }
    for (int n = 1; n <= attendu.size(); ++n)
        EXPECT_EQ(EventSearch::resultLine(records, n), attendu[n - 1]) << n;
    // Numbers start at 1, so 0 and one past the end name no record. Both give a null string, which
    // differs from the line of a record with a blank title.
    EXPECT_TRUE(EventSearch::resultLine(records, 0).isNull());
    EXPECT_TRUE(EventSearch::resultLine(records, int(attendu.size()) + 1).isNull());
}
