// The about box: its fade, its closing and its labels.
#include "ShellFixture.h"

#include "platform/DataRoot.h"
#include "agenda/settings/frmClean.h"
#include "shell/frmSplash.h"

#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QTest>
#include <QTimer>

namespace {
// Qt holds the opacity as a fraction from 0 to 1, so it is scaled back to the 0..255 range the
// fade counts in. Rounding matters: a fraction stored for 8 that comes back a hair low would
// otherwise be cut to 7.
int shownOpacity(const frmSplash &box) { return qRound(box.windowOpacity() * 255); }
}  // namespace

// The tests call TimerSplash_Timer() themselves and move Clock by hand, so neither the number of
// fade steps nor the ten-second limit depends on how fast the machine runs.
class SplashTest : public ShellTest {
protected:
    // Starts the program with a frozen clock and takes the fade over by hand.
    frmMain &startFrozen(const QDateTime &when) {
        // The clock is frozen before start(), so the start and the first tick read the same
        // moment.
        Clock::setFixed(when);
        frmMain &m = start();
        // A real tick arriving between two manual ones would add an uncounted fade step.
        m.TimerSplash->stop();
        return m;
    }
};

// The first tick shows 8 and each later one adds 5, so tick n shows 8 + 5 * (n - 1); tick 50 gives
// 8 + 245 = 253.
TEST_F(SplashTest, FadeRisesByFiveUpTo253ThenHolds) {
    frmMain &m = startFrozen(QDateTime(QDate(2026, 3, 14), QTime(10, 0, 0)));
    EXPECT_FALSE(Forms::exists<frmSplash>());  // created by the first tick

    std::vector<int> seen;
    // Fifty rising ticks, then three more to see the value hold. The opacity of tick n lands in
    // seen[n - 1].
    for (int tick = 1; tick <= 53; ++tick) {
        m.TimerSplash_Timer();
        ASSERT_TRUE(Forms::exists<frmSplash>());
        seen.push_back(shownOpacity(*Forms::find<frmSplash>()));
    }
    EXPECT_EQ(seen[0], 8);
    EXPECT_EQ(seen[1], 13);
    EXPECT_EQ(seen[2], 18);
    EXPECT_EQ(seen[49], 253);  // 50th tick
    EXPECT_EQ(seen[50], 253);  // then 258 is refused: the box stays at 253
    EXPECT_EQ(seen[52], 253);
    // Stops at index 49, the last rise; from index 50 on the difference is 0.
    for (int i = 1; i < 50; ++i)
        EXPECT_EQ(seen[i] - seen[i - 1], 5) << i;
    EXPECT_TRUE(Forms::find<frmSplash>()->isVisible());
}

TEST_F(SplashTest, ClosesAfterTenSeconds) {
    frmMain &m = startFrozen(QDateTime(QDate(2026, 3, 14), QTime(10, 0, 0)));
    // startFrozen() stopped the timer. It runs again here so that the last check proves the
    // handler stops it; no event loop turns in this test, so only the direct calls tick.
    m.TimerSplash->start();
    m.TimerSplash_Timer();
    frmSplash *box = Forms::find<frmSplash>();
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isVisible());

    Clock::advance(10);  // exactly ten seconds: still there
    m.TimerSplash_Timer();
    EXPECT_TRUE(Forms::exists<frmSplash>());
    EXPECT_TRUE(m.TimerSplash->isActive());

    // Eleven seconds in all: the limit must be passed, not just reached.
    Clock::advance(1);
    m.TimerSplash_Timer();
    EXPECT_FALSE(Forms::exists<frmSplash>());
    EXPECT_FALSE(m.TimerSplash->isActive());
}

