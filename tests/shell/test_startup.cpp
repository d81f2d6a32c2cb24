// Start-up order, single instance, icon states and animation, mouse messages, quit.
#include "ShellFixture.h"

#include "agenda/core/frmAgenda.h"
#include "agenda/planner/frmHebdo.h"
#include "agenda/settings/FtpMirror.h"
#include "agenda/settings/frmParamAgenda.h"
#include "platform/DataRoot.h"
#include "platform/SingleInstance.h"
#include "services/frmBackUp.h"
#include "shell/frmSplash.h"
#include "support/SettingsControls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

namespace {

// Which of the nine tray pictures the fake notification area shows (-1: none of them).
int shownPicture(const frmMain &m, const FakeNotificationArea &tray) {
    // Copies of a Qt image share their cacheKey, so this finds which list entry was handed to the
    // tray without comparing pixels. The result counts from 1: entry 0 is picture 1.
    for (int i = 0; i < m.ImageList2.size(); ++i)
        if (m.ImageList2.at(i).cacheKey() == tray.current.cacheKey())
            return i + 1;
    return -1;
}

// The remote agenda chosen in the mirror's settings.
void chooseRemote(const QString &name) {
    // Works on a copy, which takes effect only through applyPreferences(). The name goes last and
    // the index follows it: with two names already there, the new one gets index 2.
    FtpPreferences prefs = FtpMirror::instance().preferences();
    prefs.names << name;
    prefs.index = int(prefs.names.size()) - 1;
    FtpMirror::instance().applyPreferences(prefs);
}

}  // namespace

TEST_F(ShellTest, StartUpAddsTheIconAndLoadsTheServicesInOrder) {
    frmMain &m = start();
    ASSERT_FALSE(m.refusedAsSecondInstance());
    ASSERT_NE(tray, nullptr);
    // One add and no modify: the icon arrives with its picture and tooltip already set, not
    // corrected afterwards.
    EXPECT_EQ(tray->adds, 1);
    EXPECT_EQ(tray->modifies, 0);
    EXPECT_TRUE(tray->shown);
    EXPECT_EQ(tray->tip, "Corvane V1.0.1");
    EXPECT_EQ(shownPicture(m, *tray), 1);
    EXPECT_EQ(m.idIcon, 1);
    EXPECT_EQ(m.ImageList2.size(), 9);

    EXPECT_TRUE(Forms::exists<frmParamAgenda>());
    ASSERT_TRUE(Forms::exists<frmBackUp>());
    // The backup form is loaded for its service only and stays hidden, like the main form.
    EXPECT_FALSE(Forms::find<frmBackUp>()->isVisible());
    EXPECT_FALSE(m.isVisible());
    EXPECT_TRUE(m.TimerSplash->isActive());
    EXPECT_EQ(m.TimerSplash->interval(), 50);
    EXPECT_FALSE(m.TimerIcon->isActive());
    EXPECT_EQ(m.TimerIcon->interval(), 500);

    // The agenda waits for Timer1, two seconds later.
    EXPECT_TRUE(m.Timer1->isActive());
    EXPECT_EQ(m.Timer1->interval(), 2000);
    EXPECT_FALSE(Forms::exists<frmAgenda>());
    // Calls the handler directly instead of waiting two seconds. It also has to stop its own
    // timer, or the agenda would be loaded again every two seconds.
    m.Timer1_Timer();
    ASSERT_TRUE(Forms::exists<frmAgenda>());
    EXPECT_FALSE(Forms::find<frmAgenda>()->isVisible());
    EXPECT_FALSE(m.Timer1->isActive());
    EXPECT_TRUE(dialogs->shown.empty());
}

