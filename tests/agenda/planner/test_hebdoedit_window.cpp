/*
 * Drives the event list that opens from the planner's grid, with simulated mouse and keyboard
 * input, in its delete mode and its edit mode. A test writes an agenda with charger, selects a
 * block of cells and triggers a menu action with ouvrirDepuisLaGrille, then ticks or clicks rows
 * of the list. The outcome is read from the data file, the recorded dialogs, the upload count and
 * the enabled state of the windows. Record numbers are positions in agenda.dat counted from 1, so
 * a record added or removed shifts the numbers of those after it. After a reload, waitFill must
 * run before the grid's cells are read.
 */
#include "support/PlannerFixtures.h"
#include "support/EditorControls.h"
#include "support/TestEnv.h"

#include "agenda/core/frmAgenda.h"
#include "agenda/engine/EvAgenda.h"
#include "agenda/planner/frmHebdo.h"
#include "agenda/planner/frmHebdoEdit.h"
#include "agenda/planner/frmImport.h"
#include "platform/Clock.h"

#include <QApplication>
#include <QAction>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

using namespace planner_fixtures;

// Records of the week of Monday 14/03/2005, shown from 08:00 by 30 minutes: 09:00 is row 3,
// 10:00 row 5, 14:00 row 13. Alerts are inactive so that none goes off.
EvAgenda evAvant() { return record(QDate(2005, 3, 1), "09:00:00", "        ", -7, "Avant"); }
// The row holding the end time is included: 10:00, 10:30 and 11:00 make three rows.
EvAgenda evReunion() { return record(QDate(2005, 3, 14), "10:00:00", "11:00:00", -9, "Réunion"); }      // col 1, rows 5-7
// Same day and start as Réunion, so the two share the cell of row 5.
EvAgenda evCafe() { return record(QDate(2005, 3, 14), "10:00:00", "        ", -7, "Café"); }             // col 1, row 5
EvAgenda evCourrier() { return record(QDate(2005, 3, 15), "09:00:00", "        ", -7, "Courrier"); }     // col 2, row 3
// 11:29 still falls in the half hour that starts at 11:00, so the last row is 7, not 8.
EvAgenda evDentiste() { return record(QDate(2005, 3, 15), "10:30:00", "11:29:00", -8, "Dentiste"); }    // col 2, rows 6-7
EvAgenda evTrain() { return record(QDate(2005, 3, 16), "14:00:00", "        ", -7, "Train"); }           // col 3, row 13
// Monday of the following week. Like Avant it appears in no cell of the shown week, yet both count
// in the numbering: in the full set Avant is 1 and Après is 7.
EvAgenda evApres() { return record(QDate(2005, 3, 21), "09:00:00", "        ", -7, "Après"); }

// Gives each test a fixed date and an upload counter. The agenda itself is written by charger, so
// a test can choose its own records.
class HebdoEditTest : public CorvaneTest {
protected:
    void SetUp() override {
        CorvaneTest::SetUp();
        uploads = 0;
        setAgendaUploadHandler([this] { ++uploads; });
        // Wednesday of the week the records are built around. It is set before charger asks for
        // the forms, so the planner opens on that week.
        Clock::setFixed(QDateTime(QDate(2005, 3, 16), QTime(9, 0)));
    }

    void TearDown() override {
        // The handler captures this, so it must not outlive the fixture.
        setAgendaUploadHandler(nullptr);
        CorvaneTest::TearDown();
    }

    // Writes the records, opens the editor and then the planner, and returns the planner once its
    // grid is filled. The default set is numbered Avant 1, Réunion 2, Café 3, Courrier 4, Dentiste
    // 5, Train 6, Après 7, and the expected numbers below rest on that order.
    frmHebdo &charger(const std::vector<EvAgenda> &records = {evAvant(), evReunion(), evCafe(), evCourrier(), evDentiste(), evTrain(),
                                                              evApres()}) {
        writeFile("agenda/agenda.dat", recordFile(records));
        Forms::get<frmAgenda>();
        frmHebdo &w = Forms::get<frmHebdo>();
        w.show();
        waitFill(w);
        // Forgets whatever was shown during the opening, so that the tests count dialogs from
        // zero.
        dialogs->clear();
        return w;
    }

