// The editor window's agenda engine: load, the index lists, the boxes of readFich
// and WriteFich, and the ending of the program on an unusable file.
#include "agenda/core/frmAgenda.h"
#include "support/EditorControls.h"
#include "agenda/engine/AgendaFixtures.h"
#include "agenda/engine/EventSearch.h"
#include "agenda/settings/frmParamAgenda.h"
#include "platform/Clock.h"
#include "platform/Program.h"
#include "support/TestEnv.h"
#include "support/SettingsControls.h"

#include <QComboBox>
#include <QDir>
#include <QSlider>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

using fixtures::ev;

namespace {

// Each test starts from a fixed clock of 1 May 2030, 08:15:42. The demo event's date and start
// time and the date written after a cleaning are read from that clock, which is why the tests can
// expect exact values.
class FrmAgendaTest : public CorvaneTest {
protected:
    void SetUp() override {
        CorvaneTest::SetUp();
        Clock::setFixed(QDateTime(QDate(2030, 5, 1), QTime(8, 15, 42)));
        // The count of end requests is kept as a starting point, so tests check the difference
        // (unchanged, or one more) and not an absolute number.
        endsBefore = Program::endRequests();
    }
    QStringList items(QComboBox *box) const {
        QStringList l;
        for (int i = 0; i < box->count(); ++i)
            l << box->itemText(i);
        return l;
    }
    int endsBefore = 0;
};

// 35 characters long. A record stores it padded with spaces to 40, and cmbNameEvent shows that
// padded form, while cmbDate shows it without the padding.
const QString kDemoTitle = QStringLiteral("Evénement 1 (automatique pour démo)");

}  // namespace

TEST_F(FrmAgendaTest, FirstLoadOnAFreshDataRootMakesTheDemoFileAndRuns) {
    frmAgenda &f = Forms::get<frmAgenda>();
    const QByteArray d = readFile("agenda/agenda.dat");
    // One record is 274 bytes, so this size means exactly one event. The check must stop the test
    // here, since the next lines decode these bytes.
    ASSERT_EQ(d.size(), 274);
    EXPECT_EQ(EvAgenda::fromBytes(d).titre, kDemoTitle.leftJustified(40));
    EXPECT_EQ(EvAgenda::fromBytes(d).heureDebut, QStringLiteral("08:15:42"));
    // The cleaning stops when there is no data file yet: it first runs at the next start.
    EXPECT_FALSE(QFile::exists(dataPath("tmp-agenda/lastClean.txt")));
    EXPECT_EQ(f.lRecord, 274);
    EXPECT_TRUE(f.clicEnab);
    EXPECT_TRUE(AgendaSession::shared().firstAlert());
    EXPECT_TRUE(editor::Timer1(f)->isActive());
    EXPECT_EQ(editor::Timer1(f)->interval(), 1000);
    EXPECT_EQ(items(editor::cmbNameEvent(f)), QStringList{kDemoTitle.leftJustified(40)});
    EXPECT_EQ(items(editor::cmbDate(f)), QStringList{"01/05/2030 " + kDemoTitle});
    // Record numbers start at 1. The other tests get 0 here when there is no event to alert.
    EXPECT_EQ(f.numAlerte, 1);
    EXPECT_EQ(f.evAlerte.titre, kDemoTitle.leftJustified(40));
    EXPECT_EQ(f.lastShownEvent(), 1);
    EXPECT_FALSE(f.isVisible());
    EXPECT_TRUE(dialogs->shown.empty());
}

TEST_F(FrmAgendaTest, TheNextStartCleansAndWritesTheCleaningDate) {
    Forms::get<frmAgenda>();
    const QByteArray d = readFile("agenda/agenda.dat");
    // Dropping the windows makes the next Forms::get run the load again over the same data folder,
    // which stands for a second start.
    Forms::unloadAll();
    Clock::setFixed(QDateTime(QDate(2030, 5, 2), QTime(9, 0, 0)));
    settingsWindow::SliderClean(Forms::get<frmParamAgenda>())->setValue(18);
    frmAgenda &again = Forms::get<frmAgenda>();
    // The first line is the fixed clock's day. The text is in a single-byte encoding, where é is
    // the byte E9, with CRLF line ends.
    EXPECT_EQ(readFile("tmp-agenda/lastClean.txt"),
              QByteArray("02/05/2030\r\nJJ/MM/AAAA\r\n(Date du dernier nettoyage des anciens \xE9v\xE9nements)\r\n"));
    EXPECT_EQ(readFile("agenda/agenda.dat"), d);
    // The demo event is now a day in the past, yet the cleaning keeps it and it is still the next
    // alert.
    EXPECT_EQ(again.numAlerte, 1);
}