// Time of day alone would go wrong here: from 23:59:55 to 00:00:02 it falls by 86393 seconds,
// although only 7 have passed. The date has to count too.
TEST_F(SplashTest, FadeStartedBeforeMidnightStillEndsTenSecondsLater) {
    frmMain &m = startFrozen(QDateTime(QDate(2026, 12, 31), QTime(23, 59, 55)));
    m.TimerSplash->start();
    m.TimerSplash_Timer();
    Clock::advance(7);  // 00:00:02 the next day
    m.TimerSplash_Timer();
    EXPECT_TRUE(Forms::exists<frmSplash>());
    // 7 + 4 = 11 seconds since the first tick, so the box must close.
    Clock::advance(4);
    m.TimerSplash_Timer();
    EXPECT_FALSE(Forms::exists<frmSplash>());
    EXPECT_FALSE(m.TimerSplash->isActive());
}

TEST_F(SplashTest, ClickClosesItAndItDoesNotComeBackInThatFade) {
    frmMain &m = startFrozen(QDateTime(QDate(2026, 3, 14), QTime(10, 0, 0)));
    m.TimerSplash->start();
    m.TimerSplash_Timer();
    m.TimerSplash_Timer();
    ASSERT_TRUE(Forms::exists<frmSplash>());
    QTest::mouseClick(Forms::find<frmSplash>(), Qt::LeftButton);
    // Lets events queued by the click run before the box is looked for.
    pumpEvents(0);
    EXPECT_FALSE(Forms::exists<frmSplash>());

    // The clock has not moved, so these ticks still belong to the same fade. A handler that
    // created the box whenever it was missing would bring it back here.
    for (int i = 0; i < 20; ++i)
        m.TimerSplash_Timer();
    EXPECT_FALSE(Forms::exists<frmSplash>());
    EXPECT_TRUE(m.TimerSplash->isActive());  // runs on until the ten seconds are over
    Clock::advance(11);
    m.TimerSplash_Timer();
    EXPECT_FALSE(m.TimerSplash->isActive());
}

TEST_F(SplashTest, AboutDuringTheFadeRestartsItWithoutASecondWindow) {
    frmMain &m = startFrozen(QDateTime(QDate(2026, 3, 14), QTime(10, 0, 0)));
    // Ten ticks: 8 + 5 * 9 = 53, the opacity expected below.
    for (int i = 0; i < 10; ++i)
        m.TimerSplash_Timer();
    frmSplash *box = Forms::find<frmSplash>();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(shownOpacity(*box), 53);

    Clock::advance(8);
    // About starts both the opacity and the ten seconds afresh: the next tick shows 8 again
    // instead of 58.
    m.MenuAbout->trigger();
    m.TimerSplash_Timer();
    // The same pointer as before the restart: the open box is reused, not replaced.
    EXPECT_EQ(Forms::find<frmSplash>(), box);
    EXPECT_EQ(shownOpacity(*box), 8);
    EXPECT_EQ(m.findChildren<frmSplash *>().size(), 0);

    Clock::advance(9);  // 17 s after the first start, 9 after the restart
    m.TimerSplash_Timer();
    EXPECT_TRUE(Forms::exists<frmSplash>());
    // 9 + 2 = 11 seconds after the restart, so the limit counted from there is passed.
    Clock::advance(2);
    m.TimerSplash_Timer();
    EXPECT_FALSE(Forms::exists<frmSplash>());
}

// The one fade test that leaves the timer running, so it waits for real ticks instead of calling
// the handler.
TEST_F(SplashTest, FadeRunsOnItsTimerFromStartUp) {
    start();
    ASSERT_TRUE(waitFor([] { return Forms::exists<frmSplash>() && Forms::find<frmSplash>()->isVisible(); }));
    // More than 13 takes at least the third tick (8, 13, 18), which shows that the timer repeats.
    // The box is looked up anew at each poll, as it could close meanwhile.
    EXPECT_TRUE(waitFor([] { return Forms::exists<frmSplash>() && shownOpacity(*Forms::find<frmSplash>()) > 13; }));
}

