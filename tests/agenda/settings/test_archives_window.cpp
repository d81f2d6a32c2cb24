// The archive browser and its filter window, driven through their controls:
// lines, selection and check marks, edit, exports, import into the agenda.
#include "agenda/core/frmAgenda.h"
#include "support/EditorControls.h"
#include "agenda/engine/AgendaEngine.h"
#include "agenda/engine/AgendaFixtures.h"
#include "agenda/engine/ArchiveRecords.h"
#include "agenda/settings/frmArchives.h"
#include "agenda/settings/TransferGuard.h"
#include "agenda/settings/frmFiltrage.h"
#include "platform/Clock.h"
#include "platform/Program.h"
#include "platform/SafeFile.h"
#include "support/TestEnv.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>

using fixtures::ev;

namespace {

// Padding between title and comment in a list line. The expected lines below all give the title a
// column of 38 characters: "Vieille réunion" has 15, so 23 dots follow; "Ancien rappel" has 13, so
// 25 follow.
const QString kDot(QChar(0x00B7));

// Works on its own copy of the record. normaliseWidths comes after the assignment because the new
// text replaces one whose width was already settled; records take 274 bytes each in the files, and
// the tests read padded fields back through trimmed().
EvAgenda withComment(EvAgenda e, const QString &c) {
    e.commentaire = c;
    e.normaliseWidths();
    return e;
}

// Shared ground for the browser tests. Besides the files on disk, the browser depends on state
// that outlives a window: the global path fichierArchives, the hook for ending the program and the
// transfer probe. Each test starts and ends with the two hooks empty.
class ArchivesWindow : public CorvaneTest {
protected:
    // The base runs first, then the leftovers of an earlier test go. A path still in
    // fichierArchives would name an archive this test has not written.
    void SetUp() override {
        CorvaneTest::SetUp();
        fichierArchives.clear();
        frmArchives::setProgramEnd(nullptr);
        TransferGuard::setProbe(nullptr);
    }
    // Hooks set by the tests capture their local counters by reference, and those locals are gone
    // once the test body returns, so the hooks are dropped here even when an ASSERT left the body
    // early. The value -1 turns the simulated write failure off.
    void TearDown() override {
        SafeFile::failAfterBytesForTests(-1);
        frmArchives::setProgramEnd(nullptr);
        TransferGuard::setProbe(nullptr);
        CorvaneTest::TearDown();
    }

    // Four archived records, as the cleaning leaves them.
    QByteArray archive() const {
        // The four codes cover the cases the edit panel tells apart: 4 and 1 as positive
        // reminders, -9 as an appointment, -4 as a negative reminder. The third comment holds a
        // semicolon and quotes, the characters that matter to the text exports. Dates ascend, so
        // row order and date order agree.
        return fixtures::file({
            withComment(ev(QDate(2022, 1, 10), "09:00:00", "Réunion de service", 4), "salle B"),
            withComment(ev(QDate(2022, 1, 12), "14:30:00", "Dentiste", -9), "Dr Martin"),
            withComment(ev(QDate(2022, 2, 1), "08:00:00", "Courses", 1), "pain; \"lait\""),
            withComment(ev(QDate(2022, 3, 3), "18:00:00", "Sport", -4), "piscine"),
        });
    }

    // Writes the archive, opens the browser on it and hands back the live window. EXPECT is used
    // because the ASSERT macros need a function returning void. The reference holds until the
    // browser is closed and the pending events have run.
    frmArchives &open(const QByteArray &bytes) {
        writeFile("tmp-agenda/full_archives.dat", bytes);
        frmArchives::ouvrir(dataPath("tmp-agenda/full_archives.dat"));
        frmArchives *w = Forms::find<frmArchives>();
        EXPECT_NE(w, nullptr);
        EXPECT_TRUE(w->isVisible());
        return *w;
    }

    static QString line(frmArchives &w, int row) {
        return w.model().data(w.model().index(row), Qt::DisplayRole).toString();
    }
    // The value the model keeps beside the text of a row: 1 for a checked row, 0 for an unchecked
    // one.
    static int hidden(frmArchives &w, int row) { return w.model().data(w.model().index(row), Qt::UserRole).toInt(); }

    // Scrolls first because visualRect gives viewport coordinates, and a row out of view would put
    // the click outside the visible area. The event goes to the viewport, which is the widget that
    // receives mouse input in a Qt item view. The modifiers decide whether the selection is
    // replaced, extended or added to.
    static void click(QListView *list, int row, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        const QModelIndex i = list->model()->index(row, 0);
        list->scrollTo(i);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, mods, list->visualRect(i).center());
    }
    // Sends the letter to the list itself. The tests mix cases on purpose ('a' and 'I', 'c' and
    // 'D', 'E' and 'e'), so the shortcuts have to work with both.
    static void key(frmArchives &w, char c) { QTest::keyClick(w.ListArchives, c); }
};

}  // namespace