    // Takes a row as TextMatrix counts it, where row 1 is the first time slot, while the model's
    // rows start at 0; hence r - 1. The column needs no shift. The point is in viewport
    // coordinates, so the mouse events must be sent to the viewport.
    static QPoint centre(frmHebdo &w, int r, int c) {
        return w.MSHF->visualRect(w.MSHF->model()->index(r - 1, c)).center();
    }

    // Drags a block of cells with the mouse, then opens the list from the right-click menu.
    frmHebdoEdit *ouvrirDepuisLaGrille(frmHebdo &w, int r1, int c1, int r2, int c2, QAction *commande) {
        // The plain click sets one corner; the Shift click on the opposite corner extends the
        // selection to the whole rectangle between them.
        QTest::mouseClick(w.MSHF->viewport(), Qt::LeftButton, {}, centre(w, r1, c1));
        QTest::mouseClick(w.MSHF->viewport(), Qt::LeftButton, Qt::ShiftModifier, centre(w, r2, c2));
        // The press lands on a cell of the selected block, and the press alone is enough to bring
        // up the menu.
        QTest::mousePress(w.MSHF->viewport(), Qt::RightButton, {}, centre(w, r2, c2));
        EXPECT_TRUE(w.menuGrille->isVisible());
        EXPECT_TRUE(commande->isEnabled());
        // The action is triggered directly, without a click in the popup. That does not close the
        // menu, so it is hidden by hand afterwards.
        commande->trigger();
        w.menuGrille->hide();
        // Gives nullptr when the action opened no list, which one test relies on.
        return Forms::find<frmHebdoEdit>();
    }

    static QStringList elements(const frmHebdoEdit &e) {
        QStringList t;
        for (int i = 0; i < e.LstItems->count(); ++i)
            t << e.LstItems->item(i)->text();
        return t;
    }

    // Space acts on the current item, so the row must be made current first. It toggles the box: a
    // second call on the same row would untick it.
    static void cocher(frmHebdoEdit &e, int ligne) {
        e.LstItems->setCurrentRow(ligne);
        QTest::keyClick(e.LstItems, Qt::Key_Space);
    }

    // The tick state of the rows from top to bottom, to be compared with a whole vector at once.
    static std::vector<bool> coches(const frmHebdoEdit &e) {
        std::vector<bool> c;
        for (int i = 0; i < e.LstItems->count(); ++i)
            c.push_back(e.LstItems->item(i)->checkState() == Qt::Checked);
        return c;
    }

    // The text a row is expected to show: number, space, title, as in "2 Réunion".
    static QString element(int numero, const EvAgenda &ev) { return QString::number(numero) + u' ' + ev.titre; }

    // How many times an upload was asked for since SetUp.
    int uploads = 0;
};

