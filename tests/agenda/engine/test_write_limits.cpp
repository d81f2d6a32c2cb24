// Every whole-file writer of the agenda's engine on a disk that fills up: each one
// reports the failure and leaves the file it was replacing byte for byte, whether
// the new content is smaller or larger than the 16 KiB a buffered writer holds
// back. (The planner's options and the skin files: in their windows' tests.)
#include "AgendaFixtures.h"
#include "agenda/engine/ExchangeFormat.h"
#include "agenda/engine/ExportDocuments.h"
#include "agenda/engine/ImportMerge.h"
#include "platform/Clock.h"
#include "platform/DataRoot.h"
#include "support/FileSizeLimit.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFileInfo>

using fixtures::ev;

namespace {

// The loop at the end holds each case to this figure: under, the whole file is smaller than one
// buffer; over, even half of it is larger.
constexpr qint64 k16KiB = 16 * 1024;
// Record files are counted in whole records of L bytes. The counts 10, 11 and 150 in the table
// work only while 11 * L stays below 16384 and 75 * L goes above it, so for L from 219 to 1489.
constexpr int L = EvAgenda::kLength;

const QDate kToday(2030, 5, 1);

// `n` events from 02/05/2030 on, one an hour, active.
QByteArray recent(int n) {
    // Records follow each other in date and time order: i = 0 is 02/05/2030 at 00:00, i = 23 the
    // same day at 23:00, i = 24 is 03/05 at 00:00. The 300 events of the RTF case end on 14/05,
    // inside the May range of fullRange().
    QByteArray b;
    for (int i = 0; i < n; ++i)
        b += ev(kToday.addDays(1 + i / 24), QStringLiteral("%1:00:00").arg(i % 24, 2, 10, QLatin1Char('0')),
                QStringLiteral("futur %1").arg(i))
                 .toBytes();
    return b;
}

// `n` events of 2020, old enough for any archiving age.
QByteArray old(int n) {
    // One record a day at 09:00, from 01/01/2020 on, so these too are in date order.
    QByteArray b;
    for (int i = 0; i < n; ++i)
        b += ev(QDate(2020, 1, 1).addDays(i), QStringLiteral("09:00:00"), QStringLiteral("ancien %1").arg(i)).toBytes();
    return b;
}

// An exchange file with the header line and then the same `n` events as recent(n), so an agenda
// filled by recent() already holds what this file brings. Each line is encoded in Windows-1252 and
// ends in CR LF.
QByteArray importFile(int n) {
    QStringList lignes{ExchangeFormat::enTete()};
    const QList<EvAgenda> evs = RecordFile::records(recent(n));
    for (const EvAgenda &e : evs)
        lignes << fonctionsTrov::EvenementEnLigne(e, QStringLiteral("\""), QStringLiteral(";"));
    QByteArray out;
    for (const QString &l : lignes)
        out += Windows1252::encode(l) + "\r\n";
    return out;
}

// The prepare functions of the table receive the fixture as a plain reference and not as `this`,
// which is why put() and get() are public.
class WriteLimitTest : public CorvaneTest {
protected:
    void SetUp() override {
        CorvaneTest::SetUp();
        // The clock stands at 01/05/2030 10:00: whatever recent() makes lies ahead of it, whatever
        // old() makes lies years behind. The cleaning cases depend on this to decide which records
        // leave agenda.dat.
        Clock::setFixed(QDateTime(kToday, QTime(10, 0, 0)));
        QDir().mkpath(dataPath("agenda/sauvegardes"));
        QDir().mkpath(dataPath("tmp-agenda"));
        QDir().mkpath(dataPath("exports"));
    }

public:
    void put(const QString &relative, const QByteArray &bytes) const { writeFile(relative, bytes); }
    QByteArray get(const QString &relative) const { return readFile(relative); }
};

enum class Size { Under16KiB, Over16KiB };

// One row of the table. For each size the loop calls prepare once, then write twice: under the
// limit, and again without it on the files the failed run left. So write must return false on a
// failure and must not depend on being called a single time.
struct Writer {
    const char *name;
    QList<Size> sizes;
    // Puts the files the writer finds in place; returns the size of the whole
    // file that must not get written (the limit is half of it).
    std::function<qint64(WriteLimitTest &, Size)> prepare;
    std::function<bool()> write;
    QStringList kept;     // files that keep their bytes
    QStringList folders;  // where no temporary copy may stay behind
    QStringList absent = {};  // "folder/pattern": files that must not appear
};

}  // namespace

