// The Back Up window under a real pointer: the cursor is moved as the desktop moves
// it (QTest::mouseMove sets the cursor's place, and Qt sends the leave, enter and
// move events from the widget the pointer was last over), so that hiding a task's
// frame under the pointer makes Qt send the pointer's enter again, as it does on a desktop.
#include "support/FileFixtures.h"
#include "support/TestEnv.h"

#include "common/Forms.h"
#include "platform/Clock.h"
#include "services/frmBackUp.h"
#include "services/message.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

using file_fixtures::put;
using file_fixtures::tree;

// Counts the pointer's enter events reaching the task row during one move. Past a
// bound it swallows them: an endless echo then ends as a failed test, not a stack overflow.
class EnterEcho : public QObject {
public:
    explicit EnterEcho(QWidget *row) : row_(row) { qApp->installEventFilter(this); }
    ~EnterEcho() override { qApp->removeEventFilter(this); }
    void restart() {
        count_ = 0;
        cut = false;
    }
    int count() const { return count_; }
    bool cut = false;  // the bound was passed since the last restart

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() != QEvent::Enter || !watched->isWidgetType())
            return false;
        auto *w = static_cast<QWidget *>(watched);
        if (w != row_ && !row_->isAncestorOf(w))
            return false;
        if (++count_ <= kBound)
            return false;
        cut = true;
        return true;
    }

private:
    // A move from one widget onto a task button enters the row and the button: a
    // handful of echoes of the window's own changes would already be a fault.
    static constexpr int kBound = 40;
    QWidget *row_;
    int count_ = 0;
};

}  // namespace

class BackupPointerTest : public CorvaneTest {
protected:
    void SetUp() override {
        CorvaneTest::SetUp();
        const QString root = tmp->path();
        src = root + "/src";
        for (int i = 0; i < 3; ++i)
            put(src + QString("/d%1/f%1.txt").arg(i), QByteArray(100 + i, 'x'), 1700000000);
        put(src + "/racine.txt", "r", 1700000000);
        for (const char *d : {"/dst0", "/dst29", "/src0"})
            QDir().mkpath(root + d);
        put(root + "/src0/zero.txt", "0", 1700000000);
        w = &Forms::get<frmBackUp>();
        w->move(40, 40);
        w->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
        echo = std::make_unique<EnterEcho>(w->Frame2);
    }
    void TearDown() override {
        echo.reset();
        CorvaneTest::TearDown();
    }

    // The pointer jumps to `pos` in `target` (its centre by default), as a hand moving fast does.
    void pointTo(QWidget *target, QPoint pos = {}) {
        echo->restart();
        QTest::mouseMove(target, pos.isNull() ? target->rect().center() : pos);
        EXPECT_FALSE(echo->cut) << "the window answered its own changes without end ("
                                << echo->count() << " enter events in one move)";
    }
    void clickHere(QWidget *target) {
        pointTo(target);
        QTest::mouseClick(target, Qt::LeftButton);
    }
    // Types a folder into a box as a hand does: pointer on it, click, keys; then clicks it once more.
    void typeFolder(QLineEdit *box, const QString &folder) {
        clickHere(box);
        box->selectAll();
        QTest::keyClicks(box, folder);
    }
    QList<int> shownFrames() const {
        QList<int> shown;
        for (int i = 0; i < frmBackUp::kNbTaches; ++i)
            if (w->f_fich[size_t(i)]->isVisible())
                shown.append(i);
        return shown;
    }
    // The window shows one task: its frame alone, its number in the list and on DEMARRER.
    void expectShows(int task, const char *where) {
        SCOPED_TRACE(where);
        EXPECT_EQ(shownFrames(), QList<int>{task});
        EXPECT_EQ(w->tacheCourante, task);
        EXPECT_EQ(w->cmbTache->currentIndex(), task);
        EXPECT_EQ(w->cmdCopy->text(), QString("DEMARRER Tache %1").arg(task));
    }
    // A point of Frame2 between the rows of buttons and its bottom edge: the frame itself.
    QPoint frameMargin() const { return {w->chkT[0]->x() + 3, w->chkT[0]->geometry().bottom() + 4}; }
    bool waitForTheCopy() {
        return waitFor([&] { return !w->copieEnCours() && !w->demarrerParcours && Forms::exists<message>(); }, 10000);
    }

    QString src;
    frmBackUp *w = nullptr;
    std::unique_ptr<EnterEcho> echo;
};

