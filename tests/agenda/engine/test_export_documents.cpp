/*
 * Checks the agenda export from event records down to the bytes of the RTF, CSV and HTML
 * documents. tableEvents goes once through records sorted by date and yields the table rows, the
 * column widths and the number of appointments per day. The RTF document holds both the rows and
 * the month calendars, while the CSV and HTML builders are handed the day counts and never the
 * rows. Text is built first and encoded last, so a test can look at either step. Small agendas pin
 * fragments written out by hand, a trickier one is compared with stored documents, and the
 * fixture-based tests work on real files under the data root.
 */
#include "AgendaFixtures.h"
#include "agenda/engine/ExportDocuments.h"
#include "common/rtf/RtfWriter.h"
#include "agenda/engine/Windows1252.h"
#include "platform/DataRoot.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace ExportDocuments;

namespace {

// Border settings that follow each \clbrdrl, \clbrdrt, \clbrdrr or \clbrdrb in the expected rows:
// one change of line style here changes every edge.
const QString B = QStringLiteral("\\brdrw1\\brdrs\\brdrcf1");
const QString kRow = QStringLiteral("\\trowd\\trql\\trgaph10\\trpaddl10\\trpaddr10\\trpaddfl3\\trpaddfr3");

// Codes -8, -9 and -10 are the ones these tests expect to be exported as appointments, hence the
// default. normaliseWidths comes last because heureFin is assigned directly and has to be in place
// when the widths are settled.
EvAgenda rdv(const QDate &d, const QString &debut, const QString &fin, const QString &titre, int code = -9) {
    EvAgenda e = fixtures::ev(d, debut, titre, code);
    e.heureFin = fin;
    e.numImage = 12;
    e.Beep = 0;
    e.normaliseWidths();
    return e;
}

// Any code outside -8 to -10 used in these tests counts as an alert, 0 and negative ones such as
// -7 and -3 included. The comment comes from the fixture: for the title "Garage" it is
// "commentaire de Garage".
EvAgenda alerte(const QDate &d, const QString &heure, const QString &titre, int code = 7) {
    return fixtures::ev(d, heure, titre, code);
}

// The last argument makes leftJustified cut as well as fill, so the result has exactly n
// characters: pad("abcdef", 4) gives "abcd", pad("ab", 4) gives "ab" and two blanks.
QString pad(const QString &s, int n) { return s.leftJustified(n, u' ', true); }

// Both dates belong to the range. Fields not set here keep the defaults of Selection, and the
// tests rely on these: calendar on, comments and accounts table off.
Selection range(const QDate &debut, const QDate &fin, bool alertes = true, bool rdvs = true) {
    Selection s;
    s.debut = debut;
    s.fin = fin;
    s.alertes = alertes;
    s.rendezVous = rdvs;
    return s;
}

// The example of the documentation: Dentiste on 15/12, Garage on 17/12.
QList<EvAgenda> semaineExemple() {
    return {rdv(QDate(2026, 12, 15), "09:00:00", "10:30:00", "Dentiste"),
            alerte(QDate(2026, 12, 17), "08:15:00", "Garage")};
}

// A small agenda whose titles hold what RTF and HTML give a meaning to.
QList<EvAgenda> agendaPiege() {
    // The dates must stay in ascending order, because the pass stops at the first record beyond
    // the range. With the range 14/12 to 10/01 used by the golden tests, the first and last
    // records fall outside and the five between them are exported. € and Œ exist in code page 1252
    // but not in Latin-1, and ☃ exists in neither, so each takes a different path through the
    // encoders.
    QList<EvAgenda> r;
    r << alerte(QDate(2026, 12, 10), "07:00:00", "Avant la période");
    EvAgenda a = rdv(QDate(2026, 12, 15), "09:00:00", "10:30:00", "Dentiste {Dr} \\ à l'été <b>&");
    // Padded by hand to the field's 200 characters, since rdv has already normalised the widths by
    // the time the comment is replaced.
    a.commentaire = pad("Apporter la carte { vitale }\\ & <i>", 200);
    r << a;
    r << rdv(QDate(2026, 12, 15), "14:00:00", "15:00:00", "Réunion € & <b>gras</b>", -10);
    r << alerte(QDate(2026, 12, 17), "08:15:00", "Garage \\par {\\b x}");
    r << alerte(QDate(2026, 12, 18), "10:00:00", "Œuvre ☃ inconnue", -3);
    r << rdv(QDate(2027, 1, 5), "11:00:00", "11:45:00", "Janvier \"cité\"", -8);
    r << alerte(QDate(2027, 1, 20), "12:00:00", "Après la période");
    return r;
}

QString goldenPath(const QString &name) {
    return sourcePath(QStringLiteral("tests/agenda/engine/golden/") + name);
}

// Compares with the stored document; CORVANE_UPDATE_GOLDEN=1 writes it instead.
void expectGolden(const QString &name, const QByteArray &actual) {
    const QString path = goldenPath(name);
    // In this mode the bytes are stored and nothing is compared, so the test says nothing about
    // their content: read the changed documents before keeping them.
    if (qEnvironmentVariableIntValue("CORVANE_UPDATE_GOLDEN") == 1) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(actual);
        return;
    }
    // Opened without the Text flag, here and when writing, so that \r\n is compared byte for byte
    // on every platform.
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    const QByteArray expected = f.readAll();
    EXPECT_EQ(actual, expected) << name.toStdString();
}