TEST_F(ShellTest, IconShowsBeforeTheServicesThatFollowIt) {
    // Forms::get() is used here in place of start(), so the command line is set by hand, before
    // the form loads.
    frmMain::setCommandLine(QString());
    frmMain &m = Forms::get<frmMain>();
    // The load itself adds the icon and nothing more.
    ASSERT_NE(tray, nullptr);
    EXPECT_TRUE(tray->shown);
    EXPECT_EQ(tray->tip, "Corvane V1.0.1");
    EXPECT_FALSE(Forms::exists<frmParamAgenda>());
    EXPECT_FALSE(Forms::exists<frmSplash>());
    EXPECT_FALSE(Forms::exists<frmBackUp>());
    EXPECT_FALSE(m.Timer1->isActive());
    // The loop's first turn starts them, in their order.
    ASSERT_TRUE(waitFor([&m] { return m.servicesStarted(); }));
    EXPECT_TRUE(settingsWindow::chkBeepEnab(Forms::get<frmParamAgenda>())->isChecked());
    EXPECT_TRUE(m.TimerSplash->isActive());
    EXPECT_TRUE(Forms::exists<frmBackUp>());
    EXPECT_TRUE(m.Timer1->isActive());
    // The services start well within Timer1's two seconds, so the agenda must still be absent.
    EXPECT_FALSE(Forms::exists<frmAgenda>());
    EXPECT_EQ(tray->adds, 1);
}

TEST_F(ShellTest, AgendaIsLoadedByTheTimerAboutTwoSecondsAfterStart) {
    QElapsedTimer depuis;
    // Counting begins before start(), so the measured time can only be longer than the timer's own
    // delay.
    depuis.start();
    frmMain &m = start();
    EXPECT_FALSE(Forms::exists<frmAgenda>());
    EXPECT_TRUE(waitFor([] { return Forms::exists<frmAgenda>(); }, 10000));
    // Qt's coarse timers may fire up to 5 % early: 2000 ms less 100 gives 1900. The generous 10000
    // above only bounds a slow machine.
    EXPECT_GE(depuis.elapsed(), 1900);
    EXPECT_FALSE(m.Timer1->isActive());
}