TEST_F(FrmAgendaTest, LoadVerifiesThenIndexesAndShowsTheNextAlert) {
    // Each record tries one rule. The hour 25:00 is impossible, so that record is dropped; 9:00 is
    // rewritten as 09:00:00; the semicolon of the third title shows as a comma in the list.
    writeFile("agenda/agenda.dat",
              fixtures::file({ev(QDate(2030, 6, 1), "25:00", "mauvaise heure"), ev(QDate(2030, 6, 1), "9:00", "rdv", -9),
                              ev(QDate(2030, 6, 2), "10:00:00", "alerte;1", 4)}));
    // A cleaning dated the day before is recent enough for none to be due, so what changes in the
    // file comes from the verification alone.
    writeFile("tmp-agenda/lastClean.txt", "30/04/2030\r\n");
    frmAgenda &f = Forms::get<frmAgenda>();
    EXPECT_EQ(items(editor::cmbDate(f)), (QStringList{"01/06/2030 rdv", "02/06/2030 alerte,1"}));
    // The third record becomes number 2 once the first is dropped. The rdv at number 1 is earlier
    // but, made with -9, is not taken as an alert.
    EXPECT_EQ(f.numAlerte, 2);
    EXPECT_EQ(f.lastShownEvent(), 2);
    EXPECT_EQ(fixtures::recordOf(readFile("agenda/agenda.dat"), 1).heureDebut, QStringLiteral("09:00:00"));
}

TEST_F(FrmAgendaTest, ShortFileYesMakesTheDemoFile) {
    writeFile("agenda/agenda.dat", "12345");
    writeFile("tmp-agenda/lastClean.txt", "30/04/2030\r\n");
    // The answer has to be queued before the window is created, because the question is asked
    // during the load.
    dialogs->answer(Msg::Yes);
    frmAgenda &f = Forms::get<frmAgenda>();
    ASSERT_EQ(dialogs->shown.size(), 1u);
    const ShownDialog &q = dialogs->shown[0];
    EXPECT_EQ(q.caption, QStringLiteral("Corvane v%1.%2").arg(CORVANE_VERSION_MAJOR).arg(CORVANE_VERSION_MINOR));
    EXPECT_EQ(q.style, Msg::YesNo | Msg::Critical);
    EXPECT_EQ(q.text, "Votre fichier \n" + QDir::toNativeSeparators(dataPath("agenda/agenda.dat"))
                          + "\nn'est pas valide !\n\nVoulez-vous créer un nouveau fichier agenda automatiquement ?\n"
                            "(cliquez NON pour plus d'options)");
    EXPECT_EQ(readFile("agenda/agenda.dat").size(), 274);
    EXPECT_EQ(items(editor::cmbNameEvent(f)), QStringList{kDemoTitle.leftJustified(40)});
    EXPECT_EQ(f.numAlerte, 1);
    EXPECT_EQ(Program::endRequests(), endsBefore);
    EXPECT_TRUE(f.clicEnab);
}