// Joins the two halves of the feature: the engine's cleaning writes the file, and the browser
// lists that same file without any fixture archive in between.
TEST_F(ArchivesWindow, ListsTheArchivedRecordsOfACleaning) {
    // The agenda's own cleaning moves the old events to full_archives.dat.
    Clock::setFixed(QDateTime(QDate(2024, 6, 1), QTime(10, 0)));
    // Two events of 2022 and one from two days before the fixed date: the cleaning has to move the
    // first two and keep the last.
    writeFile("agenda/agenda.dat", fixtures::file({ev(QDate(2022, 1, 10), "09:00:00", "Vieille réunion", -9),
                                                   ev(QDate(2022, 5, 2), "10:00:00", "Ancien rappel", 4),
                                                   ev(QDate(2024, 5, 30), "11:00:00", "Récent", 7)}));
    AgendaEngine engine;
    ASSERT_TRUE(engine.NettoyageAgenda(18).ok);
    // Two records of 274 bytes make 548. An ASSERT, since the row checks below mean nothing if the
    // cleaning moved another number.
    ASSERT_EQ(QFileInfo(dataPath("tmp-agenda/full_archives.dat")).size(), 2 * 274);

    frmArchives::ouvrir(dataPath("tmp-agenda/full_archives.dat"));
    frmArchives *w = Forms::find<frmArchives>();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), "Corvane - Archives");
    EXPECT_EQ(w->model().rowCount(), 2);
    // Two characters for the check mark, the date, then R for code -9 or a blank for a reminder,
    // the padded title and the comment.
    EXPECT_EQ(line(*w, 0), "  10/01/2022 R Vieille réunion" + kDot.repeated(23) + " commentaire de Vieille réunion");
    EXPECT_EQ(line(*w, 1), "  02/05/2022   Ancien rappel" + kDot.repeated(25) + " commentaire de Ancien rappel");
    EXPECT_EQ(w->Label1->text(), "2 enregistrements trouvés - * pour item coché ; R pour RDV\n"
                                 "Les événements du fichier tmp-agenda/full_archives.dat sont listés ci-dessous :");
    EXPECT_EQ(w->txtPath->text(), dataPath("tmp-agenda/full_archives.dat"));
    EXPECT_EQ(w->txtPath->toolTip(), dataPath("tmp-agenda/full_archives.dat"));
    // Two independent counts in one label. Zero takes the singular here, while the record count of
    // Label1 keeps the plural at zero.
    EXPECT_EQ(w->labInfos->text(), "0 ligne sélectionnée / 0 ligne cochée");
    // Opening a file makes a byte for byte working copy, tmpArchive.dat; edits go to that copy and
    // not to the archive.
    EXPECT_EQ(readFile("tmp-agenda/tmpArchive.dat"), readFile("tmp-agenda/full_archives.dat"));
    EXPECT_EQ(w->ListArchives->font().family(), "Lucida Console");
    EXPECT_GE(w->width(), Form::tw(frmArchives::kMinWidth - frmArchives::kFrameWidth));
}

// Selection and check marks are two separate sets, and each step checks both counts so that a
// command changing the wrong set shows up. The buttons and the letter keys are tried for the same
// actions.
TEST_F(ArchivesWindow, SelectionAndCheckMarksByButtonsAndKeys) {
    frmArchives &w = open(archive());
    // A plain click replaces the selection and Ctrl adds to it, which gives rows 0, 2 and 3. Row 1
    // is left out as the control: it must stay unchecked when the others are marked.
    click(w.ListArchives, 0);
    click(w.ListArchives, 2, Qt::ControlModifier);
    click(w.ListArchives, 3, Qt::ControlModifier);
    EXPECT_EQ(w.labInfos->text(), "3 lignes sélectionnées / 0 ligne cochée");

    // Marks the selected rows and leaves them selected, so both counts read 3.
    QTest::mouseClick(w.cmdCocher, Qt::LeftButton);
    EXPECT_EQ(w.labInfos->text(), "3 lignes sélectionnées / 3 lignes cochées");
    EXPECT_TRUE(line(w, 0).startsWith("* 10/01/2022"));
    EXPECT_TRUE(line(w, 1).startsWith("  12/01/2022"));
    EXPECT_EQ(hidden(w, 0), 1);
    EXPECT_EQ(hidden(w, 1), 0);
    // When the marking is over, the list has to be on show again and the waiting label gone.
    EXPECT_TRUE(w.ListArchives->isVisible());
    EXPECT_FALSE(w.labWait->isVisible());

    // "a" selects every line and leaves the check marks; "i" swaps both kinds.
    key(w, 'a');
    EXPECT_EQ(w.labInfos->text(), "4 lignes sélectionnées / 3 lignes cochées");
    // Rows 0, 2 and 3 were checked, so the swap leaves row 1 alone with a mark: 4 - 3 = 1. The
    // selection does not move.
    key(w, 'I');
    EXPECT_EQ(w.labInfos->text(), "4 lignes sélectionnées / 1 ligne cochée");
    EXPECT_EQ(hidden(w, 1), 1);
    EXPECT_EQ(hidden(w, 0), 0);
    key(w, 'c');
    EXPECT_EQ(w.labInfos->text(), "4 lignes sélectionnées / 4 lignes cochées");
    // The plain click narrows the selection to row 1, so the key removes one mark out of four and
    // the other three stay.
    click(w.ListArchives, 1);
    key(w, 'D');
    EXPECT_EQ(w.labInfos->text(), "1 ligne sélectionnée / 3 lignes cochées");
    EXPECT_EQ(line(w, 1).left(2), "  ");

    // The buttons repeat the sequence: select all, clear every mark, then invert from none to all
    // four.
    QTest::mouseClick(w.cmdAll, Qt::LeftButton);
    QTest::mouseClick(w.cmdDecocher, Qt::LeftButton);
    EXPECT_EQ(w.labInfos->text(), "4 lignes sélectionnées / 0 ligne cochée");
    QTest::mouseClick(w.cmdInverser, Qt::LeftButton);
    EXPECT_EQ(w.labInfos->text(), "4 lignes sélectionnées / 4 lignes cochées");
}

