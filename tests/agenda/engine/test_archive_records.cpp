/*
 * Exercises the archive browser's engine with no window: accent folding, display lines, counts,
 * the store, exports, the filter and the import merge. Fixtures build agenda files in memory from
 * 274-byte records, and the pure functions take such bytes directly. The store and export tests go
 * through files in the test's data folder, where a load copies the archive to tmpArchive.dat and
 * edits reach that copy alone. The fixed clock and the simulated write failure outlive the call
 * that sets them, so they are switched off again within the test.
 */
#include "agenda/engine/ArchiveRecords.h"
#include "agenda/engine/Windows1252.h"
#include "agenda/engine/AgendaFixtures.h"
#include "platform/Clock.h"
#include "platform/SafeFile.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>

using fixtures::ev;

namespace {

const QDate kJour(2024, 3, 5);

EvAgenda withComment(EvAgenda e, const QString &c) {
    e.commentaire = c;
    e.normaliseWidths();
    return e;
}

class ArchiveEngine : public CorvaneTest {};

}  // namespace

// Folding swaps characters from a fixed table and is no general removal of accents: é and É fold,
// while À, ö and ÿ come back unchanged. A ligature becomes two letters, so the result can be
// longer than the input: "œuvre" has 5 characters, "oeuvre" 6.
TEST(SansAccents, FoldsExactlyTheCharactersOfItsTable) {
    struct Case {
        const char *in;
        const char *out;
    } cases[] = {
        {"àâäåá", "aaaaa"}, {"éèêë", "eeee"},   {"îïìí", "iiii"},   {"ô", "o"},          {"ùûú", "uuu"},
        {"ç", "c"},         {"ñ", "n"},         {"æ", "ae"},        {"œuvre", "oeuvre"}, {"Ç", "C"},
        {"Å", "A"},         {"ÉÈ", "EE"},       {"Æ", "AE"},        {"Ñ", "N"},          {"Œ", "OE"},
        // Letters outside the table stay, capitals included.
        {"ÀÊÔÂÎÛöüÿò", "ÀÊÔÂÎÛöüÿò"},
        {"Réunion de service", "Reunion de service"},
        {"", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(fonctionsTrov::SansAccents(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

// A line is the date, a blank, R or a blank, another blank, a title column of 38 characters, a
// blank and the comment. Middle dots fill the title column: "Courses" has 7 letters and takes 31.
// Codes -9 and -10 give the R; -3, 4 and 7 do not. A cut comment still fills 80 characters, 76 of
// text and 4 of mark.
TEST(ArchiveLine, TheFiveColumnsOfADisplayLine) {
    const QString dot(QChar(0x00B7));
    struct Case {
        int code;
        QString titre;
        QString comment;
        QString expected;
    } cases[] = {
        {7, "Courses", "lait", "05/03/2024   Courses" + dot.repeated(31) + " lait"},
        // An appointment with 38 characters shows them all, with 40 its first 38.
        {-9, QString(38, u'T'), "", "05/03/2024 R " + QString(38, u'T') + " "},
        {-9, QString(39, u'U'), "", "05/03/2024 R " + QString(38, u'U') + " "},
        {-10, QString(40, u'V'), "", "05/03/2024 R " + QString(38, u'V') + " "},
        // A comment of 80 characters is whole, of 81 cut to 76 and "[..]".
        {4, "a", QString(80, u'c'), "05/03/2024   a" + dot.repeated(37) + " " + QString(80, u'c')},
        {4, "a", QString(81, u'c'), "05/03/2024   a" + dot.repeated(37) + " " + QString(76, u'c') + "[..]"},
        // Inner blanks stay; trailing ones go.
        {-3, "x  y", "  mot  ", "05/03/2024   x  y" + dot.repeated(34) + "   mot"},
    };
    for (const Case &c : cases) {
        const EvAgenda e = withComment(ev(kJour, "09:00:00", c.titre, c.code), c.comment);
        EXPECT_EQ(Archive::ligneArchive(e), c.expected) << c.titre.toStdString();
        // The overload on raw record bytes must give the same line as the one on the decoded
        // event, so a change to one has to reach the other.
        EXPECT_EQ(Archive::ligneArchive(e.toBytes().constData()), c.expected) << c.titre.toStdString();
    }
}

// The date column stays ten characters wide whatever the value, which keeps the titles aligned:
// year 999 is padded to 0999 and a NaN date becomes dashes.
TEST(ArchiveLine, DatesThatDoNotReadKeepTheirColumn) {
    EvAgenda e = ev(QDate(999, 7, 1), "09:00:00", "Vieux");
    EXPECT_TRUE(Archive::ligneArchive(e).startsWith("01/07/0999   Vieux"));
    e.dateEv = std::numeric_limits<double>::quiet_NaN();
    EXPECT_TRUE(Archive::ligneArchive(e).startsWith("--/--/----   Vieux"));
    // A blank record has a readable date, day zero of the OLE date count, and its empty title
    // leaves the column to the dots from the first character on.
    EXPECT_TRUE(Archive::ligneArchive(EvAgenda::blankBytes().constData()).startsWith("30/12/1899   " + QString(QChar(0x00B7))));
}

// French uses the singular for 0 and 1, and each noun follows its own count. The title line is the
// exception: it keeps the plural for 0.
TEST(ArchiveTexts, CountsAndTitleLine) {
    EXPECT_EQ(Archive::texteInfos(3, 2), "3 lignes sélectionnées / 2 lignes cochées");
    EXPECT_EQ(Archive::texteInfos(1, 0), "1 ligne sélectionnée / 0 ligne cochée");
    EXPECT_EQ(Archive::texteInfos(0, 1), "0 ligne sélectionnée / 1 ligne cochée");
    EXPECT_EQ(Archive::texteTrouves(0), "0 élément trouvé");
    EXPECT_EQ(Archive::texteTrouves(1), "1 élément trouvé");
    EXPECT_EQ(Archive::texteTrouves(2), "2 éléments trouvés");
    EXPECT_EQ(Archive::texteTitre(0), "0 enregistrements trouvés - * pour item coché ; R pour RDV\n"
                                      "Les événements du fichier tmp-agenda/full_archives.dat sont listés ci-dessous :");
}

// ---------------------------------------------------------------------------
// The store and its working copy

TEST_F(ArchiveEngine, LoadingCopiesTheArchiveByteForByteAndListsWholeRecords) {
    // Bytes beyond the last whole record are reported as leftover: 548 + 200 = 748 bytes give 2
    // records and 200 left over, although 748 / 274 is about 2.73. An empty file is a valid
    // archive of no records, unlike an absent one.
    const QByteArray two = fixtures::file({ev(kJour, "09:00:00", "Un"), ev(kJour, "10:00:00", "Deux")});
    struct Case {
        QByteArray bytes;
        qint64 count;
        qint64 leftover;
    } cases[] = {
        {QByteArray(), 0, 0},
        {two, 2, 0},
        {two + QByteArray(200, 'x'), 2, 200},  // rounds to 3 by the engine's count: only whole records here
        {QByteArray(100, 'z'), 0, 100},
    };
    for (const Case &c : cases) {
        writeFile("tmp-agenda/full_archives.dat", c.bytes);
        Archive::Store s;
        const auto r = s.load(Archive::defaultArchivePath());
        ASSERT_TRUE(r.ok) << r.error.toStdString();
        EXPECT_EQ(s.count(), c.count);
        EXPECT_EQ(r.leftover, c.leftover);
        EXPECT_EQ(readFile("tmp-agenda/tmpArchive.dat"), c.bytes);
    }
}

// A load that fails for want of its source must come to that result before it touches
// tmpArchive.dat, or the earlier working copy would be lost.
TEST_F(ArchiveEngine, AMissingFileLeavesTheWorkingCopyAlone) {
    writeFile("tmp-agenda/tmpArchive.dat", "ancien");
    Archive::Store s;
    const auto r = s.load(dataPath("tmp-agenda/absent.dat"));
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.missing);
    EXPECT_TRUE(r.error.startsWith("Le fichier archive n'existe pas :\n"));
    EXPECT_EQ(s.count(), 0);
    EXPECT_EQ(readFile("tmp-agenda/tmpArchive.dat"), "ancien");
}

// Source and destination are the same file here. Emptying the destination before reading the
// source would destroy the records, so the bytes are compared after the load.
TEST_F(ArchiveEngine, TheWorkingCopyChosenAsArchiveIsKept) {
    const QByteArray one = fixtures::file({ev(kJour, "09:00:00", "Seul")});
    writeFile("tmp-agenda/tmpArchive.dat", one);
    Archive::Store s;
    ASSERT_TRUE(s.load(Archive::workingCopyPath()).ok);
    EXPECT_EQ(s.count(), 1);
    EXPECT_EQ(readFile("tmp-agenda/tmpArchive.dat"), one);
}

TEST_F(ArchiveEngine, AnEditWritesOnlyTheWorkingCopy) {
    const QByteArray archive = fixtures::file({ev(kJour, "09:00:00", "Un"), ev(kJour, "10:00:00", "Deux")});
    writeFile("tmp-agenda/full_archives.dat", archive);
    Archive::Store s;
    ASSERT_TRUE(s.load(Archive::defaultArchivePath()).ok);
    // Store indexes start at 0 while fixtures::recordOf counts from 1: record(1) and
    // recordOf(work, 2) are the same event.
    EvAgenda e = s.record(1);
    e.titre = "Deux bis";
    QString error;
    ASSERT_TRUE(s.writeRecord(1, e, &error)) << error.toStdString();
    EXPECT_EQ(readFile("tmp-agenda/full_archives.dat"), archive);
    const QByteArray work = readFile("tmp-agenda/tmpArchive.dat");
    EXPECT_EQ(work.left(274), archive.left(274));
    EXPECT_EQ(fixtures::recordOf(work, 2).titre.trimmed(), "Deux bis");
    EXPECT_EQ(s.record(1).titre.trimmed(), "Deux bis");

    // A failed write leaves both as they were.
    SafeFile::failAfterBytesForTests(10);
    // The write now stops after 10 bytes, short of one record. The event goes to index 0 this
    // time, so reading "Un" back there shows that the refused title did not reach the store
    // either.
    e.titre = "Perdu";
    EXPECT_FALSE(s.writeRecord(0, e, &error));
    SafeFile::failAfterBytesForTests(-1);
    EXPECT_EQ(readFile("tmp-agenda/tmpArchive.dat"), work);
    EXPECT_EQ(s.record(0).titre.trimmed(), "Un");
}

// ---------------------------------------------------------------------------
// Export

TEST_F(ArchiveEngine, ExportNamesAndTheTextFormsBytes) {
    // The export name holds the time to the second, so the clock is fixed first. Dashes stand for
    // the colons, which Windows file names cannot hold.
    Clock::setFixed(QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9)));
    EXPECT_EQ(Archive::nomExport(Archive::Format::CsvQuoted), dataPath("tmp-agenda/2024-03-05_14-07-09_export.csv"));
    EXPECT_EQ(Archive::nomExport(Archive::Format::Dat), dataPath("tmp-agenda/2024-03-05_14-07-09_export.dat"));
    EXPECT_EQ(Archive::nomExport(Archive::Format::Tab), dataPath("tmp-agenda/2024-03-05_14-07-09_export.txt"));
    Clock::reset();

    // Title and comment hold what would upset a text row. The export drops the semicolons and
    // quotes and turns CR LF into a lone LF, so "2 ; fin" keeps the two blanks that stood around
    // its semicolon.
    EvAgenda a = withComment(ev(kJour, "09:30:00", "Réunion; \"budget\"", -9), "ligne 1\r\nligne 2 ; fin");
    a.heureFin = "10:30:00";
    const EvAgenda b = ev(QDate(2024, 3, 6), "08:00:00", "Rappel", 4);
    const QByteArray records = fixtures::file({a, b});

    const QByteArray lineA = "R\xe9union budget" "\t05/03/2024\t09:30:00\t10:30:00\tligne 1\nligne 2  fin\t1\t-9\t1\t0\tRendez-vous\r\n";
    const QByteArray lineB = "Rappel\t06/03/2024\t08:00:00\t\tcommentaire de Rappel\t1\t4\t1\t0\tRappel Tous les jours\r\n";
    // The literal is split after \xe9 because a hex escape takes in every hex digit that follows
    // it, and the b of "but" is one.
    const QByteArray tabHeader =
        "Titre Ev\xe9nement\tDate\tHeure D\xe9" "but\tHeure fin/save\tCommentaire\tn\xb0 image\tCode Rappel\tBeep\tRappelSave\tType de Rappel\r\n";
    // Checked lines in list order: b then a when both are checked goes by the list, not the choice order.
    EXPECT_EQ(Archive::contenuExport(records, {0, 1}, Archive::Format::Tab), tabHeader + lineA + lineB);

    // CsvBare differs from Tab by its separator alone, so a plain replacement gives the expected
    // text: no value in this row holds a tab.
    QByteArray bare = tabHeader + lineB;
    bare.replace('\t', ';');
    EXPECT_EQ(Archive::contenuExport(records, {1}, Archive::Format::CsvBare), bare);

    const QByteArray quoted =
        "\"Titre Ev\xe9nement\";\"Date\";\"Heure D\xe9" "but\";\"Heure fin/save\";\"Commentaire\";\"n\xb0 image\";"
        "\"Code Rappel\";\"Beep\";\"RappelSave\";\"Type de Rappel\"\r\n"
        "\"Rappel\";\"06/03/2024\";\"08:00:00\";\"\";\"commentaire de Rappel\";\"1\";\"4\";\"1\";\"0\";"
        "\"Rappel Tous les jours\"\r\n";
    EXPECT_EQ(Archive::contenuExport(records, {1}, Archive::Format::CsvQuoted), quoted);

    // The record form: the records as stored, in the order given.
    EXPECT_EQ(Archive::contenuExport(records, {1, 0}, Archive::Format::Dat), b.toBytes() + a.toBytes());
}

// The old content is 5000 bytes and the new one 5, so writing over it without truncation would
// leave a tail. The second write stops after 2 bytes, and the target must still read "court".
TEST_F(ArchiveEngine, AnExportReplacesAFileOfTheSameNameWhole) {
    const QString path = dataPath("tmp-agenda/x_export.dat");
    writeFile("tmp-agenda/x_export.dat", QByteArray(5000, 'o'));
    QString error;
    ASSERT_TRUE(Archive::ecrireExport(path, "court", &error));
    EXPECT_EQ(readFile("tmp-agenda/x_export.dat"), "court");
    SafeFile::failAfterBytesForTests(2);
    EXPECT_FALSE(Archive::ecrireExport(path, "nouveau", &error));
    SafeFile::failAfterBytesForTests(-1);
    EXPECT_EQ(readFile("tmp-agenda/x_export.dat"), "court");
}

// ---------------------------------------------------------------------------
// Filter

TEST(ArchiveFilter, TitleThenCommentWithAndWithoutAccents) {
    // The filter searches title and comment as one text, with the title still padded to its width;
    // a match can therefore begin in one and end in the other. It returns record indexes counted
    // from 0.
    const QByteArray records = fixtures::file({
        withComment(ev(kJour, "09:00:00", "Réunion de service"), "salle B"),  // 0
        withComment(ev(kJour, "09:00:00", "Pot"), "une belle œuvre"),        // 1
        withComment(ev(kJour, "09:00:00", "À voir"), "rien"),                 // 2
        withComment(ev(kJour, "09:00:00", "à faire"), "rien"),                // 3
        withComment(ev(kJour, "09:00:00", "Fin de titre"), "début"),          // 4
    });
    // With sansAccents, both the filter and the record are folded before a comparison that ignores
    // case. "à" thus becomes "a" and also hits record 0, through the comment "salle B".
    struct Case {
        const char *filtre;
        bool sansAccents;
        std::vector<qint64> hits;
    } cases[] = {
        {"reunion", true, {0}},
        {"REUNION", true, {0}},
        {"reunion", false, {}},
        {"Réunion", false, {0}},
        {"RÉUNION", false, {0}},
        {"oe", true, {1}},
        {"à", true, {0, 3}},      // folds to "a"; the capital À of record 2 is not folded
        {"À", true, {2}},         // case ignored, but the à of record 3 was folded to "a"
        {"À", false, {2, 3}},
        {"titre ", true, {4}},    // the title's padding blanks are searched too
        {"titre                            deb", true, {4}},  // across the title's end into the comment
        {"salle", false, {0}},
        {"introuvable", true, {}},
    };
    for (const Case &c : cases) {
        const Archive::Filter f(QString::fromUtf8(c.filtre), c.sansAccents);
        const std::vector<qint64> &expected = c.hits;
        EXPECT_EQ(f.run(records, 5), expected) << c.filtre << " " << c.sansAccents;
    }
    // With the option on, "a" never finds a capital À that stands alone.
    const QByteArray onlyCapital = fixtures::file({withComment(ev(kJour, "09:00:00", "À"), "")});
    // Folding has to come before case is ignored: lowering À to à first would fold it to "a" and
    // give a hit.
    EXPECT_TRUE(Archive::Filter("a", true).run(onlyCapital, 1).empty());
    // An empty filter finds nothing, although an empty text is contained in every string.
    EXPECT_TRUE(Archive::Filter("", true).run(records, 5).empty());
    // Only the browser's lines are searched.
    EXPECT_EQ(Archive::Filter("e", false).run(records, 2), (std::vector<qint64>{0, 1}));
}

// ---------------------------------------------------------------------------
// Import merge

TEST(ArchiveMerge, CheckedRecordsJoinTheAgendaInDateAndTimeOrder) {
    const QByteArray agenda = fixtures::file({
        ev(QDate(2024, 1, 10), "09:00:00", "A1"),
        ev(QDate(2024, 1, 10), "14:00:00", "A2"),
        ev(QDate(2024, 2, 1), "08:00:00", "A3"),
    });
    // As text, "9:30" sorts after "14:00:00"; compared as a time it comes before, which puts this
    // event between A1 and A2.
    EvAgenda loose = ev(QDate(2024, 1, 10), "9:30", "B-loose");  // start time as a user typed it
    const QByteArray archive = fixtures::file({
        ev(QDate(2024, 2, 1), "07:00:00", "B0"),
        ev(QDate(2023, 12, 31), "23:00:00", "B1"),
        ev(QDate(2024, 1, 10), "14:00:00", "B2-same-moment"),
        ev(QDate(999, 1, 1), "09:00:00", "B3-year-999"),
        ev(QDate(2024, 1, 11), "25:00:00", "B4-bad-time"),
        loose,
        ev(QDate(2024, 1, 10), "14:00:00", "B6-same-moment"),
    });
    // B3 and B4 are the two skipped: the merge refuses year 999 and hour 25, even though a display
    // line can show year 999.
    const Archive::Merge m = Archive::fusion(agenda, archive, {0, 1, 2, 3, 4, 5, 6});
    EXPECT_EQ(m.imported, 5);
    EXPECT_EQ(m.skipped, 2);
    // At equal moments the agenda's own event comes first, then the archive's in their order: A2,
    // B2, B6.
    EXPECT_EQ(fixtures::titles(m.merged),
              (QStringList{"B1", "A1", "B-loose", "A2", "B2-same-moment", "B6-same-moment", "B0", "A3"}));
    // The appended form holds the same eight records unsorted: the agenda's three, then the
    // imported ones in archive order.
    EXPECT_EQ(fixtures::titles(m.appended), (QStringList{"A1", "A2", "A3", "B0", "B1", "B2-same-moment", "B-loose",
                                                         "B6-same-moment"}));
    // Records go in byte for byte, the start time normalised as the load does.
    EXPECT_EQ(fixtures::recordOf(m.merged, 3).heureDebut, "09:30:00");
    QByteArray expectedB1 = archive.mid(274, 274);
    EXPECT_EQ(m.merged.left(274), expectedB1);
    EXPECT_EQ(m.merged.mid(274, 274), agenda.left(274));

    // The same lines twice are added twice; the order goes by values even where text would not.
    const Archive::Merge twice = Archive::fusion(m.merged, archive, {1});
    EXPECT_EQ(fixtures::titles(twice.merged).mid(0, 2), (QStringList{"B1", "B1"}));
}

// Without an agenda the result is still sorted: Y of April precedes Z of May, though the archive
// holds them the other way round. The size shows that no blank record stands in for the empty
// agenda.
TEST(ArchiveMerge, AnEmptyOrShortAgendaTakesTheRecordsAlone) {
    const QByteArray archive = fixtures::file({ev(QDate(2024, 5, 1), "10:00:00", "Z"), ev(QDate(2024, 4, 1), "10:00:00", "Y")});
    const Archive::Merge m = Archive::fusion(QByteArray(), archive, {0, 1});
    EXPECT_EQ(fixtures::titles(m.merged), (QStringList{"Y", "Z"}));
    EXPECT_EQ(m.merged.size(), 2 * 274);
}