// Walks the bytes once, keeping the depth of open groups. For {a\}} the depth goes to 1, the
// backslash skips the escaped brace, and the last brace brings it back to 0, so the result is
// true. Empty input is balanced too.
bool balancedAscii(const QByteArray &rtf) {
    int depth = 0;
    for (qsizetype i = 0; i < rtf.size(); ++i) {
        const uchar c = uchar(rtf.at(i));
        if (c >= 0x80)
            return false;
        // The byte after a backslash is either an escaped brace or backslash, which opens or
        // closes nothing, or the first character of a control word, which the depth doesn't need.
        if (c == '\\') {
            ++i;
            continue;
        }
        if (c == '{')
            ++depth;
        // Fails as soon as a group closes that was never opened; otherwise "}{" would end at depth
        // 0 and pass.
        if (c == '}' && --depth < 0)
            return false;
    }
    return depth == 0;
}

}  // namespace

// ---- The events pass ----

TEST(ExportEvents, CellsOfAppointmentsAndAlerts) {
    const Evenements ev = tableEvents(semaineExemple(), range(QDate(2026, 12, 14), QDate(2026, 12, 20)));
    // Widths are in centimetres. The RTF test shows them as right edges in twips, at 1440 to the
    // inch: 2 cm is 1134, and 2 + 3.2 cm is 2948.
    EXPECT_EQ(ev.largeurs, (QList<double>{2, 3.2, 13}));
    ASSERT_EQ(ev.lignes.size(), 2);
    EXPECT_EQ(ev.lignes[0], (QStringList{" MA 15/12/26", " RDV de 09:00 à 10:30", " Dentiste"}));
    // The time cell of an alert has no leading blank, unlike the other cells, and this shows in
    // the spacing of the RTF. Seconds are dropped from the times.
    EXPECT_EQ(ev.lignes[1], (QStringList{" JE 17/12/26", "Alerte à 08:15", " Garage"}));
    // The alert gives a row but no entry here: the day counts are about appointments alone.
    ASSERT_EQ(ev.tabRdv.size(), 1);
    EXPECT_EQ(ev.tabRdv[0].jour, QDate(2026, 12, 15));
    EXPECT_EQ(ev.tabRdv[0].nombre, 1);
}

TEST(ExportEvents, CommentColumnAndItsWidths) {
    Selection s = range(QDate(2026, 12, 14), QDate(2026, 12, 20));
    s.commentaires = true;
    const Evenements ev = tableEvents(semaineExemple(), s);
    // The comment column isn't simply added: the title column shrinks from 13 to 5 to make room
    // for 9, and the row grows from 18.2 to 19.2 in all.
    EXPECT_EQ(ev.largeurs, (QList<double>{2, 3.2, 5, 9}));
    ASSERT_EQ(ev.lignes.size(), 2);
    EXPECT_EQ(ev.lignes[1][3], " commentaire de Garage");
}

TEST(ExportEvents, CellsLeaveOutTheFieldsPaddingButNotTheUsersLeadingBlanks) {
    EvAgenda a = alerte(QDate(2026, 12, 15), "08:00:00", "  Retrait");
    a.commentaire = pad("  ligne 1\r\nligne 2  ", 200);
    // Makes sure the title really carries its padding to 40 characters; without it the next checks
    // would not prove that padding is removed.
    ASSERT_EQ(a.titre.size(), 40);
    Selection s = range(QDate(2026, 12, 14), QDate(2026, 12, 20));
    s.commentaires = true;
    const Evenements ev = tableEvents({a}, s);
    ASSERT_EQ(ev.lignes.size(), 1);
    // Three blanks: one that the cell adds and two that the user typed. Only the trailing ones go,
    // and a line break inside a comment stays.
    EXPECT_EQ(ev.lignes[0][2], "   Retrait");
    EXPECT_EQ(ev.lignes[0][3], "   ligne 1\r\nligne 2");
    // A blank field leaves the cell's leading space alone.
    a.titre = QString(40, u' ');
    a.commentaire = QString(200, u' ');
    EXPECT_EQ(tableEvents({a}, s).lignes[0].mid(2), (QStringList{" ", " "}));
}