// The block holds 2, 3 and 5. Ticking the first and third rows removes Réunion and Dentiste, and
// the five records left are renumbered: Avant 1, Café 2, Courrier 3, Train 4, Après 5.
TEST_F(HebdoEditTest, TickedEventsOfTheSelectedCellsAreDeletedTogether) {
    frmHebdo &w = charger();
    const QByteArray avant = readFile("agenda/agenda.dat");
    // A cell lists its record numbers, each followed by a comma and a space, with an R before
    // those of appointments. Réunion is R2 and Café, which is not one, is plain 3.
    ASSERT_EQ(w.MSHF->TextMatrix(5, 1), "R2, 3, ");
    ASSERT_EQ(w.MSHF->TextMatrix(6, 2), "R5, ");

    // Tuesday's 09:00 lies outside the block of rows 5 to 7.
    frmHebdoEdit *e = ouvrirDepuisLaGrille(w, 5, 1, 7, 2, w.menuDel);
    ASSERT_NE(e, nullptr);
    EXPECT_TRUE(e->isVisible());
    EXPECT_EQ(e->windowTitle(), "Agenda : Supprimer des événements");
    EXPECT_EQ(e->Label1->text(), "Liste des événements dans la sélection");
    EXPECT_EQ(e->Label2->text(), "Sélection ->");
    EXPECT_TRUE(e->cmdOk->isVisibleTo(e));
    EXPECT_EQ(e->cmdOk->text(), "Supprimer !");
    EXPECT_EQ(e->LstItems->toolTip(), "Les événements cochés seront suprrimés");
    // The appointment over three cells is listed once.
    EXPECT_EQ(elements(*e), QStringList({element(2, evReunion()), element(3, evCafe()), element(5, evDentiste())}));
    // Planner and editor are both switched off while the list is open, and must both come back
    // once it closes.
    EXPECT_FALSE(w.isEnabled());
    EXPECT_FALSE(Forms::get<frmAgenda>().isEnabled());

    cocher(*e, 0);
    cocher(*e, 2);
    EXPECT_EQ(coches(*e), std::vector<bool>({true, false, true}));
    QTest::mouseClick(e->cmdOk, Qt::LeftButton);

    const QByteArray apres = readFile("agenda/agenda.dat");
    EXPECT_EQ(titles(apres), "Avant|Café|Courrier|Train|Après");
    // Stricter than the titles: the kept records must be the same bytes in the same order.
    EXPECT_EQ(apres, recordFile({evAvant(), evCafe(), evCourrier(), evTrain(), evApres()}));
    EXPECT_NE(apres, avant);
    // The temporary file of the rewrite must not be left behind.
    EXPECT_FALSE(QFileInfo::exists(dataPath("agenda/agenda.tmp")));
    EXPECT_EQ(dialogs->count(ShownDialog::Message), 0);

    frmAgenda &ag = Forms::get<frmAgenda>();
    EXPECT_EQ(editor::cmbNameEvent(ag)->count(), 5);
    // The combo counts from 0, so item 1 is record 2, which is now Café.
    EXPECT_EQ(editor::cmbDate(ag)->itemText(1), "14/03/2005 Café");
    // The record that followed the last listed one (Train, now 4) is shown.
    EXPECT_EQ(ag.lastShownEvent(), 4);
    EXPECT_EQ(uploads, 1);
    EXPECT_EQ(Forms::find<frmHebdoEdit>(), nullptr);
    EXPECT_TRUE(w.isEnabled());
    EXPECT_TRUE(ag.isEnabled());
    EXPECT_TRUE(ag.clicEnab);
    EXPECT_TRUE(w.isVisible());
    waitFill(w);
    // Café has moved from 3 to 2, and Réunion's number is gone from the cell.
    EXPECT_EQ(w.MSHF->TextMatrix(5, 1), "2, ");
    EXPECT_EQ(w.MSHF->TextMatrix(6, 1), "");
    // Courrier was 4 and is 3 now that Réunion, before it, has gone. Train has lost two
    // predecessors and goes from 6 to 4.
    EXPECT_EQ(w.MSHF->TextMatrix(3, 2), "3, ");
    EXPECT_EQ(w.MSHF->TextMatrix(6, 2), "");
    EXPECT_EQ(w.MSHF->TextMatrix(13, 3), "4, ");
}

// The block reaches row 13 of Wednesday, so Train joins the list as a fourth row.
TEST_F(HebdoEditTest, SelectionButtonsAndADeleteWithNothingTicked) {
    frmHebdo &w = charger();
    const QByteArray avant = readFile("agenda/agenda.dat");
    frmHebdoEdit *e = ouvrirDepuisLaGrille(w, 5, 1, 13, 3, w.menuDel);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(elements(*e), QStringList({element(2, evReunion()), element(3, evCafe()), element(5, evDentiste()),
                                         element(6, evTrain())}));
    const QStringList bulles = {e->cmdSelect[0]->toolTip(), e->cmdSelect[1]->toolTip(), e->cmdSelect[2]->toolTip()};
    EXPECT_EQ(bulles, QStringList({"Ne rien sélectionner", "Tout sélectionner", "Inverser la sélection"}));

    // Ticking row 1 gives no, yes, no, no; the inversion must then give yes, no, yes, yes.
    cocher(*e, 1);
    // Moves the current row away from the ticked one, so that the check after the three buttons
    // can tell whether they disturbed it.
    e->LstItems->setCurrentRow(2);
    QTest::mouseClick(e->cmdSelect[2], Qt::LeftButton);  // "Inverser"
    EXPECT_EQ(coches(*e), std::vector<bool>({true, false, true, true}));
    QTest::mouseClick(e->cmdSelect[1], Qt::LeftButton);  // "Tout"
    EXPECT_EQ(coches(*e), std::vector<bool>({true, true, true, true}));
    QTest::mouseClick(e->cmdSelect[0], Qt::LeftButton);  // "Aucun"
    EXPECT_EQ(coches(*e), std::vector<bool>({false, false, false, false}));
    EXPECT_EQ(e->LstItems->currentRow(), 2);

    // Nothing ticked: the same records are written back and the upload is asked for.
    QTest::mouseClick(e->cmdOk, Qt::LeftButton);
    EXPECT_EQ(readFile("agenda/agenda.dat"), avant);
    EXPECT_EQ(uploads, 1);
    EXPECT_EQ(Forms::find<frmHebdoEdit>(), nullptr);
    EXPECT_TRUE(w.isEnabled());
}