// Follows one working copy through several edits: refusals first, then a reminder, a negative
// code, an appointment, a wrong time and a cancel. The steps build on each other, since later ones
// read the records the earlier ones wrote.
TEST_F(ArchivesWindow, EditingOneRecordWritesTheWorkingCopyOnly) {
    const QByteArray bytes = archive();
    frmArchives &w = open(bytes);

    // Nothing is selected yet, so the button answers with a box. Shift then extends the selection
    // from row 0 to row 1, and two rows get a different box; the panel stays closed in both cases.
    QTest::mouseClick(w.cmdEdit, Qt::LeftButton);
    ASSERT_EQ(dialogs->shown.size(), 1u);
    EXPECT_EQ(dialogs->shown[0].text, "Selectionner une ligne pour pouvoir l'éditer.");
    EXPECT_EQ(dialogs->shown[0].caption, "Corvane");
    click(w.ListArchives, 0);
    click(w.ListArchives, 1, Qt::ShiftModifier);
    key(w, 'E');
    ASSERT_EQ(dialogs->shown.size(), 2u);
    EXPECT_EQ(dialogs->shown[1].text, "Ne sélectionner qu'une seule ligne\n\npour éditer la ligne");
    EXPECT_FALSE(w.frameEdit->isVisible());

    // A record with code 1 preselects "15 minutes" and OK stores 2 in both codes.
    click(w.ListArchives, 2);
    key(w, 'e');
    ASSERT_TRUE(w.frameEdit->isVisible());
    EXPECT_EQ(w.txtDate->text(), "01/02/2022");
    EXPECT_EQ(w.txtEditTitre->text(), "Courses");
    EXPECT_EQ(w.txtHeure->text(), "08:00:00");
    EXPECT_EQ(w.rtbComment->toPlainText(), "pain; \"lait\"");
    EXPECT_EQ(w.Label6->text(), "Rappel tous les :");
    EXPECT_TRUE(w.optRappel[0]->isChecked());

    // The time is typed in a short form on purpose: "9:30" has to be stored as "09:30:00". The new
    // date still lies between the neighbouring records, so the edited one belongs in row 2 with or
    // without a sort.
    w.txtEditTitre->setText("Courses du samedi");
    w.txtHeure->setText("9:30");
    w.txtDate->setText("05/02/2022");
    QTest::mouseClick(w.cmdEditOk, Qt::LeftButton);
    EXPECT_FALSE(w.frameEdit->isVisible());
    // recordOf counts from 1 while rows count from 0: row 2 of the list is record 3 of the file.
    const EvAgenda edited = fixtures::recordOf(readFile("tmp-agenda/tmpArchive.dat"), 3);
    EXPECT_EQ(edited.titre.trimmed(), "Courses du samedi");
    EXPECT_EQ(edited.heureDebut, "09:30:00");
    // The panel has one time field, and its value goes into the end time as well as the start.
    EXPECT_EQ(edited.heureFin, "09:30:00");
    EXPECT_EQ(edited.date(), QDate(2022, 2, 5));
    EXPECT_EQ(edited.codeRappel, 2);
    EXPECT_EQ(edited.RappelSave, 2);
    EXPECT_EQ(edited.commentaire.trimmed(), "pain; \"lait\"");
    EXPECT_TRUE(line(w, 2).startsWith("  05/02/2022   Courses du samedi" + kDot));
    // The archive itself still holds the bytes it was opened with.
    EXPECT_EQ(readFile("tmp-agenda/full_archives.dat"), bytes);

    // Code -4 preselects "jours"; an appointment keeps its codes and shows no option.
    click(w.ListArchives, 3);
    QTest::mouseClick(w.cmdEdit, Qt::LeftButton);
    // OK is pressed with nothing changed, yet the record is rewritten: -4 becomes 4 in both codes,
    // because they are taken from the selected option and the sign is not kept.
    EXPECT_TRUE(w.optRappel[2]->isChecked());
    QTest::mouseClick(w.cmdEditOk, Qt::LeftButton);
    EXPECT_EQ(fixtures::recordOf(readFile("tmp-agenda/tmpArchive.dat"), 4).codeRappel, 4);
    EXPECT_EQ(fixtures::recordOf(readFile("tmp-agenda/tmpArchive.dat"), 4).RappelSave, 4);

    click(w.ListArchives, 1);
    QTest::mouseClick(w.cmdEdit, Qt::LeftButton);
    EXPECT_EQ(w.Label6->text(), "Rendez-vous");
    EXPECT_FALSE(w.optRappel[0]->isVisible());
    // A wrong time keeps the panel open and writes nothing.
    const QByteArray before = readFile("tmp-agenda/tmpArchive.dat");
    // An hour past 23. The list of boxes is emptied before OK so that the count of 1 is for this
    // refusal alone.
    w.txtHeure->setText("25:00");
    dialogs->shown.clear();
    QTest::mouseClick(w.cmdEditOk, Qt::LeftButton);
    ASSERT_EQ(dialogs->shown.size(), 1u);
    EXPECT_EQ(dialogs->shown[0].caption, "Format de l'Heure");
    EXPECT_TRUE(w.frameEdit->isVisible());
    EXPECT_EQ(readFile("tmp-agenda/tmpArchive.dat"), before);
    // The panel is still open on the same record, so the correction goes through without starting
    // over. Code -9 survives, and the end time follows the start again.
    w.txtHeure->setText("15:00");
    QTest::mouseClick(w.cmdEditOk, Qt::LeftButton);
    const EvAgenda rdv = fixtures::recordOf(readFile("tmp-agenda/tmpArchive.dat"), 2);
    EXPECT_EQ(rdv.codeRappel, -9);
    EXPECT_EQ(rdv.heureFin, "15:00:00");

    // ANNULER writes nothing.
    QTest::mouseClick(w.cmdEdit, Qt::LeftButton);
    // Row 1 is still selected, so the panel opened on "Dentiste" once more. The typed title must
    // not reach record 2.
    w.txtEditTitre->setText("jamais");
    QTest::mouseClick(w.cmdEditAnnul, Qt::LeftButton);
    EXPECT_FALSE(w.frameEdit->isVisible());
    EXPECT_EQ(fixtures::recordOf(readFile("tmp-agenda/tmpArchive.dat"), 2).titre.trimmed(), "Dentiste");
}