TEST_F(FrmAgendaTest, ShortFileNoExplainsOpensTheFolderAndEnds) {
    // Nine bytes still bring the question, whereas the 137 bytes of a later test load as an empty
    // agenda.
    writeFile("agenda/agenda.dat", "123456789");
    writeFile("tmp-agenda/lastClean.txt", "30/04/2030\r\n");
    dialogs->answer(Msg::No);
    frmAgenda &f = Forms::get<frmAgenda>();
    // After No come two more boxes: the advice on restoring a file, then the notice that the
    // program closes.
    ASSERT_EQ(dialogs->shown.size(), 3u);
    EXPECT_EQ(dialogs->shown[1].caption, QStringLiteral("Pas de données valides"));
    EXPECT_EQ(dialogs->shown[1].style, Msg::OkOnly | Msg::Exclamation);
    EXPECT_EQ(dialogs->shown[1].text,
              "Essayez de restaurer un fichier valide \n(restaurer, importer, exporter ou ftp...)\n"
              "Vérifiez si vous pouvez restaurer le fichier précédent : (à renommer en .dat)\n"
                  + QDir::toNativeSeparators(dataPath("") + "/temp-agenda/agenda.cpy"));
    EXPECT_EQ(dialogs->shown[2].caption, dialogs->shown[0].caption);
    EXPECT_EQ(dialogs->shown[2].text,
              QStringLiteral("Corvane va fermer.\nLa fenêtre des fichiers va s'ouvrir\n\nModifiez agenda.dat et relancez Corvane"));
    EXPECT_EQ(launcher->opened, QStringList{dataPath("tmp-agenda")});
    // The end is only requested and counted here, so the load returns and the state it leaves can
    // still be checked.
    EXPECT_EQ(Program::endRequests(), endsBefore + 1);
    EXPECT_EQ(readFile("agenda/agenda.dat"), QByteArray("123456789"));
    EXPECT_EQ(editor::cmbNameEvent(f)->count(), 0);
    EXPECT_EQ(f.numAlerte, 0);
}

TEST_F(FrmAgendaTest, WriteFichRefillsTheListsAndReportsFailures) {
    frmAgenda &f = Forms::get<frmAgenda>();
    int mode = 1;
    // Mode 1 adds a record. The file holds one event, so the new one is passed as number 2, but
    // its date is a day before the demo event and it is sorted in as number 1. WriteFich reports
    // that final number and sets mode back to 0 through the reference.
    const auto r = f.WriteFich(2, ev(QDate(2030, 4, 30), "09:00:00", "veille", -9), mode);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.numero, 1);
    EXPECT_EQ(mode, 0);
    EXPECT_EQ(items(editor::cmbDate(f)), (QStringList{"30/04/2030 veille", "01/05/2030 " + kDemoTitle}));
    // The demo event moved from 1 to 2 when the new one went in before it, and the alert number
    // has to follow.
    EXPECT_EQ(f.numAlerte, 2);
    EXPECT_TRUE(f.clicEnab);

    const QByteArray before = readFile("agenda/agenda.dat");
    // A text returned by this hook stops the replacement of the file and becomes the reason shown
    // in the error box.
    f.engine().beforeReplace = [](const QString &) { return QStringLiteral("Disque plein"); };
    mode = 0;
    const auto bad = f.WriteFich(1, ev(QDate(2030, 4, 30), "10:00:00", "x"), mode);
    EXPECT_FALSE(bad.ok);
    ASSERT_EQ(dialogs->shown.size(), 1u);
    EXPECT_EQ(dialogs->shown[0].caption, QStringLiteral("Corvane"));
    EXPECT_EQ(dialogs->shown[0].text, QStringLiteral("Erreur dans WriteFich\nDisque plein"));
    EXPECT_EQ(readFile("agenda/agenda.dat"), before);
    EXPECT_EQ(editor::cmbNameEvent(f)->count(), 2);
    EXPECT_TRUE(f.clicEnab);
}

TEST_F(FrmAgendaTest, TheIndexListsFillWithoutRaisingTheirHandlers) {
    frmAgenda &f = Forms::get<frmAgenda>();
    int changes = 0;
    // Connected after the load, so only the refill by readFich is counted. Qt normally raises
    // these signals when a first item enters an empty box, which would run the handlers as if the
    // user had chosen an event.
    QObject::connect(editor::cmbDate(f), &QComboBox::currentTextChanged, [&] { ++changes; });
    QObject::connect(editor::cmbNameEvent(f), &QComboBox::currentIndexChanged, [&] { ++changes; });
    f.readFich();
    EXPECT_EQ(changes, 0);
}

