// The editor's date box and calendar under a real hand: the check made when
// the box is left moves the focus and the calendar, which must neither start the
// check again nor turn the calendar's pages under the click that left the box.
#include "support/EditorControls.h"
#include "agenda/core/frmAgenda.h"
#include "agenda/engine/AgendaFixtures.h"
#include "agenda/planner/MonthView.h"
#include "agenda/planner/frmHebdo.h"
#include "agenda/planner/frmImport.h"
#include "agenda/settings/frmParamAgenda.h"
#include "platform/Clock.h"
#include "support/TestEnv.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <functional>

using fixtures::ev;

namespace {

class EditorHandTest : public CorvaneTest {
protected:
    void SetUp() override {
        CorvaneTest::SetUp();
        Clock::setFixed(QDateTime(QDate(2030, 5, 1), QTime(8, 15, 42)));
        writeFile("tmp-agenda/lastClean.txt", "01/05/2030\r\nJJ/MM/AAAA\r\n");
        writeFile("agenda/agenda.dat", fixtures::file({ev(QDate(2030, 5, 6), "07:30:00", "Poubelles", 5)}));
    }

    frmAgenda &openEditor() {
        frmAgenda &f = Forms::get<frmAgenda>();
        f.show();
        QApplication::setActiveWindow(&f);
        pumpEvents(0);
        return f;
    }

    static void typeDate(frmAgenda &f, const QString &text) {
        QLineEdit *box = editor::txtDate(f);
        box->setFocus(Qt::MouseFocusReason);
        box->selectAll();
        QTest::keyClicks(box, text);
    }

    // The cell of a month page showing `day` of the page's own month, in the
    // page's view coordinates.
    static QPoint dayCell(QCalendarWidget *page, int day) {
        auto *view = page->findChild<QTableView *>();
        const QAbstractItemModel *m = view->model();
        bool inMonth = false;  // the first rows may end the month before
        for (int r = 0; r < m->rowCount(); ++r)
            for (int c = 0; c < m->columnCount(); ++c) {
                const int shown = m->index(r, c).data().toInt();
                if (shown == 1)
                    inMonth = true;
                if (inMonth && shown == day)
                    return view->visualRect(m->index(r, c)).center();
            }
        return {};
    }
};

}  // namespace

TEST_F(EditorHandTest, EnterInTheDateBoxChecksItOnceThoughItMovesTheFocus) {
    frmAgenda &f = openEditor();
    typeDate(f, QStringLiteral("15/08/2030"));
    QSignalSpy relisted(editor::listDay(f)->model(), &QAbstractItemModel::modelReset);
    QTest::keyClick(editor::txtDate(f), Qt::Key_Return);
    // One check: the day's list is made once, and the start time has the focus.
    EXPECT_EQ(relisted.count(), 1);
    EXPECT_TRUE(editor::txtHeure(f)[0]->hasFocus());
    EXPECT_EQ(editor::txtHeure(f)[0]->selectedText(), QStringLiteral("07:30:00"));
    EXPECT_EQ(editor::MonthView1(f)->value(), QDate(2030, 8, 15));
    EXPECT_EQ(editor::LabListDay(f)->text(), QStringLiteral("Tous les événements du 15/08/2030 :"));
    EXPECT_TRUE(dialogs->shown.empty());
}

TEST_F(EditorHandTest, AClickInTheCalendarAfterTypingADateTakesTheDayClicked) {
    struct Case {
        const char *typed;
        const char *why;
    } cases[] = {
        {"15/11/2031", "a date of another month"},
        {"31/02/2030", "a date that does not exist"},
        {"15/0", "a date half typed"},
    };
    frmAgenda &f = openEditor();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        dialogs->clear();
        MonthView *cal = editor::MonthView1(f);
        cal->setValue(QDate(2030, 5, 6));
        auto *page = cal->findChildren<QCalendarWidget *>().value(1);  // June 2030
        ASSERT_NE(page, nullptr);
        typeDate(f, QString::fromLatin1(c.typed));
        QSignalSpy clicked(cal, &MonthView::DateClick);
        QWidget *viewport = page->findChild<QTableView *>()->viewport();
        QTest::mouseClick(viewport, Qt::LeftButton, {}, dayCell(page, 12));
        ASSERT_EQ(clicked.count(), 1);
        EXPECT_EQ(clicked.at(0).at(0).toDate(), QDate(2030, 6, 12));
        EXPECT_EQ(editor::txtDate(f)->text(), QStringLiteral("12/06/2030"));
        EXPECT_TRUE(editor::txtDate(f)->hasFocus());
        EXPECT_EQ(cal->Year(), 2030);
        EXPECT_EQ(cal->Month(), 6);
        EXPECT_TRUE(dialogs->shown.empty());
    }
}

// A window already open behind another comes in front with the keys when its
// button is clicked again: what the user types next goes to it.
TEST_F(EditorHandTest, AButtonOpeningAWindowAlreadyOpenGivesItTheKeys) {
    frmAgenda &f = openEditor();
    frmHebdo &planner = Forms::get<frmHebdo>();
    const struct {
        QWidget *from;
        QPushButton *button;
        std::function<QWidget *()> window;
        const char *why;
    } cases[] = {
        {&f, editor::cmdHebdo(f), [] { return static_cast<QWidget *>(Forms::find<frmHebdo>()); }, "editor: planner"},
        {&f, editor::cmdParam(f), [] { return static_cast<QWidget *>(Forms::find<frmParamAgenda>()); },
         "editor: settings"},
        {&f, editor::cmdImport(f), [] { return static_cast<QWidget *>(Forms::find<frmImport>()); }, "editor: import"},
        {&planner, planner.cmdParam, [] { return static_cast<QWidget *>(Forms::find<frmParamAgenda>()); },
         "planner: settings"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        c.from->show();
        QTest::mouseClick(c.button, Qt::LeftButton);  // the first opening
        QWidget *w = c.window();
        ASSERT_NE(w, nullptr);
        ASSERT_TRUE(w->isVisible());
        c.from->raise();
        c.from->activateWindow();
        QApplication::setActiveWindow(c.from);
        ASSERT_EQ(QApplication::activeWindow(), c.from);
        QTest::mouseClick(c.button, Qt::LeftButton);  // open behind: again
        pumpEvents(0);
        EXPECT_EQ(QApplication::activeWindow(), w);
    }
}