// Edits, checks, exports and reloads in one chain. The fixed clock gives the export its name: 5
// March 2024 at 14:07:09 becomes 2024-03-05_14-07-09_export.
TEST_F(ArchivesWindow, DatExportOfEditedRecordsThenReloadOfTheExport) {
    Clock::setFixed(QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9)));
    frmArchives &w = open(archive());
    // Nothing checked: the box, and no panel.
    QTest::mouseClick(w.cmdExport, Qt::LeftButton);
    ASSERT_EQ(dialogs->shown.size(), 1u);
    EXPECT_EQ(dialogs->shown[0].text, "Vous devez cocher au moins une ligne");
    EXPECT_EQ(dialogs->shown[0].caption, "Corvane - Archives");
    EXPECT_FALSE(w.frmChoixExport->isVisible());

    // The edit comes before the export so that the exported title tells where the data came from:
    // "Sport modifié" exists in the working copy and not in the archive.
    click(w.ListArchives, 3);
    QTest::mouseClick(w.cmdEdit, Qt::LeftButton);
    w.txtEditTitre->setText("Sport modifié");
    QTest::mouseClick(w.cmdEditOk, Qt::LeftButton);
    // Ctrl adds row 1 to row 3, which is still selected. The rows are picked in the order 3, 1,
    // but the export is expected in file order, "Dentiste" first.
    click(w.ListArchives, 1, Qt::ControlModifier);
    key(w, 'c');

    QTest::mouseClick(w.cmdExport, Qt::LeftButton);
    ASSERT_TRUE(w.frmChoixExport->isVisible());
    // While the format panel is up, the list and the import are locked, so the checked rows cannot
    // change before the choice is made.
    EXPECT_FALSE(w.ListArchives->isEnabled());
    EXPECT_FALSE(w.cmdImport->isEnabled());
    EXPECT_EQ(w.optFormatExport[0]->text(), ".dat\n     données au format agenda.dat");
    EXPECT_EQ(w.optFormatExport[1]->toolTip(),
              "données encadrées par des guillemets et sépararées par des points virgules");
    EXPECT_TRUE(w.optFormatExport[0]->isChecked());
    // The answer is queued before the click because the question appears while the click is being
    // handled.
    dialogs->answer(Msg::Yes);
    QTest::mouseClick(w.cmdExportOk, Qt::LeftButton);

    const QString path = dataPath("tmp-agenda/2024-03-05_14-07-09_export.dat");
    const QByteArray exported = readFile("tmp-agenda/2024-03-05_14-07-09_export.dat");
    ASSERT_EQ(exported.size(), 2 * 274);
    EXPECT_EQ(fixtures::titles(exported), (QStringList{"Dentiste", "Sport modifié"}));
    ASSERT_EQ(dialogs->shown.size(), 2u);
    EXPECT_EQ(dialogs->shown[1].caption, "Corvane - Archives (export)");
    EXPECT_EQ(dialogs->shown[1].text, "Votre fichier a été exporté avec succès !\n\nVoulez-vous voir ce fichier archive ?\n" +
                                          QDir::toNativeSeparators(path) +
                                          "\n\n(Si vous cliquez sur oui,\nla liste va être rechargée avec les nouvelles valeurs)");
    // One launch, for the folder. With a .dat file, Yes reloads the browser instead of opening the
    // file in another program.
    ASSERT_EQ(launcher->opened.size(), 1);
    EXPECT_EQ(launcher->opened[0], dataPath("tmp-agenda"));

    // Yes: the export is now the archive on show, with no check mark.
    EXPECT_EQ(fichierArchives, path);
    EXPECT_EQ(w.model().rowCount(), 2);
    EXPECT_TRUE(w.Label1->text().startsWith("2 enregistrements trouvés"));
    EXPECT_EQ(w.model().checkedCount(), 0);
    // The reload went the same way as a first opening: the working copy was made again from the
    // export.
    EXPECT_EQ(readFile("tmp-agenda/tmpArchive.dat"), exported);
    EXPECT_TRUE(w.ListArchives->isEnabled());
    EXPECT_TRUE(w.cmdImport->isEnabled());
}