TEST_F(SplashTest, LooksAndLabels) {
    // The box is created directly, without start(), so no fade touches it while its looks are
    // checked.
    frmSplash &box = Forms::get<frmSplash>();
    EXPECT_EQ(box.size(), QSize(300, 192));
    EXPECT_TRUE(box.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(box.lblVersion->text(), "V1.0.1");
    EXPECT_EQ(box.lblVersion->font().family(), "Arial");
    EXPECT_TRUE(box.lblVersion->font().italic());
    EXPECT_DOUBLE_EQ(box.lblVersion->font().pointSizeF(), 12.0);
    EXPECT_EQ(box.lblVersion->pos(), QPoint(40, 96));
    EXPECT_EQ(box.lblVersion->palette().color(QPalette::WindowText), QColor(255, 255, 192));
    EXPECT_EQ(box.labYear->palette().color(QPalette::WindowText), QColor(255, 255, 192));
    EXPECT_DOUBLE_EQ(box.labYear->font().pointSizeF(), 9.75);
    EXPECT_TRUE(box.labYear->alignment() & Qt::AlignRight);
    EXPECT_LE(box.labYear->geometry().right(), box.width());  // grown to the left, inside the box

    // This test program's folder holds "corvane" only when the program was built too.
    const QString date = frmSplash::programFileDate(QFileInfo(DataRoot::executablePath()).absolutePath());
    // The date is worked out by the same function the next test checks against a known file, so
    // this line only tests how the label uses it.
    EXPECT_EQ(box.labYear->text(), date.isEmpty() ? QString("annee") : "Compilé le " + date);
}

TEST_F(SplashTest, ProgramFileDateComesFromTheFileNamedCorvane) {
    QTemporaryDir folder;
    EXPECT_EQ(frmSplash::programFileDate(folder.path()), QString());  // no such file: "annee" stays

    // A name that merely begins with "corvane" does not count; the match must be exact.
    QFile other(folder.path() + "/corvane-renamed");
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.close();
    EXPECT_EQ(frmSplash::programFileDate(folder.path()), QString());

    QFile program(folder.path() + "/corvane");
    ASSERT_TRUE(program.open(QIODevice::ReadWrite));
    program.write("x");
    // The written byte must reach the disk before the time is set; flushed later, at close(), it
    // would move the modification time to now.
    program.flush();
    // Day 5 and month 3 differ, so a swapped order would show in the result. At 23:30 local time,
    // a shift to a later time zone would show as the 6th.
    ASSERT_TRUE(program.setFileTime(QDateTime(QDate(2024, 3, 5), QTime(23, 30)), QFileDevice::FileModificationTime));
    program.close();
    EXPECT_EQ(frmSplash::programFileDate(folder.path()), "05/03/2024");
}

// The cleaning reminder opens during the start, just before the about box: the
// about box must not cover it.
TEST_F(SplashTest, TheCleaningReminderStaysAboveTheAboutBox) {
    // The bound is included, so this writes one backup more than the threshold. They must be there
    // before start(), which is when the reminder decides to open.
    for (int i = 0; i <= frmClean::kReminderThreshold; ++i)
        writeFile(QStringLiteral("agenda/sauvegardes/2026-3-%1_08'00'00_agenda.dat").arg(i), "x");
    start();
    frmClean *reminder = Forms::find<frmClean>();
    ASSERT_NE(reminder, nullptr);
    ASSERT_TRUE(reminder->isVisible());
    // What happens to the reminder's place in the stack once the about box is up.
    struct Watch : QObject {
        bool raisedAfterAbout = false;
        bool eventFilter(QObject *, QEvent *e) override {
            // Only a change of stacking order that comes while the about box is visible counts;
            // the reminder's own opening does not.
            if (e->type() == QEvent::ZOrderChange && Forms::exists<frmSplash>() && Forms::find<frmSplash>()->isVisible())
                raisedAfterAbout = true;
            // False passes the event on, so watching does not alter the reminder.
            return false;
        }
    } watch;
    reminder->installEventFilter(&watch);
    ASSERT_TRUE(waitFor([] { return Forms::exists<frmSplash>() && Forms::find<frmSplash>()->isVisible(); }));
    EXPECT_TRUE(watch.raisedAfterAbout);
    EXPECT_TRUE(reminder->isVisible());
    reminder->removeEventFilter(&watch);
}