TEST_F(FrmAgendaTest, AFileOfTenToOneHundredThirtySevenBytesLoadsAsAnEmptyAgenda) {
    // Exactly half of a 274-byte record, so there is no whole event to read. No question is asked,
    // and the bytes stay as they are.
    writeFile("agenda/agenda.dat", QByteArray(137, 'z'));
    writeFile("tmp-agenda/lastClean.txt", "30/04/2030\r\n");
    frmAgenda &f = Forms::get<frmAgenda>();
    EXPECT_TRUE(dialogs->shown.empty());
    EXPECT_EQ(editor::cmbNameEvent(f)->count(), 0);
    EXPECT_EQ(f.numAlerte, 0);
    EXPECT_EQ(f.lastShownEvent(), 0);
    EXPECT_TRUE(editor::Timer1(f)->isActive());
    EXPECT_EQ(readFile("agenda/agenda.dat"), QByteArray(137, 'z'));
}

TEST_F(FrmAgendaTest, AFailedCleaningIsReportedAndTheAgendaStillLoads) {
    writeFile("agenda/agenda.dat", fixtures::file({ev(QDate(2020, 1, 1), "09:00:00", "vieux"), ev(QDate(2030, 6, 1), "09:00:00", "A")}));
    // An obstacle where the archive must be written.
    QDir().mkpath(dataPath("tmp-agenda/full_archives.dat/bloque"));
    frmAgenda &f = Forms::get<frmAgenda>();
    ASSERT_EQ(dialogs->shown.size(), 1u);
    EXPECT_TRUE(dialogs->shown[0].text.startsWith("Erreur dans frmAgenda_load\n")) << dialogs->shown[0].text.toStdString();
    // The event of 2020 is still listed: one that could not be archived is not removed.
    EXPECT_EQ(editor::cmbNameEvent(f)->count(), 2);
    EXPECT_TRUE(editor::Timer1(f)->isActive());
    EXPECT_TRUE(f.clicEnab);
}

TEST_F(FrmAgendaTest, AnUnreadableDataFileIsReportedAtEachStepAndTheAgendaStaysUsable) {
    QDir().mkpath(dataPath("agenda/agenda.dat"));  // a folder where the file should be
    frmAgenda &f = Forms::get<frmAgenda>();
    QStringList firstLines;
    for (const ShownDialog &d : dialogs->shown) {
        EXPECT_EQ(d.caption, QStringLiteral("Corvane"));
        // Only the first line is compared, since the rest gives the reason for the failure.
        firstLines << d.text.section(u'\n', 0, 0);
    }
    // The cleaning waits for a file that could be verified.
    EXPECT_EQ(firstLines, (QStringList{"Erreur dans VerifAgenda", "Erreur dans readFich"}));
    EXPECT_EQ(editor::cmbNameEvent(f)->count(), 0);
    EXPECT_EQ(f.numAlerte, 0);
    EXPECT_TRUE(f.clicEnab);
    EXPECT_TRUE(editor::Timer1(f)->isActive());
    EXPECT_TRUE(QFileInfo(dataPath("agenda/agenda.dat")).isDir());
}