TEST_F(ArchivesWindow, TextExportsWriteTheirHeaderInWindows1252) {
    Clock::setFixed(QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9)));
    frmArchives &w = open(archive());
    // Row 2 is the one whose comment contains a semicolon and quotes; both exports are expected to
    // write it as "pain lait".
    click(w.ListArchives, 2);
    key(w, 'c');

    QTest::mouseClick(w.cmdExport, Qt::LeftButton);
    w.optFormatExport[3]->setChecked(true);
    dialogs->answer(Msg::No);
    QTest::mouseClick(w.cmdExportOk, Qt::LeftButton);
    // The accents are single bytes, \xe9 and \xb0. The literal is cut after "D\xe9" because the b
    // of "but" is a hexadecimal digit and would be read as part of the escape. In the data line
    // the end time is empty, and code 1 reads "Rappel 5'" in the last column.
    EXPECT_EQ(readFile("tmp-agenda/2024-03-05_14-07-09_export.txt"),
              "Titre Ev\xe9nement\tDate\tHeure D\xe9"
              "but\tHeure fin/save\tCommentaire\tn\xb0 image\tCode Rappel\tBeep\tRappelSave\tType de Rappel\r\n"
              "Courses\t01/02/2022\t08:00:00\t\tpain lait\t1\t1\t1\t0\tRappel 5'\r\n");
    // For a text file the question stops after the path: the paragraph on reloading the list
    // belongs to the .dat format.
    EXPECT_EQ(dialogs->last()->text, "Votre fichier a été exporté avec succès !\n\nVoulez-vous voir ce fichier archive ?\n" +
                                          QDir::toNativeSeparators(dataPath("tmp-agenda/2024-03-05_14-07-09_export.txt")));
    EXPECT_EQ(launcher->opened, QStringList{dataPath("tmp-agenda")});

    // The quoted form, opened with its program on Yes.
    Clock::advance(1);
    // One second later, so the name ends in 14-07-10 and the first export is not involved. No list
    // reload followed the first one, so row 2 is still checked.
    QTest::mouseClick(w.cmdExport, Qt::LeftButton);
    w.optFormatExport[1]->setChecked(true);
    dialogs->answer(Msg::Yes);
    QTest::mouseClick(w.cmdExportOk, Qt::LeftButton);
    const QByteArray csv = readFile("tmp-agenda/2024-03-05_14-07-10_export.csv");
    EXPECT_TRUE(csv.startsWith("\"Titre Ev\xe9nement\";\"Date\";"));
    EXPECT_TRUE(csv.endsWith("\"Courses\";\"01/02/2022\";\"08:00:00\";\"\";\"pain lait\";\"1\";\"1\";\"1\";\"0\";\"Rappel 5'\"\r\n"));
    // In order: the folder from the first export, then on Yes the file itself followed by its
    // folder.
    EXPECT_EQ(launcher->opened, (QStringList{dataPath("tmp-agenda"), dataPath("tmp-agenda/2024-03-05_14-07-10_export.csv"),
                                             dataPath("tmp-agenda")}));

    // ANNULER writes nothing and gives the browser back.
    Clock::advance(1);
    QTest::mouseClick(w.cmdExport, Qt::LeftButton);
    QTest::mouseClick(w.cmdExportAnnul, Qt::LeftButton);
    EXPECT_FALSE(w.frmChoixExport->isVisible());
    EXPECT_TRUE(w.cmdExport->isEnabled());
    EXPECT_FALSE(QFileInfo::exists(dataPath("tmp-agenda/2024-03-05_14-07-11_export.dat")));
}

