// Every window that changes the agenda goes through its engine, which announces
// each change once; the planner refills its week from that announcement alone.
#include "support/PlannerFixtures.h"
#include "support/EditorControls.h"
#include "support/TestEnv.h"

#include "agenda/core/AlertScheduler.h"
#include "agenda/core/frmAgenda.h"
#include "agenda/core/frmAlert.h"
#include "agenda/engine/AgendaEngine.h"
#include "agenda/planner/frmHebdo.h"
#include "agenda/planner/frmHebdoEdit.h"
#include "agenda/planner/frmImport.h"
#include "platform/Clock.h"

#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStringEncoder>
#include <QTest>

namespace {

using namespace planner_fixtures;
using Change = AgendaEngine::Change;

// The week of Monday 14/03/2005 from 08:00 by 30 minutes: 09:00 is row 3, 10:00 row 5.
EvAgenda evCafe() { return record(QDate(2005, 3, 14), "10:00:00", "        ", -7, "Café"); }          // col 1, row 5
// Rows count half hours from 08:00 at row 1, so 14:00 is 12 steps further, at row 13.
EvAgenda evCourrier() { return record(QDate(2005, 3, 15), "09:00:00", "        ", -7, "Courrier"); }  // col 2, row 3
EvAgenda evTrain() { return record(QDate(2005, 3, 16), "14:00:00", "        ", -7, "Train"); }        // col 3, row 13

// Two things are watched: `changes` collects each announcement of the shared engine, and the
// planner's grid shows whether it reloaded without being asked by the test.
class AgendaChangesTest : public CorvaneTest {
protected:
    void SetUp() override {
        CorvaneTest::SetUp();
        Clock::setFixed(QDateTime(QDate(2005, 3, 16), QTime(9, 0)));
        writeFile("agenda/agenda.dat", recordFile({evCafe(), evCourrier(), evTrain()}));
        editor = &Forms::get<frmAgenda>();
        editor::Timer1(*editor)->stop();  // the test gives the alert's seconds
        planner = &Forms::get<frmHebdo>();
        planner->show();
        waitFill(*planner);
        // Connected after the first fill, so that the list starts empty and holds only what a test
        // causes.
        QObject::connect(&AgendaEngine::shared(), &AgendaEngine::changed, planner,
                         [this](Change c) { changes << c; });
        dialogs->clear();
    }

    // The planner refilled on its own: its grid shows the file as it is now.
    void expectRefilledWith(int row, int col, const QString &text) {
        // The running timer is the sign that the announcement reached the planner. It must be
        // checked before waitFill, which lets the refill finish.
        EXPECT_TRUE(planner->TimerFeel->isActive());
        waitFill(*planner);
        EXPECT_EQ(planner->MSHF->TextMatrix(row, col), text);
    }

    frmAgenda *editor = nullptr;
    frmHebdo *planner = nullptr;
    QList<Change> changes;
};

TEST_F(AgendaChangesTest, TheEditorsSaveAndDelete) {
    // Events are numbered from 1 in file order: 1 is Café, 2 is Courrier. A grid cell lists those
    // numbers, so "1, " in row 3, column 1 is Café on Monday at 09:00.
    editor->AfficheEvent(1);
    editor::txtHeure(*editor)[0]->setText("09:00:00");  // Café moves to 09:00
    editor->cmdValid_Click();
    EXPECT_EQ(changes, QList<Change>{Change::Record});
    expectRefilledWith(3, 1, "1, ");

    changes.clear();
    dialogs->answer(Msg::Yes);
    editor->AfficheEvent(2);
    editor->cmdDel_Click();
    EXPECT_EQ(changes, QList<Change>{Change::Record});
    expectRefilledWith(3, 2, "");
}

TEST_F(AgendaChangesTest, TheAlertsStartAndEnd) {
    QByteArray data = readFile("agenda/agenda.dat");
    EvAgenda train = evTrain();
    train.codeRappel = 7;  // due at 14:00
    // Keeps the first two records byte for byte and replaces the third, Train. The editor must
    // then load the file again, and its timer is stopped once more so that alertCheck below is the
    // only tick.
    writeFile("agenda/agenda.dat", data.left(2 * EvAgenda::kLength) + train.toBytes());
    editor->LoadVar();
    editor::Timer1(*editor)->stop();
    changes.clear();
    // One second past the due time.
    Clock::setFixed(QDateTime(QDate(2005, 3, 16), QTime(14, 0, 1)));
    editor->alertCheck();
    ASSERT_NE(Forms::find<frmAlert>(), nullptr);
    EXPECT_EQ(changes, QList<Change>{Change::InPlace});
    QTest::mouseClick(Forms::find<frmAlert>()->cmdClose, Qt::LeftButton);
    // Showing the alert announced InPlace; closing it adds one Record, and nothing else.
    EXPECT_EQ(changes, (QList<Change>{Change::InPlace, Change::Record}));
    expectRefilledWith(13, 3, "3, ");
}

TEST_F(AgendaChangesTest, ThePlannersDeleteOfSeveralEvents) {
    // Row 5, column 1 is Monday at 10:00, where Café stands, so the list opens with one item.
    planner->MSHF->setRow(5);
    planner->MSHF->setCol(1);
    planner->menuDel->trigger();
    frmHebdoEdit *list = Forms::find<frmHebdoEdit>();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->LstItems->count(), 1);
    QTest::mouseClick(list->cmdSelect[1], Qt::LeftButton);
    QTest::mouseClick(list->cmdOk, Qt::LeftButton);
    EXPECT_EQ(changes, QList<Change>{Change::Deleted});
    expectRefilledWith(5, 1, "");
    EXPECT_EQ(titles(readFile("agenda/agenda.dat")), "Courrier|Train");
}

TEST_F(AgendaChangesTest, TheImport) {
    const QString chemin = tmp->path() + "/import.txt";
    QFile f(chemin);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The header has accented letters, so the text is encoded in the code page of the exchange
    // file and not in UTF-8.
    QStringEncoder enc("windows-1252");
    f.write(QByteArray(enc.encode(QStringLiteral(
        "\"Titre Evénement\";\"Date\";\"Heure Début\";\"Heure fin/save\";\"Commentaire\";\"n° image\";"
        "\"Code Rappel\";\"Beep\";\"RappelSave\"\r\n"
        "\"Garage\";\"17/03/2005\";\"08:00:00\";\"09:00:00\";\"\";\"12\";\"-9\";\"0\";\"0\";\r\n"))));
    f.close();
    frmImport::ouvrir();
    frmImport &w = Forms::get<frmImport>();
    dialogs->answerText(chemin);
    QTest::mouseClick(w.CmdSource, Qt::LeftButton);
    ASSERT_TRUE(w.cmdOk->isEnabled());
    QTest::mouseClick(w.cmdOk, Qt::LeftButton);
    EXPECT_EQ(changes, QList<Change>{Change::Imported});
    // 17/03/2005 is the Thursday, column 4, and 08:00 is row 1. The event comes after the three
    // others, as number 4; with code -9 it shows an R before the number.
    expectRefilledWith(1, 4, "R4, ");
}

}  // namespace