// An empty command line leaves the beep on. Both non-empty ones turn it off, "-a -b" as well as
// "silence", so the exact word does not decide.
TEST_F(ShellTest, BeepSwitchFollowsTheCommandLine) {
    const struct { QString line; bool checked; } cases[] = {
        {"", true},
        {"silence", false},
        {"-a -b", false},
    };
    for (const auto &c : cases) {
        start(c.line);
        EXPECT_EQ(settingsWindow::chkBeepEnab(Forms::get<frmParamAgenda>())->isChecked(), c.checked)
            << c.line.toStdString();
        Forms::unloadAll();
        // Objects given to deleteLater() go only when this event is delivered. Forcing it here
        // keeps one round's windows from lingering into the next start().
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(ShellTest, SecondInstanceIsRefusedAndCreatesNothing) {
    // Takes the lock for the same data root before the program starts. It is a local of the test,
    // so the lock is held until the end.
    SingleInstance running(DataRoot::root());
    ASSERT_TRUE(running.acquire());

    frmMain &m = start();
    EXPECT_TRUE(m.refusedAsSecondInstance());
    ASSERT_EQ(dialogs->shown.size(), 1u);
    EXPECT_EQ(dialogs->shown[0].text, "Corvane est déjà lancé !");
    EXPECT_EQ(dialogs->shown[0].caption, "Corvane : Lancements multiples");
    EXPECT_EQ(dialogs->shown[0].style, int(Msg::OkOnly));
    // The refused start asks the program to end, once, after its message.
    EXPECT_EQ(Program::endRequests(), 1);

    EXPECT_EQ(tray, nullptr);
    EXPECT_FALSE(Forms::exists<frmParamAgenda>());
    EXPECT_FALSE(Forms::exists<frmBackUp>());
    EXPECT_FALSE(Forms::exists<frmAgenda>());
    EXPECT_FALSE(Forms::exists<frmSplash>());
    EXPECT_FALSE(m.Timer1->isActive());
    EXPECT_FALSE(m.TimerSplash->isActive());
    // Nothing is due later either: no timer runs that could still open the splash.
    pumpEvents(0);
    EXPECT_FALSE(Forms::exists<frmSplash>());
}

// The three codes that open the menu are mixed with three neighbours that must not, so a simple
// range test in the handler would fail here.
TEST_F(ShellTest, OnlyButtonPressesAndLeftReleasePopTheMenu) {
    frmMain &m = start();
    const struct { int message; bool pops; } cases[] = {
        {0x200, false}, {0x201, true}, {0x202, true}, {0x203, false}, {0x204, true}, {0x205, false},
    };
    for (const auto &c : cases) {
        // The fake's count keeps growing over the loop, so each message is judged by the
        // difference it makes.
        const int before = tray->popups;
        tray->click(c.message);
        EXPECT_EQ(tray->popups - before, c.pops ? 1 : 0) << std::hex << c.message;
        if (c.pops) {
            EXPECT_EQ(tray->lastMenu, m.MenuIcon);
        }
    }
}

TEST_F(ShellTest, DownloadAnimationCyclesAndStopsOnZero) {
    frmMain &m = start();
    chooseRemote("agenda_maison.dat");
    // State n shows picture n + 1. Each tick applies the current state, then moves to the next, so
    // starting at 1 gives picture 2 first.
    m.idIcon = 1;
    m.TimerIcon->start();

    std::vector<int> pictures;
    // Six ticks on a cycle of four pictures, enough to see it wrap: after state 4 comes 1 again,
    // not the upload's 5.
    for (int tick = 0; tick < 6; ++tick) {
        m.TimerIcon_Timer();
        pictures.push_back(shownPicture(m, *tray));
        EXPECT_EQ(tray->tip, "Corvane : DownLoad en cours\rwww/agenda_maison.dat -> agenda.dat");
    }
    EXPECT_EQ(pictures, (std::vector<int>{2, 3, 4, 5, 2, 3}));
    EXPECT_TRUE(m.TimerIcon->isActive());

    // Zero asks for the end. The timer is not stopped from outside: its next tick puts back the
    // resting picture and tooltip, stops the timer and sets idIcon to 1.
    m.idIcon = 0;
    m.TimerIcon_Timer();
    EXPECT_EQ(shownPicture(m, *tray), 1);
    EXPECT_EQ(tray->tip, "Corvane V1.0.1");
    EXPECT_FALSE(m.TimerIcon->isActive());
    EXPECT_EQ(m.idIcon, 1);
    EXPECT_EQ(tray->adds, 1);  // every later state modifies the same icon
}

TEST_F(ShellTest, UploadAnimationCyclesThroughItsFourPictures) {
    frmMain &m = start();
    chooseRemote("agenda_bureau.dat");
    // The upload uses states 5 to 8, pictures 6 to 9, and wraps from 8 back to 5.
    m.idIcon = 5;
    m.TimerIcon->start();
    std::vector<int> pictures;
    for (int tick = 0; tick < 6; ++tick) {
        m.TimerIcon_Timer();
        pictures.push_back(shownPicture(m, *tray));
    }
    EXPECT_EQ(pictures, (std::vector<int>{6, 7, 8, 9, 6, 7}));
    // Same layout as for a download, with source and target swapped.
    EXPECT_EQ(tray->tip, "Corvane : UpLoad en cours\ragenda.dat -> www/agenda_bureau.dat");
}

TEST_F(ShellTest, AnimationRunsOnItsOwnTimer) {
    frmMain &m = start();
    m.idIcon = 1;
    QElapsedTimer depuis;
    depuis.start();
    m.TimerIcon->start();
    // Two ticks, at about 500 and 1000 ms.
    EXPECT_TRUE(waitFor([&] { return m.idIcon == 3; }, 5000));
    EXPECT_GE(depuis.elapsed(), 900);
    m.idIcon = 0;
    // The stop takes effect only at the next tick, so it is waited for rather than checked at
    // once.
    EXPECT_TRUE(waitFor([&] { return !m.TimerIcon->isActive(); }, 5000));
    EXPECT_EQ(tray->tip, "Corvane V1.0.1");
}

TEST_F(ShellTest, TooltipIsCutTo63Characters) {
    frmMain &m = start();
    // 7 + 50 + 4 = 61 characters. With 32 in front and 14 behind, the full text has 107, and the
    // cut at 63 falls inside the name.
    const QString name = "agenda_" + QString(50, 'x') + ".dat";
    chooseRemote(name);
    m.ApplicIcone(3);
    const QString full = "Corvane : DownLoad en cours\rwww/" + name + " -> agenda.dat";
    // Makes sure the text really is too long; otherwise the comparisons below would prove nothing
    // about the cut.
    ASSERT_GT(full.size(), 63);
    EXPECT_EQ(tray->tip, full.left(63));
    // The form's own copy of the tooltip is cut too, not only what the tray receives.
    EXPECT_EQ(m.currentTip(), full.left(63));
    EXPECT_EQ(shownPicture(m, *tray), 4);

    // A state outside 0..8 keeps tooltip and picture.
    m.ApplicIcone(12);
    EXPECT_EQ(tray->tip, full.left(63));
    EXPECT_EQ(shownPicture(m, *tray), 4);
}

TEST_F(ShellTest, QuitAnsweredNoKeepsEverything) {
    start();
    // The answer is queued first, because the question is asked and answered inside trigger().
    dialogs->answer(Msg::No);
    Forms::get<frmMain>().MenuQuit->trigger();
    ASSERT_EQ(dialogs->shown.size(), 1u);
    const ShownDialog &box = dialogs->shown[0];
    EXPECT_EQ(box.caption, "Corvane");
    EXPECT_EQ(box.text,
              "Toutes les applications Corvane vont être arrêtées si vous quittez !\n"
              "Zaza Veza, Roroz Avadu, Agenda et Back Up ne seront plus actifs.\n"
              "Vous pourrez relancer avec démarrer\\programme\\halvenir\\Corvane.\n"
              "\n"
              "Etes-vous sûr(e) de vouloir quitter Corvane ?");
    EXPECT_EQ(box.style, Msg::YesNo | Msg::Exclamation | Msg::DefaultButton2);
    EXPECT_TRUE(tray->shown);
    EXPECT_EQ(tray->removes, 0);
    EXPECT_EQ(Program::endRequests(), 0);
    // The planner is created for the release only once the answer is Yes, so a No must leave it
    // absent.
    EXPECT_FALSE(Forms::exists<frmHebdo>());

    // With no answer given, the default button is No.
    Forms::get<frmMain>().MenuQuit->trigger();
    EXPECT_EQ(Program::endRequests(), 0);
}

TEST_F(ShellTest, QuitAnsweredYesRemovesIconReleasesPlannerAndEnds) {
    start();
    // Makes sure the planner seen below was created by quitting and not by the start.
    ASSERT_FALSE(Forms::exists<frmHebdo>());
    dialogs->answer(Msg::Yes);
    Forms::get<frmMain>().MenuQuit->trigger();
    EXPECT_EQ(tray->removes, 1);
    EXPECT_FALSE(tray->shown);
    ASSERT_TRUE(Forms::exists<frmHebdo>());  // created hidden just for the release
    EXPECT_FALSE(Forms::find<frmHebdo>()->isVisible());
    // The planner's mouse hook must be off before the program ends; this is what the release is
    // for.
    EXPECT_FALSE(Forms::find<frmHebdo>()->MouseEvent1.hooked());
    EXPECT_EQ(Program::endRequests(), 1);
    EXPECT_EQ(dialogs->shown.size(), 1u);
}