// A change takes the rows it moved into the two lists and the search, and they
// end as a reading from scratch leaves them: same items, same first item shown,
// same search results.
TEST_F(FrmAgendaTest, ListsAfterAChangeAreThoseOfAFullReading) {
    std::vector<EvAgenda> recs;
    // Three events a day over 100 days, already in order of date and time. For i = 4 the date is 2
    // June and the time 10:00:00, in record number 5.
    for (int i = 0; i < 300; ++i)
        recs.push_back(ev(QDate(2030, 6, 1).addDays(i / 3), QStringLiteral("%1:00:00").arg(9 + i % 3, 2, 10, QLatin1Char('0')),
                          QStringLiteral("Réunion %1").arg(i), -7));
    QByteArray b;
    for (const EvAgenda &e : recs)
        b += e.toBytes();
    writeFile("agenda/agenda.dat", b);
    frmAgenda &f = Forms::get<frmAgenda>();
    // Keeps the window's timer from ticking during the waits below.
    editor::Timer1(f)->stop();
    // Started before the changes, so that each one has a search to bring up to date.
    f.search()->start(QStringLiteral("réunion 1"));
    // a is the record number. Modes 0, 1 and 2 are those of WriteFich (change, add, delete); 3
    // exists only in this test, and like 2 it uses neither date nor heure.
    struct Step {
        const char *name;
        long a;
        int mode;
        QDate date;
        const char *heure;
    };
    // The order matters, as each step works on the file left by the one before. Adding at 301, one
    // past the 300 records, makes 301; deleting 42 brings them back to 300, so 300 is then the
    // last.
    const Step steps[] = {
        {"alert flag written in place, no reading after it", 150, 3, QDate(), ""},
        {"update in place", 150, 0, QDate(2030, 7, 20), "09:00:00"},
        {"alert flag again, then a move", 20, 3, QDate(), ""},
        {"move later by a day", 10, 0, QDate(2030, 6, 5), "11:00:00"},
        {"move to the start", 200, 0, QDate(2030, 1, 1), "08:00:00"},
        {"add in the middle", 301, 1, QDate(2030, 7, 1), "10:30:00"},
        {"delete", 42, 2, QDate(), ""},
        {"delete the last", 300, 2, QDate(), ""},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.name);
        // The record changes without the window being told. Nothing is compared yet: the next
        // step's WriteFich must bring this change into the lists along with its own.
        if (s.mode == 3) {  // as an alert's start: the engine alone, the lists read later
            EvAgenda ouvert;
            ASSERT_TRUE(AgendaEngine::shared().readRecord(s.a, &ouvert));
            ouvert.alerteEnCours = 1;
            ASSERT_TRUE(AgendaEngine::shared().writeInPlace(s.a, ouvert));
            continue;
        }
        EvAgenda e = s.mode == 2 ? EvAgenda() : ev(s.date, QString::fromLatin1(s.heure), QStringLiteral("Réunion changée %1").arg(s.a), -7);
        // A copy, because WriteFich writes to its mode argument and the steps are const.
        int mode = s.mode;
        ASSERT_TRUE(f.WriteFich(s.a, e, mode).ok);
        // The search goes on in slices after the change, so its results are read only once it has
        // finished.
        EXPECT_TRUE(waitFor([&] { return !f.search()->isRunning(); }, 5000));
        const QStringList titres = items(editor::cmbNameEvent(f)), dates = items(editor::cmbDate(f));
        const QList<SearchResult> resultats = f.search()->results();
        const QString texteTitre = editor::cmbNameEvent(f)->currentText(), texteDate = editor::cmbDate(f)->currentText();

        // The same file read again by an engine that never saw it.
        AgendaEngine neuf;
        ASSERT_TRUE(neuf.readFich().ok);
        EXPECT_EQ(titres, neuf.index().titres());
        EXPECT_EQ(dates, neuf.index().dates());
        // A second reference, built from the file's bytes by the fixtures, so the lists are not
        // judged by the engine's own index alone.
        const auto [titresUnParUn, datesUnParUn] = fixtures::indexLists(neuf.fileBytes());
        EXPECT_EQ(titres, titresUnParUn);
        EXPECT_EQ(dates, datesUnParUn);
        EXPECT_EQ(editor::cmbNameEvent(f)->currentIndex(), 0);
        EXPECT_EQ(texteTitre, titres.value(0));
        EXPECT_EQ(texteDate, dates.value(0));
        // A search begun from nothing over the freshly read records. It is ticked by hand to its
        // end and gives the results that the updated search must equal, in the same order.
        EventSearch seul;
        seul.setEvents(neuf.records());
        seul.start(QStringLiteral("réunion 1"));
        while (seul.isRunning())
            seul.tick();
        // Stops the test when the sizes differ, since the loop uses one index for both lists.
        ASSERT_EQ(resultats.size(), seul.results().size());
        for (qsizetype i = 0; i < resultats.size(); ++i) {
            EXPECT_EQ(resultats[i].texte, seul.results()[i].texte);
            EXPECT_EQ(resultats[i].numero, seul.results()[i].numero);
        }
    }
}