TEST(ExportEvents, RangeKindsAndCounts) {
    // The first and last exported records lie exactly on the two limits, and the neighbours at
    // 13/12 and 21/12 lie one day outside. The last record has a date within the range, so a pass
    // that didn't stop early would show it.
    const QList<EvAgenda> records = {
        alerte(QDate(2026, 12, 13), "23:59:00", "veille"),
        rdv(QDate(2026, 12, 14), "08:00:00", "09:00:00", "basse", -8),
        rdv(QDate(2026, 12, 14), "10:00:00", "11:00:00", "normale", -9),
        alerte(QDate(2026, 12, 16), "08:00:00", "inactive", 0),
        alerte(QDate(2026, 12, 16), "09:00:00", "inactive7", -7),
        rdv(QDate(2026, 12, 20), "18:00:00", "19:00:00", "haute", -10),  // on the last date
        alerte(QDate(2026, 12, 21), "08:00:00", "après"),
        alerte(QDate(2026, 12, 15), "08:00:00", "hors ordre"),  // after the first later record: not read
    };
    const QDate d1(2026, 12, 14), d2(2026, 12, 20);

    struct Case {
        bool alertes, rdvs;
        QStringList titres;
        // Number of distinct days with appointments, not of appointments: three of them on two
        // days give 2.
        int jours;
    } cases[] = {
        {true, true, {"basse", "normale", "inactive", "inactive7", "haute"}, 2},
        {true, false, {"inactive", "inactive7"}, 0},
        {false, true, {"basse", "normale", "haute"}, 2},
        {false, false, {}, 0},
    };
    for (const Case &c : cases) {
        const Evenements ev = tableEvents(records, range(d1, d2, c.alertes, c.rdvs));
        QStringList titres;
        for (const QStringList &l : ev.lignes)
            titres << l[2].trimmed();
        EXPECT_EQ(titres, c.titres) << c.alertes << c.rdvs;
        // The filter acts before the counting, so leaving appointments out of the rows also
        // empties the day counts.
        EXPECT_EQ(ev.tabRdv.size(), c.jours);
    }
    const Evenements ev = tableEvents(records, range(d1, d2));
    EXPECT_EQ(ev.tabRdv[0].jour, d1);
    // Two appointments on the same day share one entry, and the entries follow the order of the
    // records.
    EXPECT_EQ(ev.tabRdv[0].nombre, 2);
    EXPECT_EQ(ev.tabRdv[1].jour, d2);
    EXPECT_EQ(ev.tabRdv[1].nombre, 1);
}

TEST(ExportEvents, ProgressOnRecordsOneElevenTwentyOne) {
    QList<EvAgenda> records;
    // With 25 records each one is worth 4 %, so records 1, 11 and 21 report 4, 44 and 84 without
    // rounding.
    for (int i = 0; i < 25; ++i)
        records << alerte(QDate(2026, 12, 14), "08:00:00", "x");
    QStringList seen;
    tableEvents(records, range(QDate(2026, 12, 14), QDate(2026, 12, 14)),
                [&](const QString &t) { seen << t; });
    EXPECT_EQ(seen, (QStringList{"Exportation des événements 4 %", "Exportation des événements 44 %",
                                 "Exportation des événements 84 %"}));
}

// ---- Month calendars ----

TEST(ExportCalendar, MonthsOfTheRange) {
    // Each month the range touches is given by its first day, however few of its days are in the
    // range.
    EXPECT_EQ(moisExportes(QDate(2026, 12, 20), QDate(2027, 1, 10)),
              (QList<QDate>{QDate(2026, 12, 1), QDate(2027, 1, 1)}));
    EXPECT_EQ(moisExportes(QDate(2026, 12, 14), QDate(2026, 12, 14)), (QList<QDate>{QDate(2026, 12, 1)}));
    // November and February take part with a single day each, which makes four months with
    // December and January.
    EXPECT_EQ(moisExportes(QDate(2026, 11, 30), QDate(2027, 2, 1)).size(), 4);
}

TEST(ExportCalendar, WeekRowsOfMonths) {
    struct Case {
        QDate mois;
        int lignes;       // day names included
        // The row count follows from this column c and the number of days n: one row of day names
        // plus (c + n) / 7 rounded up. March 2026 gives 6 + 31 = 37, so 6 weeks and 7 rows;
        // February 2027 gives 0 + 28, so 4 weeks and 5 rows.
        int premiereCol;  // column of day 1 in row 2 (0 = Monday)
    } cases[] = {
        {QDate(2027, 2, 1), 5, 0},   // starts on a Monday, 28 days
        {QDate(2026, 3, 1), 7, 6},   // 31 days starting on a Sunday
        {QDate(2026, 2, 1), 6, 6},   // 28 days starting on a Sunday
        {QDate(2026, 12, 1), 6, 1},  // starts on a Tuesday
        {QDate(2026, 8, 1), 7, 5},   // 31 days starting on a Saturday
    };
    for (const Case &c : cases) {
        const TableTextes g = grilleMois(c.mois, {}, false);
        EXPECT_EQ(g.size(), c.lignes) << c.mois.toString().toStdString();
        // Stops the test before g[1] is read from a grid that is too short.
        ASSERT_GE(g.size(), 2);
        EXPECT_EQ(g[1][c.premiereCol], QStringLiteral(" 1"));
        for (int col = 0; col < c.premiereCol; ++col)
            EXPECT_TRUE(g[1][col].isEmpty());
    }
}

TEST(ExportCalendar, DayNamesCellsAndCounts) {
    const TabRdv tab = {{QDate(2026, 12, 15), 2}, {QDate(2026, 12, 31), 1}};
    const TableTextes g = grilleMois(QDate(2026, 12, 1), tab, true);
    // With the last argument true the names carry leading blanks that place them in the RTF cells;
    // the CSV and HTML tables use the plain names checked below.
    EXPECT_EQ(g[0], (QStringList{"            Lundi", "            Mardi", "         Mercredi", "          Jeudi",
                                 "        Vendredi", "          Samedi", "         Dimanche"}));
    // Row 0 holds the names, row 1 days 1 to 6 and row 2 days 7 to 13, so day 15, a Tuesday, is in
    // row 3, column 1.
    EXPECT_EQ(g[3][1], QStringLiteral(" 15   2 Rdv "));
    // Cells after the last day are empty strings without the leading blank of a day, which is how
    // they can be told from days.
    EXPECT_EQ(g[5], (QStringList{" 28", " 29", " 30", " 31   1 Rdv ", "", "", ""}));
    const TableTextes plain = grilleMois(QDate(2026, 12, 1), tab, false);
    EXPECT_EQ(plain[0], (QStringList{"Lundi", "Mardi", "Mercredi", "Jeudi", "Vendredi", "Samedi", "Dimanche"}));
}

