// The tray's Zaza Veza and music alarm items: enabled, each opening its one window.
#include "ShellFixture.h"

#include "platform/HiddenFlag.h"
#include "platform/SoundPlayer.h"
#include "services/frmMusicAlarm.h"
#include "services/frmTimeHide.h"

#include <QAction>
#include <QApplication>

namespace {

// Looks the action up by its object name and gives null when there is none, which is why the loop
// asserts on it before use.
QAction *item(const QString &name) { return Forms::get<frmMain>().findChild<QAction *>(name); }

}  // namespace

TEST_F(ShellTest, ZazaVezaAndTheMusicAlarmOpenFromTheTrayAsSingleWindows) {
    RecordingSound sound;
    FakeHiddenFlags flags;
    start();
    struct Case {
        const char *item;
        QString caption;
        // Looks the window up afresh at each call and gives null while it is not loaded; returning
        // QWidget lets two form types share one table.
        std::function<QWidget *()> find;
    };
    const std::vector<Case> cases = {
        {"MenuTimeHide", "Zaza Veza V2.1", [] { return static_cast<QWidget *>(Forms::find<frmTimeHide>()); }},
        {"MenuMusicAlarm", "music alarm V2.0", [] { return static_cast<QWidget *>(Forms::find<frmMusicAlarm>()); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.item);
        QAction *a = item(c.item);
        ASSERT_NE(a, nullptr);
        EXPECT_TRUE(a->isEnabled());
        EXPECT_EQ(c.find(), nullptr);  // not loaded at start-up
        a->trigger();
        QWidget *w = c.find();
        ASSERT_NE(w, nullptr);
        EXPECT_TRUE(w->isVisible());
        EXPECT_EQ(w->windowTitle(), c.caption);
        w->hide();  // as "Réduire" leaves it
        a->trigger();
        // The hidden window is the one shown again, so a second click on the item never makes a
        // second window.
        EXPECT_EQ(c.find(), w);
        EXPECT_TRUE(w->isVisible());
    }
}

TEST_F(ShellTest, ZazaVezaClosingItselfWhileOpeningShowsNothing) {
    FakeHiddenFlags flags;  // knows no path
    // The file must exist before the window opens, as its content is what makes the window close
    // itself.
    writeFile("hide.dat", "/parti\r\n08:00:00 09:00:00\r\n");
    start();
    item("MenuTimeHide")->trigger();
    EXPECT_EQ(dialogs->shown.size(), 1u);
    EXPECT_FALSE(Forms::exists<frmTimeHide>());
    // Lets a show that was queued before the form went away come through, if there is one.
    pumpEvents();
    // Forms no longer knows the window, so Qt's own list is searched for one left on screen.
    for (QWidget *w : QApplication::topLevelWidgets())
        EXPECT_FALSE(w->isVisible() && w->windowTitle() == "Zaza Veza V2.1");
}