TEST_F(ArchivesWindow, FilesThatAreMissingShortOrNotChosen) {
    // A name that does not exist: a message, an empty list, nothing to export or import.
    writeFile("tmp-agenda/tmpArchive.dat", "garde");
    // The working copy was given the content "garde" beforehand. A missing archive must leave it
    // alone, and with no rows both the import and the export are disabled.
    frmArchives::ouvrir(dataPath("tmp-agenda/absent.dat"));
    frmArchives *w = Forms::find<frmArchives>();
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(dialogs->shown.size(), 1u);
    EXPECT_EQ(dialogs->shown[0].text, "Le fichier archive n'existe pas :\n" +
                                          QDir::toNativeSeparators(dataPath("tmp-agenda/absent.dat")));
    EXPECT_EQ(w->model().rowCount(), 0);
    EXPECT_TRUE(w->Label1->text().startsWith("0 enregistrements trouvés"));
    EXPECT_FALSE(w->cmdImport->isEnabled());
    EXPECT_FALSE(w->cmdExport->isEnabled());
    EXPECT_EQ(readFile("tmp-agenda/tmpArchive.dat"), "garde");

    // Another file chosen with the folder button: whole records, and the bytes left over.
    writeFile("tmp-agenda/court.dat", archive() + QByteArray(100, 'x'));
    // The file has 4 * 274 + 100 = 1196 bytes: four whole records are listed and the 100 bytes
    // that do not fill a fifth are reported.
    dialogs->answerText(dataPath("tmp-agenda/court.dat"));
    QTest::mouseClick(w->CmdSource, Qt::LeftButton);
    EXPECT_EQ(w->model().rowCount(), 4);
    EXPECT_TRUE(w->cmdImport->isEnabled());
    EXPECT_TRUE(dialogs->last()->text.contains("4 enregistrements lus, 100 octets en fin de fichier ignorés."));

    // No file chosen, then No: the browser closes without listing anything.
    dialogs->answerCancel().answer(Msg::No);
    QTest::mouseClick(w->CmdSource, Qt::LeftButton);
    EXPECT_EQ(dialogs->last()->text, "Aucun fichier choisi\n\nVoulez-vous choisir un fichier ?");
    EXPECT_EQ(dialogs->last()->caption, "Corvane - Archives");
    // The window goes away through the event loop, so it can be looked for only after the pending
    // events have run. The archive path is then back at its default.
    pumpEvents();
    EXPECT_FALSE(Forms::exists<frmArchives>());
    EXPECT_EQ(fichierArchives, Archive::defaultArchivePath());

    // Opened with no archive path: the chooser first, Yes asks again.
    dialogs->clear();
    // Three answers used in turn: the chooser is cancelled, the question gets Yes, the second
    // chooser gets a file. Hence two file dialogs in the count below.
    dialogs->answerCancel().answer(Msg::Yes).answerText(dataPath("tmp-agenda/court.dat"));
    frmArchives::ouvrir(QString());
    ASSERT_TRUE(Forms::exists<frmArchives>());
    EXPECT_EQ(Forms::find<frmArchives>()->model().rowCount(), 4);
    EXPECT_EQ(dialogs->count(ShownDialog::OpenFile), 2);
}

TEST_F(ArchivesWindow, FilterFindsFoldedTextAndAddsItsLineToTheSelection) {
    frmArchives &w = open(archive());
    // Row 3 is selected in advance so that a later click in the filter can be seen to add to the
    // selection and not replace it.
    click(w.ListArchives, 3);
    QTest::mouseClick(w.cmdFiltrer, Qt::LeftButton);
    frmFiltrage *f = Forms::find<frmFiltrage>();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->windowTitle(), "Corvane - Filtrage Archives");
    EXPECT_TRUE(f->chkAccents->isChecked());
    EXPECT_EQ(f->labNbEv->text(), "Aucun élément trouvé (Filtre vide)");
    EXPECT_EQ(f->cmdFiltrerList->text(), "Filltrer");

    // Typed without capital or accent, it has to find "Réunion de service" while chkAccents is
    // ticked.
    QTest::keyClicks(f->txtFiltre, "reunion");
    QTest::mouseClick(f->cmdFiltrerList, Qt::LeftButton);
    EXPECT_EQ(f->labNbEv->text(), "1 élément trouvé");
    ASSERT_EQ(f->model().rowCount(), 1);
    // The filter's line has no check mark and no R, but pads the title to the same 38 characters:
    // 18 + 20. The hidden value is the row in the browser, which a click uses to find its way
    // back.
    EXPECT_EQ(f->model().data(f->model().index(0), Qt::DisplayRole).toString(),
              "10/01/2022   Réunion de service" + kDot.repeated(20) + " salle B");
    EXPECT_EQ(f->model().data(f->model().index(0), Qt::UserRole).toLongLong(), 0);

    // With accents counted, "reunion" no longer matches. The label says 0 found, which is distinct
    // from the text for an empty filter.
    f->chkAccents->setChecked(false);
    QTest::mouseClick(f->cmdFiltrerList, Qt::LeftButton);
    EXPECT_EQ(f->labNbEv->text(), "0 élément trouvé");
    EXPECT_EQ(f->model().rowCount(), 0);

    // "Courses" and "Sport" have no i in their titles; they are found through "pain" and
    // "piscine", so comments are searched too.
    f->txtFiltre->setText("i");
    QTest::mouseClick(f->cmdFiltrerList, Qt::LeftButton);
    EXPECT_EQ(f->labNbEv->text(), "4 éléments trouvés");
    // The second find is row 1 of the browser. It joins row 3, giving two selected lines, and
    // becomes the current row.
    click(f->listFiltre, 1);
    EXPECT_EQ(w.labInfos->text(), "2 lignes sélectionnées / 0 ligne cochée");
    EXPECT_EQ(w.ListArchives->currentIndex().row(), 1);

    // An empty filter lists nothing, not everything.
    f->txtFiltre->clear();
    QTest::mouseClick(f->cmdFiltrerList, Qt::LeftButton);
    EXPECT_EQ(f->labNbEv->text(), "Aucun élément trouvé (Filtre vide)");
    EXPECT_EQ(f->model().rowCount(), 0);

    // A reload of the browser clears the finds.
    f->txtFiltre->setText("i");
    QTest::mouseClick(f->cmdFiltrerList, Qt::LeftButton);
    w.chargeArchives();
    EXPECT_EQ(f->model().rowCount(), 0);
    EXPECT_EQ(f->labNbEv->text(), "Aucun élément trouvé (Filtre vide)");

    // After the browser closed, the filter's finds stay and a click brings nothing back.
    QTest::mouseClick(f->cmdFiltrerList, Qt::LeftButton);
    // Closing the browser leaves the filter open. After the events have run, Forms no longer knows
    // the window behind w, so the rest goes through f.
    QTest::mouseClick(w.cmdAnnuler, Qt::LeftButton);
    pumpEvents();
    ASSERT_FALSE(Forms::exists<frmArchives>());
    ASSERT_TRUE(Forms::exists<frmFiltrage>());
    click(f->listFiltre, 0);
    EXPECT_FALSE(Forms::exists<frmArchives>());
    // A search with no browser to read finds nothing and must not open one as a side effect.
    QTest::mouseClick(f->cmdFiltrerList, Qt::LeftButton);
    EXPECT_FALSE(Forms::exists<frmArchives>());
    EXPECT_EQ(f->labNbEv->text(), "0 élément trouvé");
}

