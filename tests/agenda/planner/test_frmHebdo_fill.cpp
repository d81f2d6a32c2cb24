/*
 * Exercises the weekly planner window through its widgets and checks how the timed fill places
 * records in the grid, what a click shows, and how navigation, menus and the editor react. The
 * base fixture fixes the clock and writes fifty records; loaded() then opens the window and waits
 * for the fill, so the clock, the file and the editor must be prepared before it. One derived
 * fixture walks between records, the other brings in the editor with its index and busy flag.
 * Records are numbered from 1 in file order; grid row 0 is the header and column 0 holds the time
 * labels.
 */
#include "support/PlannerFixtures.h"
#include "support/EditorControls.h"
#include "support/TestEnv.h"

#include "agenda/core/frmAgenda.h"
#include "agenda/engine/EvAgenda.h"
#include "agenda/planner/frmExport.h"
#include "agenda/planner/frmHebdo.h"
#include "agenda/planner/frmHebdoEdit.h"
#include "agenda/planner/frmImport.h"
#include "platform/Clock.h"
#include "platform/Registry.h"

#include <QAction>
#include <QCheckBox>
#include <QMouseEvent>
#include <QRadioButton>
#include <QScrollBar>
#include <QWheelEvent>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QMenu>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <QTimer>

namespace {

using namespace planner_fixtures;

// Separator line under each record in a detail box. The text comparisons are exact, so its length
// of 96 is part of what they check.
const QString kHyphens(96, u'-');

// The block a record shows in a detail box, as the user reads it.
QString block(int numero, const QString &label, const QString &jour, const QString &heures, const EvAgenda &ev) {
    return QStringLiteral("[n° %1]    ").arg(numero) + label + QStringLiteral(" \n") + jour + QStringLiteral("  ")
           + heures + QStringLiteral("   ") + ev.titre.trimmed() + QStringLiteral("\n\n") + ev.commentaire
           + QStringLiteral(" \n") + kHyphens + QStringLiteral("\n\n");
}

// Base fixture. Its records cover the edges of the displayed range, overlaps between appointments
// and both neighbours of the week, and the tests refer to them by number.
class PlannerFillTest : public CorvaneTest {
protected:
    // The order of the push_back calls sets the record numbers: the trailing comments give them,
    // and inserting a record shifts every number after it. Dates must stay ascending, because the
    // fill stops at the first record dated after the week. The file is written last, once the list
    // is complete.
    void SetUp() override {
        CorvaneTest::SetUp();
        Clock::setFixed(QDateTime(QDate(2005, 3, 16), QTime(9, 0)));  // week of Monday 14/03/2005
        // Records 1 to 40 lie before the week: the fill passes them over.
        for (int i = 1; i <= 40; ++i)
            records.push_back(record(QDate(2005, 3, 1), "09:00:00", "        ", 7, QStringLiteral("Avant %1").arg(i)));
        // Alerts have a blank end time of eight spaces, as wide as a real time. This one is
        // earlier than the first row of the grid, so it is expected in row 1.
        records.push_back(record(QDate(2005, 3, 14), "06:00:00", "        ", 7, "Réveil"));                // 41
        // Appointments carry an end time and a code from -8 to -10, which selects the cell
        // picture: -8 gives 2, -9 gives 3, -10 gives 4.
        records.push_back(record(QDate(2005, 3, 14), "10:00:00", "11:00:00", -8, "Réunion"));              // 42
        records.push_back(record(QDate(2005, 3, 15), "09:10:00", "        ", 4, "Café"));                  // 43
        // A negative code alone does not make an appointment: -4 is an alert shown as "Inactif"
        // and gets no R in the grid. The title holds HTML tags and RTF braces to check that
        // neither is interpreted.
        records.push_back(record(QDate(2005, 3, 15), "09:20:00", "        ", -4, "<b>gras</b> {\\b x}"));  // 44
        records.push_back(record(QDate(2005, 3, 16), "10:00:00", "12:00:00", -10, "Haute"));               // 45
        records.push_back(record(QDate(2005, 3, 16), "11:00:00", "13:00:00", -8, "Basse"));                // 46
        records.push_back(record(QDate(2005, 3, 17), "10:00:00", "10:59:00", -9, "Deux lignes"));          // 47
        // Sunday evening, later than the last row at 20:00, so it is expected in row 25 of column
        // 7.
        records.push_back(record(QDate(2005, 3, 20), "21:00:00", "22:00:00", -9, "Soirée"));               // 48
        records.push_back(record(QDate(2005, 3, 21), "09:00:00", "        ", 7, "Semaine suivante"));      // 49
        records.push_back(record(QDate(2005, 4, 4), "09:00:00", "        ", 7, "Avril"));                  // 50
        writeFile("agenda/agenda.dat", recordFile(records));
    }

    // Returns the planner with its week filled. The window takes its week from the clock and its
    // records from the file, so a test that changes either for the first display does it before
    // this call.
    frmHebdo &loaded() {
        frmHebdo &w = Forms::get<frmHebdo>();
        waitFill(w);
        return w;
    }

    // Gives the viewport position to click for a grid cell. Grid rows count the header as row 0
    // while the model does not, hence r - 1; columns are the same in both. For example, grid cell
    // (3, 2) is model index (2, 2). Pass a row of 1 or more.
    static QPoint cellCentre(frmHebdo &w, int r, int c) {
        return w.MSHF->visualRect(w.MSHF->model()->index(r - 1, c)).center();
    }