TEST_F(WriteLimitTest, EveryWriterReportsTheFailureAndKeepsTheOldFile) {
    const QString exports = dataPath("exports");
    // Reads back through the exporter's own reader what prepare has just put in agenda.dat.
    const auto records = [] {
        QList<EvAgenda> r;
        QString erreur;
        ExportDocuments::lireAgenda(&r, &erreur);
        return r;
    };
    const auto fullRange = [] {
        ExportDocuments::Selection s;
        s.debut = QDate(2030, 5, 1);
        s.fin = QDate(2030, 5, 31);
        s.alertes = s.rendezVous = s.commentaires = true;
        return s;
    };
    // The export contents are made before the limit: only the file write runs under it.
    QByteArray exportBytes;
    const QList<Writer> writers = {
        {"agenda.dat: the ordered rewrite of an added event",
         {Size::Under16KiB, Size::Over16KiB},
         [](WriteLimitTest &t, Size s) {
             // With 10 events the rewritten file has 11 records and the limit falls at 5.5 of
             // them. The added event is dated 04/05 at 12:30, which puts it in the middle of the
             // 150 events but after the 10, which all fall on 02/05.
             const int n = s == Size::Under16KiB ? 10 : 150;
             t.put("agenda/agenda.dat", recent(n));
             return qint64(n + 1) * L;
         },
         [] {
             int mode = AgendaRecords::Add;
             return AgendaEngine().WriteFich(0, ev(kToday.addDays(3), "12:30:00", "ajout"), mode).ok;
         },
         {"agenda/agenda.dat"},
         {"agenda", "tmp-agenda"}},
        {"agenda.dat: the load's verification",
         {Size::Under16KiB, Size::Over16KiB},
         [](WriteLimitTest &t, Size s) {
             // The event with the ";" counts as one of the n, hence recent(n - 1). Since no record
             // is dropped, no safety copy is due, and the row's absent pattern checks that none
             // appears.
             const int n = s == Size::Under16KiB ? 10 : 150;
             // A ";" in a title makes the verification rewrite the file, dropping nothing.
             t.put("agenda/agenda.dat", ev(kToday, "08:00:00", "a;b").toBytes() + recent(n - 1));
             return qint64(n) * L;
         },
         [] { return AgendaEngine().VerifAgenda().ok; },
         {"agenda/agenda.dat"},
         {"agenda", "agenda/sauvegardes"},
         {"agenda/sauvegardes/*"}},
        {"agenda/sauvegardes: the safety copy before the verification drops a record",
         {Size::Under16KiB, Size::Over16KiB},
         [](WriteLimitTest &t, Size s) {
             // Hour 25 does not exist, so the verification has a record to drop and must first
             // copy the file as it is: n records, the size returned. When that copy fails,
             // agenda.dat must still hold the bad record too.
             const int n = s == Size::Under16KiB ? 10 : 150;
             t.put("agenda/agenda.dat", ev(kToday, "25:00:00", "mauvaise heure").toBytes() + recent(n - 1));
             return qint64(n) * L;
         },
         [] { return AgendaEngine().VerifAgenda().ok; },
         {"agenda/agenda.dat"},
         {"agenda", "agenda/sauvegardes"},
         {"agenda/sauvegardes/*"}},
        {"lastClean.txt",
         {Size::Under16KiB},
         [](WriteLimitTest &t, Size) {
             // Both events are still to come, so the cleaning has nothing to archive and the date
             // file is what fails. That file has 24 bytes here; three times that is 72, which
             // gives a limit of 36. The row holds only while the new content is longer than 36
             // bytes.
             t.put("agenda/agenda.dat", recent(2));
             t.put("tmp-agenda/lastClean.txt", "01/04/2030\r\nJJ/MM/AAAA\r\n");
             return qint64(t.get("tmp-agenda/lastClean.txt").size()) * 3;
         },
         [] { return AgendaEngine().NettoyageAgenda(1).ok; },
         {"tmp-agenda/lastClean.txt", "agenda/agenda.dat"},
         {"tmp-agenda", "agenda"}},
        {"full_archives.dat",
         {Size::Under16KiB, Size::Over16KiB},
         [](WriteLimitTest &t, Size s) {
             // The archive must grow from 2 to 10 records, or from 60 to 150. The limit, 5 or 75
             // records, lies past the existing part and inside the moved one, so an unfinished
             // append would show. agenda.dat is kept as well: events must not leave it before they
             // are archived.
             const int before = s == Size::Under16KiB ? 2 : 60, moved = s == Size::Under16KiB ? 8 : 90;
             t.put("tmp-agenda/full_archives.dat", old(before));
             t.put("agenda/agenda.dat", old(moved) + recent(1));
             return qint64(before + moved) * L;
         },
         [] { return AgendaEngine().NettoyageAgenda(1).ok; },
         {"tmp-agenda/full_archives.dat", "agenda/agenda.dat"},
         {"tmp-agenda", "agenda"}},
        {"the cleaning's dated copy of agenda.dat",
         {Size::Under16KiB, Size::Over16KiB},
         [](WriteLimitTest &t, Size s) {
             // One old event: the archive grows by one record, within the limit; the
             // copy of the whole file does not fit.
             const int n = s == Size::Under16KiB ? 10 : 150;
             t.put("agenda/agenda.dat", old(1) + recent(n - 1));
             return qint64(n) * L;
         },
         [] { return AgendaEngine().NettoyageAgenda(1).ok; },
         {"agenda/agenda.dat"},
         {"agenda", "tmp-agenda"},
         {"tmp-agenda/*archive-agenda.dat"}},
        {"the import's safety copy",
         {Size::Under16KiB, Size::Over16KiB},
         [](WriteLimitTest &t, Size s) {
             const int n = s == Size::Under16KiB ? 10 : 150;
             t.put("agenda/agenda.dat", recent(n));
             // The one imported line repeats the first event of recent(n). With ignorerDoublons at
             // false the import still replaces the agenda, as the run without the limit checks.
             t.put("import.txt", importFile(1));
             return qint64(n) * L;
         },
         [] {
             ImportMerge::OptionsImport o;
             o.debut = QDate(2000, 1, 1);
             o.fin = QDate(2100, 1, 1);
             o.alertes = true;
             o.ignorerDoublons = false;
             AgendaEngine moteur;
             return ImportMerge::importer(DataRoot::path("import.txt"), o, moteur).remplace;
         },
         {"agenda/agenda.dat"},
         {"agenda", "agenda/sauvegardes"},
         {"agenda/sauvegardes/*"}},
        {"agenda.dat: the import's merge",
         {Size::Under16KiB, Size::Over16KiB},
         [](WriteLimitTest &t, Size s) {
             const int n = s == Size::Under16KiB ? 10 : 150;
             // A single record keeps the safety copy at L bytes, far within the limit of (n + 1) *
             // L / 2, so the failure falls on the merged file. The copy may therefore remain, and
             // the row has no absent pattern.
             t.put("agenda/agenda.dat", old(1));
             t.put("import.txt", importFile(n));
             return qint64(n + 1) * L;
         },
         [] {
             ImportMerge::OptionsImport o;
             o.debut = QDate(2000, 1, 1);
             o.fin = QDate(2100, 1, 1);
             o.alertes = true;
             o.ignorerDoublons = false;
             AgendaEngine moteur;
             return ImportMerge::importer(DataRoot::path("import.txt"), o, moteur).remplace;
         },
         {"agenda/agenda.dat"},
         {"agenda", "agenda/sauvegardes"}},
        {"the RTF export",
         {Size::Under16KiB, Size::Over16KiB},
         [&](WriteLimitTest &t, Size s) {
             // The number of events sets the size of the RTF document.
             t.put("agenda/agenda.dat", recent(s == Size::Under16KiB ? 4 : 300));
             t.put("exports/agenda.rtf", "{\\rtf1 ancien}");
             exportBytes = ExportDocuments::documentRtf(records(), fullRange(), kToday).octets;
             return qint64(exportBytes.size());
         },
         [&] { return ExportDocuments::ecrireFichier(exports + "/agenda.rtf", exportBytes, nullptr); },
         {"exports/agenda.rtf"},
         {"exports"}},
        {"the HTML export",
         {Size::Under16KiB, Size::Over16KiB},
         [&](WriteLimitTest &t, Size s) {
             t.put("agenda/agenda.dat", recent(4));
             t.put("exports/agenda.html", "<html>ancien</html>");
             ExportDocuments::Selection sel = fullRange();
             // Here the date range sets the size, with the same 4 events: one month of calendar,
             // or the 56 months from May 2030 to December 2034.
             sel.fin = s == Size::Under16KiB ? QDate(2030, 5, 31) : QDate(2034, 12, 31);
             const auto tab = ExportDocuments::tableEvents(records(), sel).tabRdv;
             exportBytes = ExportDocuments::octetsHtml(ExportDocuments::texteHtml("<head></head><body>", sel, tab));
             return qint64(exportBytes.size());
         },
         [&] { return ExportDocuments::ecrireFichier(exports + "/agenda.html", exportBytes, nullptr); },
         {"exports/agenda.html"},
         {"exports"}},
        {"the CSV export",
         {Size::Under16KiB, Size::Over16KiB},
         [&](WriteLimitTest &t, Size s) {
             t.put("agenda/agenda.dat", recent(4));
             t.put("exports/agenda.csv", "ancien;\r\n");
             ExportDocuments::Selection sel = fullRange();
             // The CSV calendar takes less room, so the range is 3 months, or 176 up to December
             // 2044.
             sel.fin = s == Size::Under16KiB ? QDate(2030, 7, 31) : QDate(2044, 12, 31);
             const auto tab = ExportDocuments::tableEvents(records(), sel).tabRdv;
             exportBytes = ExportDocuments::octetsCsv(ExportDocuments::texteCsv(sel, tab));
             return qint64(exportBytes.size());
         },
         [&] { return ExportDocuments::ecrireFichier(exports + "/agenda.csv", exportBytes, nullptr); },
         {"exports/agenda.csv"},
         {"exports"}},
        {"the text export",
         {Size::Under16KiB, Size::Over16KiB},
         [](WriteLimitTest &t, Size s) {
             t.put("agenda/agenda.dat", recent(s == Size::Under16KiB ? 10 : 400));
             t.put("exports/agenda.txt", "ancien\r\n");
             int n = 0;
             ExchangeFormat::SelectionExport sel{QDate(2000, 1, 1), QDate(2100, 1, 1), true, true};
             // exporterTexte reads the agenda, builds the text and writes it in one call, so
             // nothing can be built beforehand. The size comes from the same records and the same
             // selection as in write.
             return qint64(ExchangeFormat::texteExport(RecordFile::records(t.get("agenda/agenda.dat")), sel, &n).size());
         },
         [&] {
             ExchangeFormat::SelectionExport sel{QDate(2000, 1, 1), QDate(2100, 1, 1), true, true};
             return ExchangeFormat::exporterTexte(exports + "/agenda.txt", sel).ok;
         },
         {"exports/agenda.txt"},
         {"exports"}},
    };

    for (const Writer &w : writers) {
        for (Size size : w.sizes) {
            const std::string what = std::string(w.name) + (size == Size::Under16KiB ? ", under 16 KiB" : ", over 16 KiB");
            SCOPED_TRACE(what);
            // Each case on a clean data root.
            for (const char *folder : {"agenda", "tmp-agenda", "exports"}) {
                // The last run of the case before succeeded and may have left archives or safety
                // copies, which would break the absent checks of this one.
                QDir(dataPath(folder)).removeRecursively();
                QDir().mkpath(dataPath(folder));
            }
            // This folder lies inside agenda and went away with it. import.txt is at the data
            // root, outside the three folders, and is removed on its own.
            QDir().mkpath(dataPath("agenda/sauvegardes"));
            QFile::remove(dataPath("import.txt"));

            const qint64 whole = w.prepare(*this, size);
            // Under, all the content can sit in the buffer, so the error may come only at the
            // final flush. Over, at least one full buffer reaches the disk before the limit stops
            // the rest.
            if (size == Size::Under16KiB)
                EXPECT_LT(whole, k16KiB);
            else
                EXPECT_GT(whole / 2, k16KiB);
            // Taken after prepare and before the limited run: these are the bytes a failure must
            // leave.
            std::map<QString, QByteArray> before;
            for (const QString &f : w.kept)
                before[f] = readFile(f);

            const auto outcome = file_size_limit::run(whole / 2, w.write);
            EXPECT_EQ(outcome, file_size_limit::Outcome::ReportedFailure) << file_size_limit::name(outcome);
            for (const QString &f : w.kept)
                EXPECT_EQ(readFile(f), before[f]) << f.toStdString();
            for (const QString &folder : w.folders)
                EXPECT_EQ(file_size_limit::leftovers(dataPath(folder)), QStringList()) << folder.toStdString();
            for (const QString &pattern : w.absent) {
                // Splits "folder/pattern" in two: the path is the folder to list, the file name
                // the wildcard to list it by.
                const QFileInfo fi(dataPath(pattern));
                EXPECT_EQ(QDir(fi.path()).entryList({fi.fileName()}, QDir::Files), QStringList()) << pattern.toStdString();
            }

            // Without the limit the same writer succeeds: the failure came from the disk.
            EXPECT_TRUE(w.write());
        }
    }
}