TEST_F(ArchivesWindow, AFilterLeftOpenFiltersTheNextBrowserAndFollowsItsReloads) {
    // Serves to open the filter and is closed again; the filter window stays behind with no
    // browser of its own.
    frmArchives &first = open(archive());
    QTest::mouseClick(first.cmdFiltrer, Qt::LeftButton);
    frmFiltrage *f = Forms::find<frmFiltrage>();
    ASSERT_NE(f, nullptr);
    QTest::mouseClick(first.cmdAnnuler, Qt::LeftButton);
    pumpEvents();
    ASSERT_FALSE(Forms::exists<frmArchives>());

    // Opened again from the settings, the browser is the one the filter reads.
    frmArchives &second = open(archive());
    f->txtFiltre->setText("dentiste");
    QTest::mouseClick(f->cmdFiltrerList, Qt::LeftButton);
    EXPECT_EQ(f->labNbEv->text(), "1 élément trouvé");
    // The click has to reach the second window: its current row becomes 1, where "Dentiste"
    // stands. The reload that follows empties the finds, as it would have for the first.
    click(f->listFiltre, 0);
    EXPECT_EQ(second.ListArchives->currentIndex().row(), 1);
    second.chargeArchives();
    EXPECT_EQ(f->model().rowCount(), 0);
    EXPECT_EQ(f->labNbEv->text(), "Aucun élément trouvé (Filtre vide)");
}

// Runs the import three times on the same checked rows: cancelled, refused by the probe, then
// carried out. The first two must leave agenda.dat byte for byte as it was, which also makes it
// the reference for the copy.
TEST_F(ArchivesWindow, ImportPutsTheCheckedEventsBackInDateOrderAfterASafetyCopy) {
    Clock::setFixed(QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9)));
    // Chosen to interleave with the archive: 11 January falls between two archived dates, and 1
    // February at 08:00 is the very moment of "Courses".
    const QByteArray agenda = fixtures::file({ev(QDate(2022, 1, 11), "10:00:00", "Agenda 1"),
                                              ev(QDate(2022, 2, 1), "08:00:00", "Agenda 2")});
    writeFile("agenda/agenda.dat", agenda);
    QByteArray bytes = archive();
    // A fifth checked record whose year is below 1000. It is counted as invalid and left out, so
    // the agenda ends with 2 + 4 = 6 events.
    bytes += ev(QDate(999, 1, 1), "09:00:00", "An 999").toBytes();
    frmArchives &w = open(bytes);
    QTest::mouseClick(w.cmdAll, Qt::LeftButton);
    QTest::mouseClick(w.cmdCocher, Qt::LeftButton);

    // Cancel: nothing written.
    dialogs->answer(Msg::Cancel);
    QTest::mouseClick(w.cmdImport, Qt::LeftButton);
    EXPECT_EQ(dialogs->last()->text, "Les données cochées vont être importées dans l'agenda courant.\n\nContinuer ?");
    EXPECT_EQ(dialogs->last()->caption, "Corvane - Importer les données dans agenda.dat");
    EXPECT_EQ(readFile("agenda/agenda.dat"), agenda);
    EXPECT_TRUE(w.cmdImport->isEnabled());

    // Refused while an upload of the agenda waits.
    TransferGuard::setProbe([] { return QStringLiteral("Envoi ftp en cours"); });
    // The count is taken before the click: exactly one more box means that the probe's text was
    // shown and the question about importing was not asked.
    const size_t shown = dialogs->shown.size();
    QTest::mouseClick(w.cmdImport, Qt::LeftButton);
    ASSERT_EQ(dialogs->shown.size(), shown + 1);
    EXPECT_EQ(dialogs->last()->text, "Envoi ftp en cours");
    EXPECT_EQ(readFile("agenda/agenda.dat"), agenda);
    TransferGuard::setProbe(nullptr);

    // The hook replaces the end of the program by a count, so the test can go on after the step
    // that asks for a restart.
    int ends = 0;
    frmArchives::setProgramEnd([&ends] { ++ends; });
    // Context object of the connection: when it is destroyed at the end of the test, the shared
    // engine stops calling the lambda that refers to local variables.
    QObject listener;
    std::vector<AgendaEngine::Change> changes;
    QObject::connect(&AgendaEngine::shared(), &AgendaEngine::changed, &listener,
                     [&changes](AgendaEngine::Change c) { changes.push_back(c); });
    dialogs->answer(Msg::Ok);
    QTest::mouseClick(w.cmdImport, Qt::LeftButton);
    // Listeners hear of the import once, whatever the number of events brought in.
    EXPECT_EQ(changes, std::vector<AgendaEngine::Change>{AgendaEngine::Change::Imported});
    const QString copy = "agenda/sauvegardes/2024-03-05_14-07-09_save_agenda.dat";
    EXPECT_EQ(readFile(copy), agenda);
    const QByteArray now = readFile("agenda/agenda.dat");
    // Courses shares its moment with Agenda 2: the agenda's record stays first.
    EXPECT_EQ(fixtures::titles(now), (QStringList{"Réunion de service", "Agenda 1", "Dentiste", "Agenda 2", "Courses",
                                                  "Sport"}));
    EXPECT_EQ(fixtures::titles(readFile("agenda/tmp-agenda/temp_import.dat")).size(), 6);
    ASSERT_GE(dialogs->shown.size(), 2u);
    // The report on the import is the box before last; the request to restart comes after it.
    const ShownDialog &done = dialogs->shown[dialogs->shown.size() - 2];
    EXPECT_EQ(done.caption, "Corvane");
    EXPECT_EQ(done.text, "Les événements ont été importés avec succès !\n"
                         "1 événement à la date ou à l'heure invalide n'a pas été importé.\n\n"
                         "Une copie des données avant l'importation a été créée :\n" +
                             QDir::toNativeSeparators(dataPath(copy)) +
                             "\n\nVous pouvez revenir en arrière en restaurant ce fichier à la place de\n" +
                             QDir::toNativeSeparators(dataPath("agenda/agenda.dat")) +
                             "\n\nUtilisez la fenêtre paramètres, onglet 'Restaurer'");
    EXPECT_EQ(dialogs->last()->caption, "Corvane - Redémarrage nécessaire");
    EXPECT_EQ(dialogs->last()->text, "Vous devez redémarrer Corvane\npour finaliser l'importation");
    EXPECT_EQ(ends, 1);
    EXPECT_TRUE(w.cmdImport->isEnabled());
}