    // Record n is at index n - 1. A change made here after SetUp reaches the planner only once the
    // file is written again and the grid refilled.
    std::vector<EvAgenda> records;
};

// The row is 1 plus the whole half hours since 08:00, held between 1 and 25. 09:10 is 70 minutes
// in, so 1 + 2 = row 3. The end time's own row is included: 11:00 fills row 7, whereas 10:59 stops
// at row 6. Where appointments overlap, the cell lists both and takes the picture of the higher
// one.
TEST_F(PlannerFillTest, RecordsOfTheWeekLandInTheirDayAndRows) {
    frmHebdo &w = loaded();
    struct Cell {
        int row, col;
        const char *text;
        int picture;
    };
    // 08:00 to 20:00 at 30 minutes: row 1 08:00, row 3 09:00, row 5 10:00, row 25 20:00.
    const Cell expected[] = {
        {1, 1, "41, ", 1},                                                                        // before the start
        {5, 1, "R42, ", 2}, {6, 1, "R42, ", 2}, {7, 1, "R42, ", 2},                               // 10:00..11:00
        {3, 2, "43, 44, ", 0},                                                                    // two alerts
        {5, 3, "R45, ", 4}, {6, 3, "R45, ", 4},                                                   // high alone
        {7, 3, "R45, R46, ", 4}, {8, 3, "R45, R46, ", 4}, {9, 3, "R45, R46, ", 4},                // both: red
        {10, 3, "R46, ", 2}, {11, 3, "R46, ", 2},                                                 // low alone
        {5, 4, "R47, ", 3}, {6, 4, "R47, ", 3},                                                   // ends 10:59
        {25, 7, "R48, ", 3},                                                                      // after the end
    };
    // Counting the filled cells catches a record that also lands somewhere unexpected, which
    // checking the listed cells alone would miss.
    int filled = 0;
    for (int r = 1; r <= w.nbLignes; ++r)
        for (int c = 1; c <= 7; ++c)
            filled += w.MSHF->TextMatrix(r, c).isEmpty() ? 0 : 1;
    EXPECT_EQ(filled, int(std::size(expected)));
    for (const Cell &e : expected) {
        EXPECT_EQ(w.MSHF->TextMatrix(e.row, e.col), QString::fromLatin1(e.text)) << e.row << "," << e.col;
        EXPECT_EQ(w.MSHF->CellPicture(e.row, e.col), e.picture) << e.row << "," << e.col;
    }
    // Cells beside the appointments keep their layout picture: row 4 is just above record 42, and
    // row 8 lies below the end of record 47.
    EXPECT_EQ(w.MSHF->CellPicture(4, 1), 0);
    EXPECT_EQ(w.MSHF->CellPicture(8, 4), 0);
    // The fill went straight to the week's first record (41) and stopped at the
    // first record after the week; the first record placed is the reference.
    EXPECT_EQ(w.prochainEv, 49);
    EXPECT_EQ(w.evCourant, 41);
}

// Pictures set by appointments must not survive a change of week. The layout gives picture 1 to
// rows 1, 5, 9 and so on up to 25, and 0 to the others; the rows checked are ones that held
// appointments in the first week.
TEST_F(PlannerFillTest, RefillGivesCellsTheirLayoutPictureBack) {
    frmHebdo &w = loaded();
    // A Tuesday: the planner goes back to its Monday, 21/03, where record 49 at 09:00 falls in row
    // 3 of column 1.
    w.MonthView1_DateClick(QDate(2005, 3, 22));
    waitFill(w);
    EXPECT_EQ(w.MSHF->TextMatrix(3, 1), "49, ");
    for (int r : {5, 6, 7, 10, 25})
        for (int c = 1; c <= 7; ++c)
            EXPECT_EQ(w.MSHF->CellPicture(r, c), (r - 1) % 4 == 0 ? 1 : 0) << r << "," << c;
    EXPECT_EQ(w.MSHF->TextMatrix(7, 3), "");
    // Record 50 is the first one dated after this week, so the fill stops there without placing
    // it.
    EXPECT_EQ(w.prochainEv, 50);

    // The last records of the file: the fill reads to the end.
    w.MonthView1_DateClick(QDate(2005, 4, 4));
    waitFill(w);
    EXPECT_EQ(w.MSHF->TextMatrix(3, 1), "50, ");
    // One past the fiftieth record: no later date stopped the fill.
    EXPECT_EQ(w.prochainEv, 51);
}

// Alerts go to box 0 and appointments to box 1, and each click replaces the content of both. The
// first record listed in the cell becomes evCourant, the starting point for the previous and next
// buttons.
TEST_F(PlannerFillTest, ClickOnACellShowsItsRecordsAsPlainText) {
    frmHebdo &w = loaded();
    w.show();
    QTest::mouseClick(w.MSHF->viewport(), Qt::LeftButton, {}, cellCentre(w, 3, 2));
    EXPECT_EQ(w.MSHF->Row(), 3);
    EXPECT_EQ(w.MSHF->Col(), 2);
    // Indexes are one less than the numbers shown: records[42] is record 43.
    const QString alerts = block(43, "Rappel Tous les jours", "mardi 15/03/05", "09:10", records[42])
                           + block(44, "Inactif", "mardi 15/03/05", "09:20", records[43]);
    EXPECT_EQ(w.rtbOut[0]->toPlainText(), alerts);
    EXPECT_EQ(w.rtbOut[1]->toPlainText(), "");
    EXPECT_EQ(w.evCourant, 43);
    // The title's tags and braces are shown as typed; the date line is bold.
    const QTextBlock titleLine = w.rtbOut[0]->document()->findBlockByNumber(7);
    EXPECT_TRUE(titleLine.text().endsWith("<b>gras</b> {\\b x}"));
    EXPECT_EQ(titleLine.begin().fragment().charFormat().fontWeight(), QFont::Bold);
    EXPECT_NE(w.rtbOut[0]->document()->findBlockByNumber(0).begin().fragment().charFormat().fontWeight(),
              QFont::Bold);

    QTest::mouseClick(w.MSHF->viewport(), Qt::LeftButton, {}, cellCentre(w, 8, 3));
    EXPECT_EQ(w.rtbOut[0]->toPlainText(), "");
    EXPECT_EQ(w.rtbOut[1]->toPlainText(),
              block(45, "", "mercredi 16/03/05", "De 10:00 à 12:00", records[44])
                  + block(46, "", "mercredi 16/03/05", "De 11:00 à 13:00", records[45]));
    EXPECT_EQ(w.evCourant, 45);

    // A time label, an empty cell and a header text empty both boxes.
    QTest::mouseClick(w.MSHF->viewport(), Qt::LeftButton, {}, cellCentre(w, 5, 0));
    EXPECT_EQ(w.rtbOut[1]->toPlainText(), "");
    // Box 1 is filled directly first, so that the next click has something to empty; otherwise the
    // check would pass on a box that was already blank.
    w.afficheDetails("R45, ");
    QTest::mouseClick(w.MSHF->viewport(), Qt::LeftButton, {}, cellCentre(w, 2, 6));
    EXPECT_EQ(w.rtbOut[1]->toPlainText(), "");
    w.afficheDetails("R45, ");
    // The header text of a day column contains no record entry, so it must empty the boxes without
    // raising a message.
    w.afficheDetails(w.MSHF->TextMatrix(0, 3));
    EXPECT_EQ(w.rtbOut[1]->toPlainText(), "");
    EXPECT_TRUE(dialogs->shown.empty());
}

TEST_F(PlannerFillTest, RefillEmptiesTheDetailsOfTheCellClickedBefore) {
    frmHebdo &w = loaded();
    w.show();
    QTest::mouseClick(w.MSHF->viewport(), Qt::LeftButton, {}, cellCentre(w, 5, 1));
    ASSERT_TRUE(w.rtbOut[1]->toPlainText().startsWith("[n° 42]"));

    // Record 42 deleted behind the grid, then the grid refreshed: its details go with it.
    records.erase(records.begin() + 41);
    writeFile("agenda/agenda.dat", recordFile(records));
    QTest::mouseClick(w.cmdActu, Qt::LeftButton);
    // Checked before waitFill: the refresh itself empties the box, without waiting for the fill to
    // end.
    EXPECT_EQ(w.rtbOut[1]->toPlainText(), "");
    waitFill(w);
    EXPECT_EQ(w.MSHF->TextMatrix(5, 1), "");
    EXPECT_EQ(w.rtbOut[0]->toPlainText(), "");
    EXPECT_EQ(w.rtbOut[1]->toPlainText(), "");

    // Another week empties them too.
    QTest::mouseClick(w.MSHF->viewport(), Qt::LeftButton, {}, cellCentre(w, 3, 2));
    ASSERT_FALSE(w.rtbOut[0]->toPlainText().isEmpty());
    w.MonthView1_DateClick(QDate(2005, 3, 22));
    waitFill(w);
    EXPECT_EQ(w.rtbOut[0]->toPlainText(), "");
    EXPECT_TRUE(dialogs->shown.empty());
}

TEST_F(PlannerFillTest, RefreshShowsTheWeekAtTheLoopsNextTurn) {
    frmHebdo &w = loaded();
    w.show();
    ASSERT_EQ(w.MSHF->TextMatrix(3, 2), "43, 44, ");
    // The refresh empties the grid, then the week comes back at once: no pause
    // of the fill's timer before its first slice.
    QTest::mouseClick(w.cmdActu, Qt::LeftButton);
    EXPECT_EQ(w.MSHF->TextMatrix(3, 2), "");
    // A single pass of the event loop must be enough for the whole week. waitFill would hide a
    // delay here, so it is not used.
    QCoreApplication::processEvents();
    EXPECT_EQ(w.MSHF->TextMatrix(3, 2), "43, 44, ");
    EXPECT_EQ(w.MSHF->TextMatrix(5, 1), "R42, ");
    // The timer stops once the week is complete, so an idle planner does not keep reading the
    // file.
    EXPECT_FALSE(w.TimerFeel->isActive());
}

TEST_F(PlannerFillTest, DetailsOfARecordBeyondTheFileSayBusy) {
    frmHebdo &w = loaded();
    // Two of the entries lie beyond the fifty records, yet one message is expected, and record 41,
    // read before them, stays in the box.
    w.afficheDetails("41, 99, 98, ");
    ASSERT_EQ(dialogs->shown.size(), 1u);
    EXPECT_EQ(dialogs->last()->text, "Occupé...\n\nEssayez à nouveau.");
    EXPECT_EQ(dialogs->last()->caption, "Corvane");
    EXPECT_TRUE(w.rtbOut[0]->toPlainText().startsWith("[n° 41]    Rappel -> 1 fois \nlundi 14/03/05  06:00   Réveil"));
}

TEST_F(PlannerFillTest, PendingRecordIsSelectedWhenTheFillEnds) {
    frmHebdo &w = loaded();
    w.show();
    // evASelectionner has to be set before the fill starts, since the fill looks for it when it
    // ends. It keeps its value when the record is found and returns to 0 when it is not.
    w.evASelectionner = 48;
    w.RemplirGrille();
    waitFill(w);
    EXPECT_EQ(w.MSHF->Row(), 25);
    EXPECT_EQ(w.MSHF->Col(), 7);
    EXPECT_EQ(w.MSHF->RowSel(), 25);
    EXPECT_TRUE(w.rtbOut[1]->toPlainText().startsWith("[n° 48]"));
    EXPECT_EQ(w.evASelectionner, 48);

    // An entry is matched whole: 4 is not found in "R45, R46, " nor in "41, ".
    w.evASelectionner = 4;
    w.RemplirGrille();
    waitFill(w);
    EXPECT_EQ(w.evASelectionner, 0);
    // A record that is not found leaves the cursor where the previous selection put it.
    EXPECT_EQ(w.MSHF->Row(), 25);
}

TEST_F(PlannerFillTest, EmptyWeekShownFirstTakesTheCursorAsReference) {
    // Replaces the fixture's clock before the window exists, so that the first week shown is that
    // of Monday 13/06/2005, after all the records.
    Clock::setFixed(QDateTime(QDate(2005, 6, 15), QTime(9, 0)));
    frmHebdo &w = loaded();
    for (int r = 1; r <= w.nbLignes; ++r)
        for (int c = 1; c <= 7; ++c)
            ASSERT_EQ(w.MSHF->TextMatrix(r, c), "");
    // Nothing dated from that Monday on: the fill ends past the last record at
    // once, and that is the reference.
    EXPECT_EQ(w.evCourant, 51);
    EXPECT_EQ(w.prochainEv, 51);
}

// Both buttons open the same window class and differ in the text mode. The dates offered are the
// Monday and Sunday of the week shown.
TEST_F(PlannerFillTest, ExportButtonsOpenTheExportWindowOnTheWeekShown) {
    frmHebdo &w = loaded();
    w.show();
    QTest::mouseClick(w.cmdPrint, Qt::LeftButton);
    frmExport *f = Forms::find<frmExport>();
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(f->isVisible());
    EXPECT_FALSE(f->textMode());
    EXPECT_EQ(f->txtDate[0]->text(), "14/03/2005");
    EXPECT_EQ(f->txtDate[1]->text(), "20/03/2005");
    Forms::unload<frmExport>();
    // The unloaded window is deleted through a deferred event. Delivering it now makes sure that
    // the next find() returns the window opened by the second button.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    QTest::mouseClick(w.cmdExport, Qt::LeftButton);
    f = Forms::find<frmExport>();
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(f->isVisible());
    EXPECT_TRUE(f->textMode());
}

TEST_F(PlannerFillTest, WheelScrollsThreeRowsPerNotch) {
    frmHebdo &w = loaded();
    w.show();
    QWidget *vp = w.MSHF->viewport();
    // Sends a wheel event to the middle of the viewport. A notch is 120 units, and a negative
    // delta scrolls towards later rows: -240 is two notches, so six rows, from 4 to 10.
    auto wheel = [vp](int delta) {
        const QPointF at(vp->width() / 2.0, vp->height() / 2.0);
        QWheelEvent e(at, vp->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(vp, &e);
    };
    QTest::mouseClick(w.OptReso[0], Qt::LeftButton);  // 145 rows of 5 minutes
    waitFill(w);
    ASSERT_EQ(w.MSHF->TopRow(), 1);
    wheel(-120);
    EXPECT_EQ(w.MSHF->TopRow(), 4);
    wheel(-240);
    EXPECT_EQ(w.MSHF->TopRow(), 10);
    wheel(120);
    EXPECT_EQ(w.MSHF->TopRow(), 7);
    // Five notches up would be 15 rows, but only six remain above row 7.
    wheel(600);
    EXPECT_EQ(w.MSHF->TopRow(), 1);  // no further than the first row
    // 60 notches ask for 180 rows, more than the 145 that exist, so the grid reaches its end well
    // before the loop does.
    for (int i = 0; i < 60; ++i)
        wheel(-120);
    // No further than the last rows, and no step lost on the way there.
    EXPECT_EQ(w.MSHF->verticalScrollBar()->value(), w.MSHF->verticalScrollBar()->maximum());
    EXPECT_GT(w.MSHF->TopRow(), 100);
    // One notch back must move at once by three rows. If the excess had been accumulated at the
    // bottom, this step would be swallowed.
    wheel(120);
    EXPECT_EQ(w.MSHF->verticalScrollBar()->value(), w.MSHF->verticalScrollBar()->maximum() - 3);
}

TEST_F(PlannerFillTest, NoDataFileLeavesTheGridEmpty) {
    // Removed before the window is created, so that the first fill already finds no file. It must
    // end quietly, with no message.
    QFile::remove(dataPath("agenda/agenda.dat"));
    frmHebdo &w = loaded();
    EXPECT_EQ(w.MSHF->TextMatrix(1, 1), "");
    EXPECT_TRUE(dialogs->shown.empty());
}

// Row and Col give the top left corner of the block and RowSel and ColSel the bottom right,
// whatever the direction of the selection. Code that reads start and end times from them depends
// on this order.
TEST_F(PlannerFillTest, BlockDraggedUpwardsReadsTopFirst) {
    frmHebdo &w = loaded();
    w.show();
    QTest::mouseClick(w.MSHF->viewport(), Qt::LeftButton, {}, cellCentre(w, 7, 3));
    QTest::mouseClick(w.MSHF->viewport(), Qt::LeftButton, Qt::ShiftModifier, cellCentre(w, 5, 3));
    EXPECT_EQ(w.MSHF->Row(), 5);
    EXPECT_EQ(w.MSHF->RowSel(), 7);
    EXPECT_EQ(w.MSHF->Col(), 3);
    EXPECT_EQ(w.MSHF->ColSel(), 3);
    EXPECT_EQ(w.MSHF->TextMatrix(w.MSHF->Row(), 0), "10:00");
    EXPECT_EQ(w.MSHF->TextMatrix(w.MSHF->RowSel(), 0), "11:00");

    // The block still extends from the first click at (7, 3), not from the previous corner at (5,
    // 3), so it covers rows 3 to 7 and columns 1 to 3.
    QTest::mouseClick(w.MSHF->viewport(), Qt::LeftButton, Qt::ShiftModifier, cellCentre(w, 3, 1));
    EXPECT_EQ(w.MSHF->Row(), 3);
    EXPECT_EQ(w.MSHF->RowSel(), 7);
    EXPECT_EQ(w.MSHF->Col(), 1);
    EXPECT_EQ(w.MSHF->ColSel(), 3);
}

TEST_F(PlannerFillTest, MouseDragUpwardsReadsTopFirst) {
    frmHebdo &w = loaded();
    w.show();
    QWidget *vp = w.MSHF->viewport();
    // Builds the mouse events by hand so that the moves carry the held left button; without it
    // they would not extend a selection.
    auto send = [vp](QEvent::Type type, const QPoint &at, Qt::MouseButton button, Qt::MouseButtons held) {
        QMouseEvent e(type, QPointF(at), QPointF(vp->mapToGlobal(at)), button, held, Qt::NoModifier);
        QCoreApplication::sendEvent(vp, &e);
    };
    send(QEvent::MouseButtonPress, cellCentre(w, 9, 4), Qt::LeftButton, Qt::LeftButton);
    send(QEvent::MouseMove, cellCentre(w, 7, 4), Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseMove, cellCentre(w, 6, 4), Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, cellCentre(w, 6, 4), Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(w.MSHF->Row(), 6);
    EXPECT_EQ(w.MSHF->RowSel(), 9);
    EXPECT_EQ(w.MSHF->Col(), 4);
    EXPECT_EQ(w.MSHF->ColSel(), 4);
    // The click that ends the drag shows the details of the block's first cell.
    EXPECT_TRUE(w.rtbOut[1]->toPlainText().startsWith("[n° 47]"));

    // A click on a time label keeps the current cell selected.
    QTest::mouseClick(vp, Qt::LeftButton, {}, cellCentre(w, 3, 2));
    QTest::mouseClick(vp, Qt::LeftButton, {}, cellCentre(w, 5, 0));
    EXPECT_EQ(w.MSHF->Row(), 3);
    EXPECT_EQ(w.MSHF->Col(), 2);
    ASSERT_EQ(w.MSHF->selectedRanges().size(), 1);
    // selectedRanges() uses the model's rows, so grid row 3 is 2 here, while the column number is
    // unchanged.
    EXPECT_EQ(w.MSHF->selectedRanges().first().topRow(), 2);
    EXPECT_EQ(w.MSHF->selectedRanges().first().leftColumn(), 2);
}

// On a single cell the right-click moves the selection to the cell under the mouse. On a block it
// leaves the selection alone, even when the click falls outside it, so that the menu commands
// apply to the whole block.
TEST_F(PlannerFillTest, RightClickSelectsTheCellAndOpensTheMenu) {
    frmHebdo &w = loaded();
    w.show();
    QTest::mouseClick(w.MSHF->viewport(), Qt::LeftButton, {}, cellCentre(w, 2, 2));
    QTest::mousePress(w.MSHF->viewport(), Qt::RightButton, {}, cellCentre(w, 6, 4));
    EXPECT_EQ(w.MSHF->Row(), 6);
    EXPECT_EQ(w.MSHF->Col(), 4);
    EXPECT_TRUE(w.menuGrille->isVisible());
    const QStringList items = {w.menuRdvAdd->text(), w.menuAlerteAdd->text(), w.menuDel->text(),
                               w.MenuEdit->text()};
    EXPECT_EQ(items, QStringList({"Ajouter Rendez-vous", "Ajouter Alerte", "Supprimer", "Modifier"}));
    EXPECT_TRUE(w.menuAlerteAdd->isEnabled());
    EXPECT_TRUE(w.menuRdvAdd->isEnabled());
    EXPECT_TRUE(w.menuDel->isEnabled());
    EXPECT_TRUE(w.MenuEdit->isEnabled());
    w.menuGrille->hide();

    // A block keeps its place under a right-click.
    QTest::mouseClick(w.MSHF->viewport(), Qt::LeftButton, {}, cellCentre(w, 6, 4));
    QTest::mouseClick(w.MSHF->viewport(), Qt::LeftButton, Qt::ShiftModifier, cellCentre(w, 8, 5));
    QTest::mousePress(w.MSHF->viewport(), Qt::RightButton, {}, cellCentre(w, 2, 2));
    EXPECT_EQ(w.MSHF->Row(), 6);
    EXPECT_EQ(w.MSHF->RowSel(), 8);
    EXPECT_EQ(w.MSHF->ColSel(), 5);
    // An appointment needs a block within one day column.
    EXPECT_FALSE(w.menuRdvAdd->isEnabled());
    EXPECT_TRUE(w.menuAlerteAdd->isEnabled());
    // Hidden here so that the visibility check below depends only on the right-click in the time
    // column.
    w.menuGrille->hide();

    // The time column opens nothing.
    QTest::mouseClick(w.MSHF->viewport(), Qt::LeftButton, {}, cellCentre(w, 2, 2));
    QTest::mousePress(w.MSHF->viewport(), Qt::RightButton, {}, cellCentre(w, 4, 0));
    EXPECT_FALSE(w.menuGrille->isVisible());
    EXPECT_EQ(w.MSHF->Row(), 2);
}

}  // namespace

namespace {

// Adds nothing to the base fixture; it groups the navigation tests under their own suite name with
// the same fifty records.
class PlannerScrollTest : public PlannerFillTest {};

TEST_F(PlannerScrollTest, PreviousAndNextWalkAlertsAndAppointmentsApart) {
    frmHebdo &w = loaded();
    w.show();
    struct Step {
        int from;    // evCourant before the click
        int button;  // cmdScroll index
        int row, col;
        int reached;
    };
    // Buttons 0 and 1 go to the previous and next alert, 2 and 3 to the previous and next
    // appointment. For an appointment spread over several rows the target is the first cell that
    // lists it.
    const Step steps[] = {
        {41, 1, 3, 2, 43},  // next alert skips the appointment 42
        {43, 1, 3, 2, 44},  // same cell, next entry
        {44, 0, 3, 2, 43},
        {43, 0, 1, 1, 41},
        {41, 3, 5, 1, 42},
        {42, 3, 5, 3, 45},  // next appointment: found column by column
        {45, 3, 7, 3, 46},  // 46 first appears on row 7 of Wednesday
        {46, 2, 5, 3, 45},
        {45, 2, 5, 1, 42},
        {47, 3, 25, 7, 48},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(std::to_string(s.from) + " button " + std::to_string(s.button));
        // Each step sets its own starting record, so a failure in one does not shift those that
        // follow.
        w.evCourant = s.from;
        QTest::mouseClick(w.cmdScroll[s.button], Qt::LeftButton);
        EXPECT_EQ(w.MSHF->Row(), s.row);
        EXPECT_EQ(w.MSHF->Col(), s.col);
        EXPECT_EQ(w.evCourant, s.reached);
        QTextEdit *box = w.rtbOut[s.button >= 2 ? 1 : 0];
        EXPECT_TRUE(box->toPlainText().contains(QStringLiteral("[n° %1]").arg(s.reached)));
    }
    EXPECT_EQ(w.txtDate->text(), "14/03/2005");
}

TEST_F(PlannerScrollTest, NextRecordInAnotherWeekMovesTheGridAndSelectsIt) {
    frmHebdo &w = loaded();
    w.show();
    w.evCourant = 44;
    // The target is not in the grid yet: the week changes first, and the record waits in
    // evASelectionner until the new fill is over.
    QTest::mouseClick(w.cmdScroll[1], Qt::LeftButton);  // 49, on Monday 21/03
    EXPECT_EQ(w.txtDate->text(), "21/03/2005");
    EXPECT_EQ(w.evASelectionner, 49);
    EXPECT_EQ(w.evCourant, 44);  // changed only by the selection at the end of the fill
    waitFill(w);
    EXPECT_EQ(w.MSHF->Row(), 3);
    EXPECT_EQ(w.MSHF->Col(), 1);
    EXPECT_EQ(w.evCourant, 49);
    EXPECT_TRUE(w.rtbOut[0]->toPlainText().startsWith("[n° 49]"));

    // From the last record the search starts at that record itself.
    w.evCourant = 50;
    QTest::mouseClick(w.cmdScroll[1], Qt::LeftButton);
    EXPECT_EQ(w.txtDate->text(), "04/04/2005");
    waitFill(w);
    EXPECT_EQ(w.evCourant, 50);
    // No appointment after it: nothing happens.
    QTest::mouseClick(w.cmdScroll[3], Qt::LeftButton);
    EXPECT_EQ(w.txtDate->text(), "04/04/2005");
    EXPECT_FALSE(w.TimerFeel->isActive());
}

}  // namespace

namespace {

// With the editor loaded, the planner takes the record count from its index
// and waits while it works.
class PlannerWithEditorTest : public PlannerFillTest {
protected:
    frmAgenda &editor() {
        frmAgenda &ag = Forms::get<frmAgenda>();
        editor::Timer1(ag)->stop();  // no alert window in the middle of the test
        return ag;
    }
};

TEST_F(PlannerWithEditorTest, FillWaitsWhileTheAgendaIsBusy) {
    frmAgenda &ag = editor();
    ASSERT_EQ(editor::cmbNameEvent(ag)->count(), 50);
    ag.clicEnab = false;
    // loaded() is not used here because it waits for the fill, which cannot finish while clicEnab
    // is false.
    frmHebdo &w = Forms::get<frmHebdo>();
    pumpEvents(50);  // five ticks of the 10 ms fill timer: none may fill while the agenda is busy
    EXPECT_TRUE(w.TimerFeel->isActive());
    // Still at the first record: the ticks that found the agenda busy did not advance the reading
    // position.
    EXPECT_EQ(w.prochainEv, 1);
    EXPECT_EQ(w.MSHF->TextMatrix(3, 2), "");
    ag.clicEnab = true;
    waitFill(w);
    EXPECT_EQ(w.MSHF->TextMatrix(3, 2), "43, 44, ");
    EXPECT_EQ(w.prochainEv, 49);
}

// The number typed is trimmed and brought into the range 1 to 50: "-4" gives 1 and "999" gives 50.
// Record 1 is dated Tuesday 01/03, hence Monday 28/02. The editor shows the record and the planner
// selects it after its fill.
TEST_F(PlannerWithEditorTest, RecordNumberJumpShowsTheRecordAndItsWeek) {
    frmAgenda &ag = editor();
    frmHebdo &w = loaded();
    w.show();
    const std::tuple<const char *, long, const char *> cases[] = {
        {"0", 1, "28/02/2005"}, {"-4", 1, "28/02/2005"}, {"999", 50, "04/04/2005"}, {" 45 ", 45, "14/03/2005"},
    };
    for (const auto &[typed, numero, monday] : cases) {
        SCOPED_TRACE(typed);
        w.txtEvSearch->setText(typed);
        QTest::keyClick(w.txtEvSearch, Qt::Key_Return);
        EXPECT_EQ(ag.lastShownEvent(), numero);
        EXPECT_EQ(w.txtDate->text(), monday);
        EXPECT_EQ(w.evASelectionner, numero);
        waitFill(w);
    }
    EXPECT_EQ(w.MSHF->Row(), 5);
    EXPECT_EQ(w.MSHF->Col(), 3);

    // Not a number, or the agenda at work: nothing happens.
    w.txtEvSearch->setText("abc");
    QTest::keyClick(w.txtEvSearch, Qt::Key_Return);
    // 45 is left from the last case above, so an unchanged value shows that the entry was ignored.
    EXPECT_EQ(ag.lastShownEvent(), 45);
    ag.clicEnab = false;
    w.txtEvSearch->setText("1");
    QTest::keyClick(w.txtEvSearch, Qt::Key_Return);
    EXPECT_EQ(ag.lastShownEvent(), 45);
    ag.clicEnab = true;
}

TEST_F(PlannerWithEditorTest, SearchTextGoesToTheEditorAndAResultMovesTheWeek) {
    frmAgenda &ag = editor();
    frmHebdo &w = loaded();
    w.show();
    w.cmbSearch->lineEdit()->clear();
    QTest::keyClicks(w.cmbSearch->lineEdit(), "soir");
    EXPECT_EQ(editor::cmbDate(ag)->currentText(), "soir");

    // The editor's search fills the list while clicks are off.
    ag.clicEnab = false;
    w.cmbSearch->clear();
    // The item's data is the record number, which is what choosing the item uses to find the
    // record.
    w.cmbSearch->addItem("20/03/2005 Soirée", 48);
    w.cmbSearch->setEditText("vide");
    ag.clicEnab = true;
    EXPECT_EQ(editor::cmbDate(ag)->currentText(), "soir");

    // Moves to a week in January first, so that the return to 14/03 can only come from the chosen
    // result.
    w.MonthView1_DateClick(QDate(2005, 1, 5));
    waitFill(w);
    emit w.cmbSearch->activated(0);
    EXPECT_EQ(ag.lastShownEvent(), 48);
    EXPECT_EQ(w.txtDate->text(), "14/03/2005");
    EXPECT_EQ(w.evASelectionner, 48);
    waitFill(w);
    EXPECT_EQ(w.MSHF->Row(), 25);
    EXPECT_EQ(w.MSHF->Col(), 7);
}

TEST_F(PlannerWithEditorTest, MenuAndImportButtonOpenTheirWindows) {
    frmAgenda &ag = editor();
    frmHebdo &w = loaded();
    w.show();
    QTest::mouseClick(w.MSHF->viewport(), Qt::LeftButton, {}, cellCentre(w, 3, 2));
    w.MenuEdit->trigger();
    frmHebdoEdit *list = Forms::find<frmHebdoEdit>();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->windowTitle(), "Agenda : Editer un événement");
    // Both windows are disabled while the list is open, so that the agenda cannot be changed from
    // behind it. Closing the list must enable both again.
    EXPECT_FALSE(w.isEnabled());
    EXPECT_FALSE(ag.isEnabled());
    list->close();
    EXPECT_TRUE(w.isEnabled());
    EXPECT_TRUE(ag.isEnabled());

    QTest::mouseClick(w.cmdImport, Qt::LeftButton);
    ASSERT_NE(Forms::find<frmImport>(), nullptr);
    EXPECT_TRUE(Forms::find<frmImport>()->isVisible());
}

// Covers the whole path from a block selected upwards to the record written in the file. Rows 8 to
// 10 of column 2 stand for the slots 11:30, 12:00 and 12:30 on Tuesday.
TEST_F(PlannerWithEditorTest, AddCommandsCreateTheEventAtTheSelectedSlot) {
    frmAgenda &ag = editor();
    frmHebdo &w = loaded();
    w.show();
    // Tuesday 15/03, 11:30 to 12:30, dragged from the bottom.
    QTest::mouseClick(w.MSHF->viewport(), Qt::LeftButton, {}, cellCentre(w, 10, 2));
    QTest::mouseClick(w.MSHF->viewport(), Qt::LeftButton, Qt::ShiftModifier, cellCentre(w, 8, 2));
    QTest::mousePress(w.MSHF->viewport(), Qt::RightButton, {}, cellCentre(w, 9, 2));
    ASSERT_TRUE(w.menuRdvAdd->isEnabled());
    w.menuGrille->hide();
    w.menuRdvAdd->trigger();
    ASSERT_EQ(editor::cmbNameEvent(ag)->count(), 51);

    const QByteArray bytes = readFile("agenda/agenda.dat");
    // The file is a plain sequence of records of kLength bytes, so its size gives their count and
    // record i starts at i * kLength.
    ASSERT_EQ(bytes.size(), 51 * EvAgenda::kLength);
    bool found = false;
    // Searches by title instead of assuming where the new record was inserted.
    for (int i = 0; i < 51; ++i) {
        const EvAgenda ev = EvAgenda::fromBytes(bytes.mid(i * EvAgenda::kLength, EvAgenda::kLength));
        if (ev.titre.trimmed() != "titre du rendez-vous")
            continue;
        found = true;
        EXPECT_EQ(ev.date(), QDate(2005, 3, 15));
        EXPECT_EQ(ev.heureDebut, "11:30:00");
        // The slot after the block begins at 13:00. The fill includes the row of the end time, so
        // ending at 13:00 would also occupy row 11.
        EXPECT_EQ(ev.heureFin, "12:59:00");  // one minute before the slot after the block
        EXPECT_EQ(ev.codeRappel, -9);
    }
    EXPECT_TRUE(found);
}

TEST_F(PlannerWithEditorTest, TooltipSwitchTurnsBetweenOffAndOnOnly) {
    frmAgenda &ag = editor();
    frmHebdo &w = loaded();
    w.show();
    // Near the left edge, on the check mark itself, so the click does not depend on the width of
    // the label.
    const QPoint box(6, w.chkOption->height() / 2);
    // The editor's load gives both switches its setting.
    EXPECT_EQ(w.chkOption->checkState(), editor::chkOption(ag)->checkState());
    // The starting state comes from the stored setting, so the switch is first brought to off.
    if (w.chkOption->checkState() != Qt::Unchecked)
        QTest::mouseClick(w.chkOption, Qt::LeftButton, {}, box);
    ASSERT_EQ(w.chkOption->checkState(), Qt::Unchecked);
    EXPECT_EQ(editor::chkOption(ag)->checkState(), Qt::Unchecked);
    EXPECT_EQ(w.chkOptionValue(), 0);
    EXPECT_EQ(w.cmdActu->toolTip(), "");
    EXPECT_EQ(w.MSHF->toolTip(), "");
    EXPECT_EQ(w.TxtHdeb[0]->toolTip(), "");
    EXPECT_EQ(Registry::read("Agenda\\Settings\\chkBullesAide"), "0");
    // The switch itself and the two search boxes keep their bubbles.
    EXPECT_EQ(w.chkOption->toolTip(), "Activer/ Désactiver les bulles d'aide");
    EXPECT_EQ(w.txtEvSearch->toolTip(), "Tapez le n° de l'événement à trouver");
    EXPECT_EQ(w.cmbSearch->toolTip(), "Taper votre recherche ici puis cliquez dans la liste");

    // A Qt check box with three states goes from unchecked to partly checked on a click. Here one
    // click has to reach Checked directly, in both windows and in the registry.
    QTest::mouseClick(w.chkOption, Qt::LeftButton, {}, box);
    EXPECT_EQ(w.chkOption->checkState(), Qt::Checked);
    EXPECT_EQ(editor::chkOption(ag)->checkState(), Qt::Checked);
    EXPECT_EQ(w.chkOptionValue(), 1);
    EXPECT_EQ(w.cmdActu->toolTip(), "Actualiser la grille");
    EXPECT_EQ(w.OptReso[3]->toolTip(), "Résoltion de la grille");
    EXPECT_EQ(w.cmdScroll[1]->toolTip(), "Alerte Suivante");
    EXPECT_EQ(Registry::read("Agenda\\Settings\\chkBullesAide"), "1");

    QTest::mouseClick(w.chkOption, Qt::LeftButton, {}, box);
    EXPECT_EQ(w.chkOption->checkState(), Qt::Unchecked);  // never grey from a click
}

// The editor's load sets its switch from the registry; the planner (made hidden at
// start for its list of remote agendas) shows the same switch and its tooltips.
TEST_F(PlannerWithEditorTest, TheSwitchSetAtStartReachesThePlanner) {
    const struct {
        const char *stored;
        Qt::CheckState state;
        const char *bubble;
    } cases[] = {{"0", Qt::Unchecked, ""}, {"1", Qt::Checked, "Actualiser la grille"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.stored);
        // Written before the editor is created, because the setting is read when it loads; the
        // planner then receives the state from the editor.
        Registry::write("Agenda\\Settings\\chkBullesAide", c.stored);
        frmAgenda &ag = editor();
        EXPECT_EQ(editor::chkOption(ag)->checkState(), c.state);
        frmHebdo &w = loaded();
        EXPECT_EQ(w.chkOption->checkState(), c.state);
        EXPECT_EQ(w.cmdActu->toolTip(), QString::fromUtf8(c.bubble));
        // Both windows are unloaded and their deletion completed, so that the second case builds
        // new ones and reads the new value.
        Forms::unload<frmHebdo>();
        Forms::unload<frmAgenda>();
        pumpEvents(0);  // the windows' deferred deletions
    }
}

}  // namespace