// The agenda holds just the two records of the block, so ticking both would leave it empty. The
// delete is refused before any write or upload.
TEST_F(HebdoEditTest, DeletingEveryRecordIsRefused) {
    frmHebdo &w = charger({evReunion(), evCafe()});
    const QByteArray avant = readFile("agenda/agenda.dat");
    frmHebdoEdit *e = ouvrirDepuisLaGrille(w, 5, 1, 7, 1, w.menuDel);
    ASSERT_NE(e, nullptr);
    QTest::mouseClick(e->cmdSelect[1], Qt::LeftButton);
    QTest::mouseClick(e->cmdOk, Qt::LeftButton);
    ASSERT_EQ(dialogs->count(ShownDialog::Message), 1);
    EXPECT_EQ(dialogs->last()->caption, "Agenda : Supprimer des événements");
    EXPECT_EQ(dialogs->last()->text, "Vous ne pouvez pas supprimer tous les événements\n\nGardez-en au moins un");
    // The mask 0x70 keeps the icon part of the style and drops the rest, so the check does not
    // depend on the buttons.
    EXPECT_EQ(dialogs->last()->style & 0x70, int(Msg::Exclamation));
    EXPECT_EQ(readFile("agenda/agenda.dat"), avant);
    EXPECT_EQ(uploads, 0);
    // The same window is still there, so the user can untick a row and try again. When a delete
    // fails in the tests further down, the list closes.
    EXPECT_EQ(Forms::find<frmHebdoEdit>(), e);
    EXPECT_TRUE(e->isVisible());
    EXPECT_FALSE(w.isEnabled());

    // Its close box gives the planner and the editor back.
    e->close();
    EXPECT_EQ(Forms::find<frmHebdoEdit>(), nullptr);
    EXPECT_TRUE(w.isEnabled());
    EXPECT_TRUE(Forms::get<frmAgenda>().isEnabled());
}

// The data file changes while the list is open (another writer): the ticked
// events are found again under their new numbers, and only they go.
TEST_F(HebdoEditTest, ARecordRenumberedBehindTheListsBackIsNotDeletedByMistake) {
    // Earlier than all the others, so it takes number 1 and pushes each of them up by one.
    const EvAgenda kNouveau = record(QDate(2005, 2, 1), "08:00:00", "        ", -7, "Nouveau");
    // One change made to the file while the list is open: its name, the records then on disk, and
    // the titles expected to remain.
    struct Cas {
        const char *nom;
        std::vector<EvAgenda> entreTemps;
        const char *reste;
    };
    const Cas cas[] = {
        {"un enregistrement ajouté devant",
         {kNouveau, evAvant(), evReunion(), evCafe(), evCourrier(), evDentiste(), evTrain(), evApres()},
         "Nouveau|Avant|Café|Courrier|Train|Après"},
        {"le premier enregistrement supprimé", {evReunion(), evCafe(), evCourrier(), evDentiste(), evTrain(), evApres()},
         "Café|Courrier|Train|Après"},
    };
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.nom);
        // Google Test runs SetUp and TearDown once per test, so they are called by hand to give
        // each case a fresh agenda and an upload count of zero.
        TearDown();
        SetUp();
        frmHebdo &w = charger();
        frmHebdoEdit *e = ouvrirDepuisLaGrille(w, 5, 1, 7, 2, w.menuDel);
        ASSERT_NE(e, nullptr);
        cocher(*e, 0);  // 2 Réunion
        cocher(*e, 2);  // 5 Dentiste
        // The list still says 2 and 5. In the first case these numbers now name Avant and
        // Courrier, in the second Café and Train, so a delete that trusted the numbers would take
        // the wrong records.
        writeFile("agenda/agenda.dat", recordFile(c.entreTemps));
        QTest::mouseClick(e->cmdOk, Qt::LeftButton);
        EXPECT_EQ(dialogs->count(ShownDialog::Message), 0);
        EXPECT_EQ(titles(readFile("agenda/agenda.dat")), c.reste);
        // Two fewer than what was on disk at the click: 8 gives 6, and 6 gives 4.
        EXPECT_EQ(editor::cmbNameEvent(Forms::get<frmAgenda>())->count(), int(c.entreTemps.size()) - 2);
        EXPECT_EQ(uploads, 1);
    }
}