TEST(ExportCalendar, UpperCaseMonthsKeepTheirAccents) {
    const QStringList attendus = {"JANVIER", "FÉVRIER", "MARS",      "AVRIL",   "MAI",      "JUIN",
                                  "JUILLET", "AOÛT",    "SEPTEMBRE", "OCTOBRE", "NOVEMBRE", "DÉCEMBRE"};
    for (int m = 1; m <= 12; ++m)
        EXPECT_EQ(moisMajuscules(QDate(2026, m, 1)), attendus[m - 1]);
    EXPECT_EQ(texteProgressionCalendrier(QDate(2026, 12, 1)), QStringLiteral("Exportation calendrier : Décembre 2026"));
}

TEST(ExportCalendar, AppointmentsOutsideTheRangeShowNoCount) {
    // The calendar prints whole months even when the range covers one week, so days 2 and 30
    // appear. Their appointments don't, because the counts come from the filtered pass.
    const QList<EvAgenda> records = {rdv(QDate(2026, 12, 2), "08:00:00", "09:00:00", "avant"),
                                     rdv(QDate(2026, 12, 16), "08:00:00", "09:00:00", "dedans"),
                                     rdv(QDate(2026, 12, 30), "08:00:00", "09:00:00", "après")};
    Selection s = range(QDate(2026, 12, 14), QDate(2026, 12, 20));
    const QString csv = texteCsv(s, tableEvents(records, s).tabRdv);
    EXPECT_TRUE(csv.contains(QStringLiteral("\" 16   1 Rdv \";")));
    EXPECT_TRUE(csv.contains(QStringLiteral("\" 2\";")));
    EXPECT_TRUE(csv.contains(QStringLiteral("\" 30\";")));
    EXPECT_EQ(csv.count(QStringLiteral("Rdv")), 1);
    // Appointments not asked for count nowhere.
    s.rendezVous = false;
    EXPECT_FALSE(texteCsv(s, tableEvents(records, s).tabRdv).contains(QStringLiteral("Rdv")));
}

// ---- RTF ----

TEST(ExportRtf, WorkedExampleFragmentsInOrder) {
    Selection s = range(QDate(2026, 12, 14), QDate(2026, 12, 20));
    const Resultat r = documentRtf(semaineExemple(), s, QDate(2026, 12, 14));
    ASSERT_TRUE(r.ok);
    // Latin-1 loses nothing here, as accented letters are written as ASCII escapes such as \'e0
    // for à.
    const QString doc = QString::fromLatin1(r.octets);

    const QString titre = QStringLiteral("\\b DETAIL des EVENEMENTS \\b0 \\par \r\nEdition du 14/12/2026 \\par ");
    // The first row draws its top edge; later rows leave it out, since the bottom edge of the row
    // above already serves. The right edge is drawn on the last cell only. The first blank after
    // \intbl or \cell ends the control word and isn't text, so " MA" appears with two blanks and
    // "Alerte" with one. Another blank stands before each \cell.
    const QString evenements =
        QStringLiteral("\\par") + kRow + "\\clbrdrl" + B + "\\clbrdrt" + B + "\\clbrdrb" + B + " \\cellx1134"
        + "\\clbrdrl" + B + "\\clbrdrt" + B + "\\clbrdrb" + B + " \\cellx2948" + "\\clbrdrl" + B + "\\clbrdrt" + B
        + "\\clbrdrr" + B + "\\clbrdrb" + B + " \\cellx10318" + "\\pard\\intbl  MA 15/12/26 \\cell  RDV de 09:00 \\'e0 "
        + "10:30 \\cell  Dentiste \\cell\\row" + kRow + "\\clbrdrl" + B + "\\clbrdrb" + B
        + " \\cellx1134" + "\\clbrdrl" + B + "\\clbrdrb" + B + " \\cellx2948" + "\\clbrdrl" + B + "\\clbrdrr" + B
        + "\\clbrdrb" + B + " \\cellx10318" + "\\pard\\intbl  JE 17/12/26 \\cell Alerte \\'e0 08:15 \\cell  "
        + "Garage \\cell\\row" + "\\pard\\par";
    const QString mois = QStringLiteral("\\b D\\'c9CEMBRE 2026 \\b0 \\par ");

    const QString corps = titre + evenements + mois;
    // An ASSERT, because the calendar is then cut out by the length of this prefix and would be
    // meaningless if it differed.
    ASSERT_TRUE(doc.startsWith(Rtf::Document::header() + corps)) << doc.toStdString();
    const QString calendrier = doc.mid(Rtf::Document::header().size() + corps.size());
    EXPECT_EQ(calendrier.count(QStringLiteral("\\row")), 6);  // day names and 5 weeks
    // The seven calendar columns end at the same right edge as the events table, 18.2 cm or 10318
    // twips: 2.6 cm each, or 1474 twips, and 7 x 1474 = 10318.
    EXPECT_EQ(calendrier.count(QStringLiteral("\\cellx10318")), 6);
    // Thirteen blanks are the delimiter after the control word plus the twelve that the padded
    // name "Lundi" starts with.
    EXPECT_TRUE(calendrier.contains(QStringLiteral("\\pard\\intbl") + QString(13, u' ') + "Lundi \\cell"
                                    + QString(13, u' ') + "Mardi \\cell" + QString(10, u' ') + "Mercredi \\cell"));
    EXPECT_TRUE(calendrier.contains(QStringLiteral("\\pard\\intbl  \\cell  1 \\cell  2 \\cell")));
    EXPECT_TRUE(calendrier.contains(QStringLiteral("\\pard\\intbl  14 \\cell  15   1 Rdv  \\cell  16 \\cell")));
    EXPECT_TRUE(calendrier.contains(QStringLiteral("  31 \\cell  \\cell  \\cell  \\cell\\row\\pard\\par\r\n}\r\n")));
    EXPECT_TRUE(r.octets.endsWith("\\pard\\par\r\n}\r\n"));
    EXPECT_TRUE(balancedAscii(r.octets));
}