// Makes the import fail at two different steps. In both rounds the agenda, the running editor and
// its timer must be as before, and the user must be told how far it got.
TEST_F(ArchivesWindow, AFailedImportKeepsTheAgendaAndDoesNotEndTheProgram) {
    Clock::setFixed(QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9)));
    const QByteArray agenda = fixtures::file({ev(QDate(2024, 3, 11), "10:00:00", "Agenda 1")});
    writeFile("agenda/agenda.dat", agenda);
    writeFile("tmp-agenda/lastClean.txt", "05/03/2024\r\nJJ/MM/AAAA\r\n(Date du dernier nettoyage des anciens événements)\r\n");
    frmAgenda &editor = Forms::get<frmAgenda>();  // the agenda runs, with its alert timer
    // Checked at the start, so that finding the timer active after a failure means something.
    ASSERT_TRUE(editor::Timer1(editor)->isActive());
    frmArchives &w = open(archive());
    click(w.ListArchives, 0);
    key(w, 'c');
    // The end of the program is watched in two ways: through the hook and through the requests
    // Program has counted.
    const int endsBefore = Program::endRequests();
    int ends = 0;
    frmArchives::setProgramEnd([&ends] { ++ends; });

    // The safety copy cannot be written (a full disk at once), or the agenda cannot
    // be replaced once the copy is made: the agenda stays, no success, no end.
    const QString copy = QDir::toNativeSeparators(dataPath("agenda/sauvegardes/2024-03-05_14-07-09_save_agenda.dat"));
    // First round: writing fails from the first byte, so no copy exists. Second round: the copy is
    // written, and the replacement is stopped for the agenda's data file alone, because the hook
    // returns an empty string for other targets.
    for (bool copyFails : {true, false}) {
        dialogs->clear();
        if (copyFails)
            SafeFile::failAfterBytesForTests(0);
        else
            editor.engine().beforeReplace = [](const QString &target) {
                return target == AgendaEngine::dataFile() ? QStringLiteral("Disque plein") : QString();
            };
        dialogs->answer(Msg::Ok);
        QTest::mouseClick(w.cmdImport, Qt::LeftButton);
        // Both failures are switched off before the files are read, whichever one this round used.
        SafeFile::failAfterBytesForTests(-1);
        editor.engine().beforeReplace = nullptr;
        EXPECT_EQ(readFile("agenda/agenda.dat"), agenda);
        ASSERT_NE(dialogs->last(), nullptr);
        EXPECT_TRUE(dialogs->last()->text.startsWith("L'importation n'a pas réussi :\n"));
        // The message names the copy in the second round, where it was made, and leaves it out in
        // the first.
        EXPECT_EQ(dialogs->last()->text.contains("Une copie des données a été créée :\n" + copy), !copyFails)
            << dialogs->last()->text.toStdString();
        EXPECT_EQ(ends, 0);
        EXPECT_EQ(Program::endRequests(), endsBefore);
        EXPECT_TRUE(w.cmdImport->isEnabled());
        EXPECT_TRUE(editor.isEnabled());
        EXPECT_TRUE(editor::Timer1(editor)->isActive());
        // Goes through every box of the round, since a success message followed by an error would
        // escape a look at the last one.
        for (const ShownDialog &d : dialogs->shown)
            EXPECT_FALSE(d.text.contains("succès")) << d.text.toStdString();
    }
    // The copy from the second round stays on disk after the failure, with the agenda's content.
    EXPECT_EQ(readFile("agenda/sauvegardes/2024-03-05_14-07-09_save_agenda.dat"), agenda);
}