// Réunion could still be found, but one missing event is enough to stop the whole delete: it is
// all or nothing.
TEST_F(HebdoEditTest, ATickedRecordGoneBehindTheListsBackStopsTheDelete) {
    frmHebdo &w = charger();
    frmHebdoEdit *e = ouvrirDepuisLaGrille(w, 5, 1, 7, 2, w.menuDel);
    ASSERT_NE(e, nullptr);
    cocher(*e, 0);  // 2 Réunion
    cocher(*e, 2);  // 5 Dentiste
    // Dentiste has gone; its number now names Train.
    const QByteArray entreTemps = recordFile({evAvant(), evReunion(), evCafe(), evCourrier(), evTrain(), evApres()});
    writeFile("agenda/agenda.dat", entreTemps);
    QTest::mouseClick(e->cmdOk, Qt::LeftButton);

    ASSERT_EQ(dialogs->count(ShownDialog::Message), 1);
    EXPECT_EQ(dialogs->last()->caption, "Agenda : Supprimer des événements");
    EXPECT_EQ(dialogs->last()->text,
              "L'événement \"Dentiste\" du 15/03/2005 à 10:30:00 a changé dans l'agenda depuis l'ouverture de la "
              "liste.\n\nAucun événement n'a été supprimé.\nVérifiez la grille et recommencez.");
    // Compared with the other writer's version, not with the file as first loaded: that writer's
    // change must survive.
    EXPECT_EQ(readFile("agenda/agenda.dat"), entreTemps);
    EXPECT_EQ(uploads, 0);
    EXPECT_EQ(Forms::find<frmHebdoEdit>(), nullptr);
    EXPECT_TRUE(w.isEnabled());
    EXPECT_TRUE(Forms::get<frmAgenda>().isEnabled());
    // The planner shows the agenda as it now is.
    EXPECT_EQ(editor::cmbNameEvent(Forms::get<frmAgenda>())->count(), 6);
    waitFill(w);
    EXPECT_EQ(w.MSHF->TextMatrix(6, 2), "");
    // Train was 6 and is 5 without Dentiste before it.
    EXPECT_EQ(w.MSHF->TextMatrix(13, 3), "5, ");
}

TEST_F(HebdoEditTest, AStaleCellDoesNotListTheRecordItsNumberNowNames) {
    frmHebdo &w = charger();
    // Réunion has gone since the fill: in Monday's cells 2 now names Café (a Monday
    // record, offered) and 3 names Courrier (a Tuesday); in Tuesday's, 5 names Train (a Wednesday).
    writeFile("agenda/agenda.dat", recordFile({evAvant(), evCafe(), evCourrier(), evDentiste(), evTrain(), evApres()}));
    frmHebdoEdit *e = ouvrirDepuisLaGrille(w, 5, 1, 7, 2, w.menuDel);
    ASSERT_NE(e, nullptr);
    // Dentiste is not listed although it still exists: it is now 4, and no cell of the block holds
    // that number.
    EXPECT_EQ(elements(*e), QStringList({element(2, evCafe())}));
}