TEST(ExportRtf, NoRecordAndNoCalendar) {
    Selection s = range(QDate(2026, 12, 14), QDate(2026, 12, 20), false, false);
    s.calendrier = false;
    const Resultat r = documentRtf(semaineExemple(), s, QDate(2026, 12, 14));
    ASSERT_TRUE(r.ok);
    // The events table keeps its opening \par and closing \pard\par even without rows, and the
    // last brace still closes the group opened by the header.
    EXPECT_EQ(QString::fromLatin1(r.octets),
              Rtf::Document::header()
                  + QStringLiteral("\\b DETAIL des EVENEMENTS \\b0 \\par \r\nEdition du 14/12/2026 \\par "
                                   "\\par\\pard\\par\r\n}\r\n"));
}

TEST(ExportRtf, TwoMonthsAcrossTheYear) {
    const Resultat r = documentRtf({}, range(QDate(2026, 12, 20), QDate(2027, 1, 10)), QDate(2026, 12, 14));
    ASSERT_TRUE(r.ok);
    const QByteArray &d = r.octets;
    const qsizetype dec = d.indexOf("\\b D\\'c9CEMBRE 2026 \\b0 \\par ");
    const qsizetype jan = d.indexOf("\\b JANVIER 2027 \\b0 \\par ");
    // indexOf gives -1 for a missing title, so these two checks cover presence as well as order.
    EXPECT_GT(dec, 0);
    EXPECT_GT(jan, dec);
}

TEST(ExportRtf, TableMessage) {
    EXPECT_EQ(messageInsertTabl(QStringLiteral("Indice hors limites")),
              QStringLiteral("Erreur dans InsertTablRevoyez vos paramètres de Tableauet faites un nouvel essai\n\n"
                             "Indice hors limites"));
    QString frag, err;
    // Two widths but a row of one cell: the mismatch is returned as false with a message.
    EXPECT_FALSE(InsertTabl({2, 3}, {{QStringLiteral("a")}}, 0, true, &frag, &err));
    EXPECT_FALSE(err.isEmpty());
}

TEST(ExportRtf, GoldenDocumentOfATrickyAgenda) {
    Selection s = range(QDate(2026, 12, 14), QDate(2027, 1, 10));
    s.commentaires = true;
    const Resultat r = documentRtf(agendaPiege(), s, QDate(2026, 12, 14));
    ASSERT_TRUE(r.ok);
    // This check also runs while the stored document is being rewritten, when expectGolden itself
    // compares nothing.
    EXPECT_TRUE(balancedAscii(r.octets));
    expectGolden(QStringLiteral("export_agenda.rtf"), r.octets);
}

// ---- CSV ----

TEST(ExportCsv, WorkedExample) {
    const Selection s = range(QDate(2026, 12, 14), QDate(2026, 12, 20));
    // texteCsv takes the day counts but no rows, so event titles and comments cannot reach this
    // format. Each month ends with its last week, and the empty line at the end comes on top of
    // that.
    const QByteArray fichier = octetsCsv(texteCsv(s, tableEvents(semaineExemple(), s).tabRdv));
    const QByteArray attendu = Windows1252::encode(QStringLiteral(
        "\" DÉCEMBRE 2026\";;;;;;\r\n"
        "\"Lundi\";\"Mardi\";\"Mercredi\";\"Jeudi\";\"Vendredi\";\"Samedi\";\"Dimanche\";\r\n"
        "\"\";\" 1\";\" 2\";\" 3\";\" 4\";\" 5\";\" 6\";\r\n"
        "\" 7\";\" 8\";\" 9\";\" 10\";\" 11\";\" 12\";\" 13\";\r\n"
        "\" 14\";\" 15   1 Rdv \";\" 16\";\" 17\";\" 18\";\" 19\";\" 20\";\r\n"
        "\" 21\";\" 22\";\" 23\";\" 24\";\" 25\";\" 26\";\" 27\";\r\n"
        "\" 28\";\" 29\";\" 30\";\" 31\";\"\";\"\";\"\";\r\n"
        "\r\n"));
    EXPECT_EQ(fichier, attendu);
    // Index 3 comes after the quote, the blank and the D. A single byte shows that the file isn't
    // UTF-8, where É would take two.
    EXPECT_EQ(uchar(fichier.at(3)), 0xC9);  // É in code page 1252
}