// The hand of the report: folders typed into task 29's boxes and each box clicked once
// more, the pointer onto task button "0" and a pixel further, then to DEMARRER.
// Through the frame's own edge the window shows the chosen task again; straight from
// the button it still shows task 0. Either way DEMARRER names the task shown and copies it.
TEST_F(BackupPointerTest, ATaskButtonUnderTheHandThenDemarrerCopiesTheTaskShown) {
    struct Case {
        const char *name;
        bool throughTheFrameEdge;
        int copied;
    };
    for (const Case c : {Case{"through the frame's edge", true, 29}, Case{"straight to DEMARRER", false, 0}}) {
        SCOPED_TRACE(c.name);
        const QString root = tmp->path();
        w->txtSource[0]->setText(root + "/src0");
        w->txtDestination[0]->setText(root + "/dst0");
        w->choisirTache(29);
        typeFolder(w->txtSource[29], src);
        typeFolder(w->txtDestination[29], root + "/dst29");
        clickHere(w->txtSource[29]);
        clickHere(w->txtDestination[29]);
        EXPECT_EQ(w->txtSource[29]->palette().color(QPalette::Base), w->palette().color(QPalette::Base));
        EXPECT_EQ(w->txtDestination[29]->palette().color(QPalette::Base), w->palette().color(QPalette::Base));

        pointTo(w->chkT[0], QPoint(5, 8));
        expectShows(0, "resting on button 0");
        EXPECT_EQ(w->tacheChoisie, 29);
        pointTo(w->chkT[0], QPoint(6, 9));
        expectShows(0, "moved a pixel inside button 0");
        if (c.throughTheFrameEdge) {
            pointTo(w->Frame2, frameMargin());
            expectShows(29, "on the frame's edge");
        }
        clickHere(w->cmdCopy);
        ASSERT_TRUE(waitForTheCopy());
        EXPECT_EQ(w->tacheCopiee, c.copied);
        const QString copied = root + (c.copied == 29 ? "/dst29" : "/dst0");
        const QString untouched = root + (c.copied == 29 ? "/dst0" : "/dst29");
        EXPECT_EQ(tree(copied), tree(c.copied == 29 ? src : root + "/src0"));
        EXPECT_TRUE(QDir(untouched).isEmpty());
        expectShows(c.copied, "after the copy");

        // The next case starts from empty destinations and no report.
        QDir(copied).removeRecursively();
        QDir().mkpath(copied);
        Forms::unload<message>();
        pointTo(w->Frame2, frameMargin());
    }
}

// A glide along the three rows, each way, from a folder box of the shown task: over a
// button the window shows that button's task, elsewhere in the frame the chosen one.
TEST_F(BackupPointerTest, AGlideOverTheThirtyButtonsShowsOneTaskAtEachStep) {
    w->choisirTache(29);
    const int y = w->chkT[0]->geometry().center().y();
    const int left = 2;
    const int right = w->Frame2->width() - 3;
    for (const bool forth : {true, false}) {
        SCOPED_TRACE(forth ? "left to right" : "right to left");
        clickHere(w->txtDestination[29]);
        int step = 0;
        for (int x = forth ? left : right; forth ? x <= right : x >= left; x += forth ? 1 : -1, ++step) {
            pointTo(w->Frame2, QPoint(x, y));
            int under = w->tacheChoisie;
            for (int i = 0; i < frmBackUp::kNbTaches; ++i)
                if (w->chkT[size_t(i)]->geometry().contains(QPoint(x, y)))
                    under = i;
            const std::string where = "x=" + std::to_string(x);
            expectShows(under, where.c_str());
            ASSERT_FALSE(::testing::Test::HasFailure()) << "at " << where;
            // Now and then the hand goes back to the folder boxes and returns.
            if (step % 97 == 50) {
                clickHere(w->txtSource[size_t(under)]);
                pointTo(w->Frame2, QPoint(x, y));
                expectShows(under, (where + " back from the boxes").c_str());
            }
        }
        EXPECT_EQ(w->tacheChoisie, 29);
    }
}

// Hiding the frame under a resting pointer (the list changed with the keys) and a task
// button ticked with the space bar while the pointer rests on a box: one frame each time.
TEST_F(BackupPointerTest, FramesHiddenUnderARestingPointerLeaveOneTaskShown) {
    w->choisirTache(29);
    clickHere(w->txtSource[29]);
    w->cmbTache->setFocus();
    QTest::keyClick(w->cmbTache, Qt::Key_Up);
    expectShows(28, "the list moved up under a pointer resting on task 29's box");
    EXPECT_EQ(w->tacheChoisie, 28);
    pointTo(w->txtSource[28]);
    w->chkT[7]->setFocus();
    QTest::keyClick(w->chkT[7], Qt::Key_Space);
    EXPECT_TRUE(w->chkT[7]->isChecked());
    expectShows(7, "button 7 ticked with the space bar");
    pointTo(w->chkT[12]);
    expectShows(12, "pointer onto button 12");
    pointTo(w->Frame2, frameMargin());
    expectShows(7, "pointer onto the frame's edge");
}

// A task shown by the hand between two tasks of a scheduled run, the pointer resting on
// its button until the run ends: the run's end shows the chosen task, and it alone.
TEST_F(BackupPointerTest, AButtonHoveredDuringAScheduledRunLeavesOneFrameAtItsEnd) {
    const QDate lundi(2026, 12, 14);
    Clock::setFixed(QDateTime(lundi, QTime(9, 0, 0)));
    const QString root = tmp->path();
    w->txtSource[2]->setText(src);
    w->txtDestination[2]->setText(root + "/dst29");
    w->chkT[2]->setChecked(true);
    w->txtSource[3]->setText(root + "/src0");
    w->txtDestination[3]->setText(root + "/dst0");
    w->chkT[3]->setChecked(true);
    w->jour[1]->setChecked(true);
    w->txtHeure->setText("08:59:00");
    w->choisirTache(20);
    w->Timer1->stop();
    bool hovered = false;
    for (int tick = 0; tick < 10000; ++tick) {
        w->Timer1_Timer();
        // Between the two tasks the buttons are enabled again: the hand rests on one.
        if (!hovered && w->tacheCopiee == 3 && w->lancerTacheSuivante && w->chkT[5]->isEnabled()) {
            Forms::unload<message>();  // the first task's report, off the pointer's way
            pointTo(w->chkT[5]);
            EXPECT_EQ(shownFrames(), QList<int>{5});
            hovered = true;
        }
        if (tick > 2 && !w->sauvegardeProgrammee)
            break;
    }
    ASSERT_TRUE(hovered);
    ASSERT_FALSE(w->sauvegardeProgrammee);
    expectShows(20, "after the scheduled run");
    EXPECT_EQ(tree(root + "/dst0"), tree(root + "/src0"));
}