// In this mode one click on a row is the whole action: it closes the list and shows the event in
// the editor, with no OK button and no write.
TEST_F(HebdoEditTest, EditModeOpensTheClickedEventInTheEditor) {
    frmHebdo &w = charger();
    const QByteArray avant = readFile("agenda/agenda.dat");
    frmHebdoEdit *e = ouvrirDepuisLaGrille(w, 5, 1, 7, 2, w.MenuEdit);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->windowTitle(), "Agenda : Editer un événement");
    EXPECT_FALSE(e->cmdOk->isVisibleTo(e));
    EXPECT_EQ(e->LstItems->toolTip(), "Sélectionnez l'événement à éditer");
    frmAgenda &ag = Forms::get<frmAgenda>();
    EXPECT_FALSE(ag.isVisible());

    QListWidget *liste = e->LstItems;
    // visualItemRect is in viewport coordinates, so the click goes to the viewport. Item 2 is the
    // third row, Dentiste, whose record number is 5.
    QTest::mouseClick(liste->viewport(), Qt::LeftButton, {}, liste->visualItemRect(liste->item(2)).center());
    EXPECT_EQ(ag.lastShownEvent(), 5);
    EXPECT_TRUE(ag.isVisible());
    EXPECT_EQ(Forms::find<frmHebdoEdit>(), nullptr);
    EXPECT_TRUE(ag.isEnabled());
    EXPECT_TRUE(w.isEnabled());
    EXPECT_EQ(readFile("agenda/agenda.dat"), avant);
    EXPECT_EQ(uploads, 0);
}

// With clicEnab off the menu still opens and its action is still enabled, as the helper checks,
// but triggering it opens nothing and leaves the planner enabled.
TEST_F(HebdoEditTest, TheListOpensOnlyWhileTheAgendaLetsClicksAct) {
    frmHebdo &w = charger();
    Forms::get<frmAgenda>().clicEnab = false;
    EXPECT_EQ(ouvrirDepuisLaGrille(w, 5, 1, 7, 2, w.menuDel), nullptr);
    EXPECT_TRUE(w.isEnabled());
    Forms::get<frmAgenda>().clicEnab = true;
}

TEST_F(HebdoEditTest, AFailedRewriteLeavesTheOldFileAndSaysSo) {
    frmHebdo &w = charger();
    const QByteArray avant = readFile("agenda/agenda.dat");
    // The hook runs before the data file is replaced. The text it returns is taken as an error and
    // becomes the first line of the message box.
    Forms::get<frmAgenda>().engine().beforeReplace = [](const QString &) { return QStringLiteral("Disque plein"); };
    frmHebdoEdit *e = ouvrirDepuisLaGrille(w, 5, 1, 7, 2, w.menuDel);
    ASSERT_NE(e, nullptr);
    cocher(*e, 0);
    QTest::mouseClick(e->cmdOk, Qt::LeftButton);
    ASSERT_EQ(dialogs->count(ShownDialog::Message), 1);
    EXPECT_EQ(dialogs->last()->text, "Disque plein\nErreur dans supprimeCoches");
    EXPECT_EQ(dialogs->last()->style & 0x70, int(Msg::Critical));
    // The failure must leave the old file whole, the temporary one removed and the seven records
    // still in the editor's index.
    EXPECT_EQ(readFile("agenda/agenda.dat"), avant);
    EXPECT_FALSE(QFileInfo::exists(dataPath("agenda/agenda.tmp")));
    EXPECT_EQ(uploads, 0);
    EXPECT_EQ(editor::cmbNameEvent(Forms::get<frmAgenda>())->count(), 7);
    EXPECT_EQ(Forms::find<frmHebdoEdit>(), nullptr);
    EXPECT_TRUE(w.isEnabled());
    EXPECT_TRUE(Forms::get<frmAgenda>().isEnabled());
    // Cleared so that it cannot make a later rewrite by the same engine fail.
    Forms::get<frmAgenda>().engine().beforeReplace = nullptr;
}

}  // namespace

TEST_F(HebdoEditTest, TheEventClickedInTheListComesInFrontOfThePlanner) {
    frmHebdo &w = charger();
    frmAgenda &ag = Forms::get<frmAgenda>();
    ag.show();  // open already, behind the planner
    w.raise();
    w.activateWindow();
    // Window activation is asynchronous. Waiting here makes sure that the planner really is in
    // front, otherwise the last check could pass without the click having done anything.
    ASSERT_TRUE(waitFor([&] { return QApplication::activeWindow() == &w; }));
    frmHebdoEdit *e = ouvrirDepuisLaGrille(w, 5, 1, 7, 2, w.MenuEdit);
    ASSERT_NE(e, nullptr);
    QListWidget *liste = e->LstItems;
    QTest::mouseClick(liste->viewport(), Qt::LeftButton, {}, liste->visualItemRect(liste->item(2)).center());
    EXPECT_TRUE(waitFor([&] { return QApplication::activeWindow() == &ag; }));
    EXPECT_EQ(ag.lastShownEvent(), 5);
}