TEST(ExportCsv, WithoutCalendarTheFileIsOneLineEnd) {
    Selection s = range(QDate(2026, 12, 14), QDate(2026, 12, 20));
    s.calendrier = false;
    EXPECT_EQ(octetsCsv(texteCsv(s, tableEvents(semaineExemple(), s).tabRdv)), QByteArray("\r\n"));
}

TEST(ExportCsv, GoldenFileOfATrickyAgenda) {
    const Selection s = range(QDate(2026, 12, 14), QDate(2027, 1, 10));
    expectGolden(QStringLiteral("export_agenda.csv"), octetsCsv(texteCsv(s, tableEvents(agendaPiege(), s).tabRdv)));
}

// ---- HTML ----

TEST(ExportHtml, WorkedExamplePieces) {
    const Selection s = range(QDate(2026, 12, 14), QDate(2026, 12, 20));
    const QString page = texteHtml(QStringLiteral("<html><head><style></style></head><body>"), s,
                                   tableEvents(semaineExemple(), s).tabRdv);
    const QStringList pieces = {
        "</style></head><body>",
        "<table class=\"titres\"><tr><th>DÉCEMBRE 2026</th><th></th><th></th><th></th><th></th><th></th><th></th></tr></table>",
        "<div class=\"tableaux\"><table><tr><th class=\"jour\">Lundi</th class=\"jour\"><th class=\"jour\">Mardi</th class=\"jour\">",
        "<th class=\"jour\">Dimanche</th class=\"jour\"></tr>",
        "<tr><td class=\"vide\"></td><td> 1</td><td> 2</td>",
        "<td> 6</td></tr>",
        "<tr><td> 14</td><td> 15   1 Rdv </td>",
        "<tr><td> 28</td>",
        "<td> 31</td><td class=\"vide\"></td><td class=\"vide\"></td><td class=\"vide\"></td></tr></table></div></body></html>",
    };
    // Each search starts where the previous piece ended, so the pieces must come in this order
    // without overlapping. A missing piece leaves the position alone, and the later ones are still
    // checked.
    qsizetype from = 0;
    for (const QString &p : pieces) {
        const qsizetype at = page.indexOf(p, from);
        EXPECT_GE(at, from) << p.toStdString();
        if (at >= 0)
            from = at + p.size();
    }
    EXPECT_TRUE(page.endsWith(QStringLiteral("</body></html>")));
    EXPECT_FALSE(page.contains(u'\n'));
    // One month needs no page break, and December 2026 has five weeks, so its cells keep their
    // full height class.
    EXPECT_FALSE(page.contains(QStringLiteral("page-break")));
    EXPECT_FALSE(page.contains(QStringLiteral("reduit")));
}

TEST(ExportHtml, SixWeekMonthsAreReducedAndPagesBreakBetweenMonths) {
    // March 2026: 31 days from a Sunday.
    Selection s = range(QDate(2026, 2, 10), QDate(2026, 3, 2));
    const QString cal = calendrierHtml(s, {});
    // The title marks the cut between the two months; what comes before it includes the page
    // break.
    const qsizetype mars = cal.indexOf(QStringLiteral("MARS 2026"));
    ASSERT_GT(mars, 0);
    EXPECT_EQ(cal.count(QStringLiteral("<p style=\"page-break-before:always;\"></p><div></div>")), 1);
    const QString fev = cal.left(mars), mar = cal.mid(mars);
    EXPECT_FALSE(fev.contains(QStringLiteral("reduit")));
    EXPECT_EQ(mar.count(QStringLiteral("<td")), 42);
    EXPECT_EQ(mar.count(QStringLiteral("<td class=\"reduit\">")) + mar.count(QStringLiteral("<td class=\"vide reduit\">")),
              42);
    // Six empty cells before Sunday the 1st and five after the 31st: 6 + 31 + 5 = 42 cells over
    // six weeks.
    EXPECT_EQ(mar.count(QStringLiteral("<td class=\"vide reduit\">")), 11);
    EXPECT_TRUE(mar.contains(QStringLiteral("<th class=\"jour\">Lundi</th class=\"jour\">")));
}

TEST(ExportHtml, AccountsTableBesideEachMonth) {
    Selection s = range(QDate(2026, 3, 1), QDate(2026, 3, 31));
    // This flag adds a class to each name and day cell and puts a second table beside the month.
    // The classes add up in a fixed order: vide, reduit, then smallcompte.
    s.tableauComptes = true;
    const QString cal = calendrierHtml(s, {});
    EXPECT_TRUE(cal.contains(
        QStringLiteral("<th class=\"jour smallcomptes\">Lundi</th class=\"jour smallcomptes\">")));
    EXPECT_TRUE(cal.contains(QStringLiteral("<td class=\"vide reduit smallcompte\"></td>")));
    EXPECT_TRUE(cal.contains(QStringLiteral("<td class=\"reduit smallcompte\"> 1</td>")));
    // The user1 and user2 spans are empty on purpose of layout: their text comes from the ::after
    // rules of the style sheet, so an account name is changed there.
    EXPECT_TRUE(cal.endsWith(QStringLiteral(
        "</table></div><div class=\"tableaux\" ><table class=\"comptes\">"
        "<tr><td class=\"comptesL1C1\">Date&nbsp;&nbsp;&nbsp;D&eacute;signation&nbsp;<span class=\"user1\"></span></td>"
        "<td class=\"comptesL1C2\">&nbsp;<span class=\"user2\"></span></td></tr>"
        "<tr><td class=\"comptesL2C1\"></td><!--<td class=\"comptesL2C2\"></td>--></tr></table></div>")));

    // A five-week month: plain days get the class of their own.
    s = range(QDate(2026, 12, 1), QDate(2026, 12, 31));
    s.tableauComptes = true;
    const QString dec = calendrierHtml(s, {});
    EXPECT_TRUE(dec.contains(QStringLiteral("<td class=\"vide smallcompte\"></td><td class=\"smallcompte\"> 1</td>")));
}

TEST(ExportHtml, CellsAreEscapedAndBytesStayInTheCodePage) {
    EXPECT_EQ(echapperHtml(QStringLiteral("<b>\"a\" & b</b>")),
              QStringLiteral("&lt;b&gt;&quot;a&quot; &amp; b&lt;/b&gt;"));
    const QString t = InsertTablHtml({{QStringLiteral("<b>&")}}, true, false);
    EXPECT_EQ(t, QStringLiteral("<div class=\"tableaux\"><table><tr><th class=\"jour\">&lt;b&gt;&amp;</th "
                                "class=\"jour\"></tr></table></div>"));
    // The snowman has no byte in code page 1252, so it becomes a numeric reference: U+2603 is 9731
    // in decimal. The closing line end is added at this step, not by texteHtml.
    EXPECT_EQ(octetsHtml(QStringLiteral("É☃")), QByteArray("\xC9&#9731;\r\n"));
}

// The bytes are in code page 1252, so a browser has to be told. Neither texteHtml nor octetsHtml
// adds the tag, as their own tests show; it takes a separate call. The head is found whatever its
// case or attributes.
TEST(ExportHtml, ThePageNamesItsCodePage) {
    const QString meta = QStringLiteral("<meta charset=\"windows-1252\">");
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("<html><head><style></style></head><body>x"),
         QStringLiteral("<html><head>") + meta + QStringLiteral("<style></style></head><body>x")},
        {QStringLiteral("<HTML><HEAD lang=\"fr\"><style>"), QStringLiteral("<HTML><HEAD lang=\"fr\">") + meta + QStringLiteral("<style>")},
        // A sheet that says it already, or one with no head.
        {QStringLiteral("<html><head><meta charset=\"utf-8\">"), QStringLiteral("<html><head><meta charset=\"utf-8\">")},
        {QStringLiteral("<body>é"), meta + QStringLiteral("<body>é")},
    };
    for (const auto &[page, attendu] : cases)
        EXPECT_EQ(avecJeuDeCaracteres(page), attendu) << page.toStdString();
}

TEST(ExportHtml, WithoutCalendarTheHeadAndTheEnd) {
    Selection s = range(QDate(2026, 12, 14), QDate(2026, 12, 20));
    s.calendrier = false;
    // The head is passed through untouched, whatever it holds, and the closing tags are added even
    // without a calendar.
    EXPECT_EQ(texteHtml(QStringLiteral("TETE"), s, {}), QStringLiteral("TETE</body></html>"));
}

TEST(ExportHtml, BuiltInSheet) {
    const QString f = feuilleIntegree();
    const QStringList lignes = f.split(QStringLiteral("\r\n"));
    // Nineteen lines, each closed by \r\n, give twenty pieces with an empty last one.
    ASSERT_EQ(lignes.size(), 20);
    EXPECT_TRUE(lignes.last().isEmpty());
    EXPECT_EQ(lignes[0], QStringLiteral("<html><head><style>"));
    EXPECT_EQ(lignes[4], QStringLiteral("td {border: 1px solid; border-collapse: collapse; width: 132px; height: 118px; "
                                        "vertical-align: top; overflow: hidden;} /* cellules interne bordures 1px simple */"));
    EXPECT_EQ(lignes[16], QStringLiteral(".user1::after{content: \"user1\";} /* nom du compte (tableau) utilisateur 1 */"));
    EXPECT_EQ(lignes[18], QStringLiteral("</style></head><body>"));
    // The classes that the calendar and accounts tables put on their cells; one missing from the
    // sheet would leave those cells without their layout.
    for (const char *cls : {"td.vide", "td.reduit", "td.smallcompte", "table.titres", "th.jour", "th.smallcomptes",
                               "table.comptes", "td.comptesL1C1", "td.comptesL1C2", "td.comptesL2C1", "td.comptesL2C2",
                               ".tableaux", ".user2::after"})
        EXPECT_TRUE(f.contains(QString::fromLatin1(cls))) << cls;
}

// The tests below count on a data root that holds no style sheet at the start of each.
class ExportStyleSheet : public CorvaneTest {};

TEST_F(ExportStyleSheet, MissingSheetIsWrittenTwiceAndIsTheHead) {
    const Feuille f = lireOuCreerFeuille();
    ASSERT_TRUE(f.ok) << f.erreur.toStdString();
    EXPECT_TRUE(f.creee);
    EXPECT_EQ(f.chemin, dataPath("css/style.css"));
    // The files end with one more line end than the built-in text.
    const QByteArray attendu = Windows1252::encode(feuilleIntegree() + QStringLiteral("\r\n"));
    EXPECT_EQ(readFile("css/style.css"), attendu);
    EXPECT_EQ(readFile("css/style_par_defaut.css"), attendu);
    // On the call that creates the sheet the head still has its line breaks; later calls read the
    // file and return it as a single line.
    EXPECT_EQ(f.tete, feuilleIntegree());

    // Once there, it is read, its line breaks dropped, and never rewritten.
    const Feuille g = lireOuCreerFeuille();
    ASSERT_TRUE(g.ok);
    EXPECT_FALSE(g.creee);
    EXPECT_EQ(g.tete, QString(feuilleIntegree()).remove(QStringLiteral("\r\n")));
}

TEST_F(ExportStyleSheet, EditedSheetIsOneLine) {
    // Mixes \r\n with a bare \n, both of which must go, and holds é as the single byte E9 to check
    // the decoding.
    writeFile("css/style.css", "<html><head>\r\n<style>td {color: red;} /* \xe9t\xe9 */\n</style>\r\n</head><body>\r\n");
    const Feuille f = lireOuCreerFeuille();
    ASSERT_TRUE(f.ok);
    EXPECT_EQ(f.tete, QStringLiteral("<html><head><style>td {color: red;} /* été */</style></head><body>"));
    // The default copy is written only along with a missing style.css, not when the user's own
    // sheet is found.
    EXPECT_FALSE(QFileInfo::exists(dataPath("css/style_par_defaut.css")));
}

TEST_F(ExportStyleSheet, UnreadableOrUnwritableSheetIsAnError) {
    // A folder where the sheet should be cannot be read as a sheet.
    QDir().mkpath(dataPath("css/style.css"));
    const Feuille f = lireOuCreerFeuille();
    EXPECT_FALSE(f.ok);
    EXPECT_FALSE(f.erreur.isEmpty());
}

// Any change to feuilleIntegree has to be made in both shipped files as well, line ends included,
// because the comparison is on bytes.
TEST_F(ExportStyleSheet, ShippedSheetsAreTheBuiltInOne) {
    const QByteArray attendu = Windows1252::encode(feuilleIntegree() + QStringLiteral("\r\n"));
    for (const QString &nom : {QStringLiteral("style.css"), QStringLiteral("style_par_defaut.css")}) {
        QFile f(sourcePath(QStringLiteral("share/css/") + nom));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << nom.toStdString();
        EXPECT_EQ(f.readAll(), attendu) << nom.toStdString();
    }
}

TEST(ExportHtml, GoldenPagesOfATrickyAgenda) {
    Selection s = range(QDate(2026, 12, 14), QDate(2027, 1, 10));
    const TabRdv tab = tableEvents(agendaPiege(), s).tabRdv;
    // Alerts don't count, so the pages show 2 Rdv on 15 December and 1 Rdv on 5 January. Both
    // pages use the same counts and differ by the accounts table alone.
    expectGolden(QStringLiteral("export_agenda.html"), octetsHtml(texteHtml(feuilleIntegree(), s, tab)));
    s.tableauComptes = true;
    expectGolden(QStringLiteral("export_agenda_comptes.html"), octetsHtml(texteHtml(feuilleIntegree(), s, tab)));
}

// ---- Files ----

class ExportFiles : public CorvaneTest {};

TEST_F(ExportFiles, WriteReplacesWholeOrReports) {
    const QString chemin = dataPath("sortie/export.rtf");
    QString erreur;
    // A missing folder is reported and not created; the caller has to provide it.
    EXPECT_FALSE(ecrireFichier(chemin, "abc", &erreur));
    EXPECT_TRUE(erreur.startsWith(QStringLiteral("Chemin d'accès introuvable : "))) << erreur.toStdString();

    QDir().mkpath(dataPath("sortie"));
    ASSERT_TRUE(ecrireFichier(chemin, "ancien contenu plus long", &erreur));
    // The second text is shorter than the first, so any remainder of the old content would show in
    // the comparison.
    ASSERT_TRUE(ecrireFichier(chemin, "neuf", &erreur));
    EXPECT_EQ(readFile("sortie/export.rtf"), QByteArray("neuf"));

    // A folder of that name cannot be written over.
    QDir().mkpath(dataPath("sortie/dossier.rtf"));
    EXPECT_FALSE(ecrireFichier(dataPath("sortie/dossier.rtf"), "x", &erreur));
    EXPECT_FALSE(erreur.isEmpty());
}

TEST_F(ExportFiles, AgendaReadAsCounted) {
    QList<EvAgenda> records;
    QString erreur;
    // A missing agenda is a success with an empty list, not an error.
    ASSERT_TRUE(lireAgenda(&records, &erreur));  // no file: no events
    EXPECT_TRUE(records.isEmpty());
    writeFile("agenda/agenda.dat", fixtures::file({alerte(QDate(2026, 12, 14), "08:00:00", "un"),
                                                   alerte(QDate(2026, 12, 15), "08:00:00", "deux")}));
    ASSERT_TRUE(lireAgenda(&records, &erreur));
    ASSERT_EQ(records.size(), 2);
    EXPECT_EQ(records[1].titre.trimmed(), QStringLiteral("deux"));
}
