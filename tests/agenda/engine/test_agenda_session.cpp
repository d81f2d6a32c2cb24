// The state the agenda windows share: the group held by an operation comes back
// on every way out, window by window in the group's order, then the clicks.
#include "agenda/engine/AgendaSession.h"
#include "support/TestEnv.h"

#include <stdexcept>

namespace {

// Drives the shared session object through its hold guards and setters, then checks the signals
// sent and the state left behind. A guard takes its hold when it is built and gives it back when
// its block ends, so checks inside a block see the held state and checks after it see what was
// restored. The tests work on the object that AgendaSession::shared() returns, so those that need
// a given starting state set it first.
class AgendaSessionTest : public CorvaneTest {};

// What the windows are told, in order: "Editor-" for a window disabled,
// "clicks+" for the clicks enabled.
void record(AgendaSession &s, QStringList &log) {
    // A window missing from this map would be logged as a bare "+" or "-", since QMap::value gives
    // an empty string for an unknown key.
    static const QMap<int, QString> names{{AgendaSession::Editor, "Editor"},   {AgendaSession::Planner, "Planner"},
                                          {AgendaSession::Settings, "Settings"}, {AgendaSession::Import, "Import"},
                                          {AgendaSession::Export, "Export"},   {AgendaSession::Alert, "Alert"},
                                          {AgendaSession::AlerteProg, "AlerteProg"}};
    // Without a context object the lambda runs directly in the emitting thread, so the log keeps
    // the exact order of the signals.
    QObject::connect(&s, &AgendaSession::windowEnabledChanged,
                     [&log](AgendaSession::Window w, bool on) { log << names.value(w) + (on ? "+" : "-"); });
    QObject::connect(&s, &AgendaSession::clicksEnabledChanged,
                     [&log](bool on) { log << QString(on ? "clicks+" : "clicks-"); });
}

}  // namespace

TEST_F(AgendaSessionTest, TheGroupIsHeldInItsOrderAndComesBackEvenAfterAnError) {
    AgendaSession &s = AgendaSession::shared();
    // Set before recording starts, so that the log holds only what the hold itself sends.
    s.setClicksEnabled(true);
    QStringList log;
    record(s, log);
    try {
        // Built without an argument, the guard holds the whole group. The throw below destroys it
        // during unwinding, before the handler is entered, so the log is complete when it is
        // compared.
        AgendaSession::WindowsHeld busy;
        EXPECT_FALSE(s.clicksEnabled());
        EXPECT_EQ(s.heldWindows(), AgendaSession::group());
        throw std::runtime_error("lecture impossible");
    } catch (const std::runtime_error &) {
    }
    // The release follows the same order as the hold, not the reverse: Editor first and the clicks
    // last, both times.
    const QStringList attendu{"Editor-", "Planner-", "Settings-", "Import-", "Export-", "Alert-", "AlerteProg-", "clicks-",
                              "Editor+", "Planner+", "Settings+", "Import+", "Export+", "Alert+", "AlerteProg+", "clicks+"};
    EXPECT_EQ(log, attendu);
    EXPECT_EQ(s.heldWindows(), AgendaSession::Windows());
    EXPECT_TRUE(s.isEnabled(AgendaSession::Alert));
}

TEST_F(AgendaSessionTest, APartOfTheGroupLeavesTheOthersAlone) {
    AgendaSession &s = AgendaSession::shared();
    {
        AgendaSession::WindowsHeld busy(AgendaSession::Editor | AgendaSession::Planner | AgendaSession::Export);
        EXPECT_FALSE(s.isEnabled(AgendaSession::Export));
        EXPECT_TRUE(s.isEnabled(AgendaSession::Settings));
        EXPECT_TRUE(s.isEnabled(AgendaSession::Import));
    }
    EXPECT_TRUE(s.isEnabled(AgendaSession::Export));
    EXPECT_TRUE(s.clicksEnabled());
}

TEST_F(AgendaSessionTest, HeldClicksAndAlertChecksComeBackAsTheyWere) {
    AgendaSession &s = AgendaSession::shared();
    // The {false, false} row catches a release that simply turns everything on; {true, false}
    // catches one that mixes up the two saved values.
    struct Case { bool clicks, checks; } cases[] = {{true, true}, {false, false}, {true, false}};
    for (const Case &c : cases) {
        s.setClicksEnabled(c.clicks);
        s.setAlertChecksRunning(c.checks);
        {
            AgendaSession::ClicksHeld quiet;
            AgendaSession::AlertChecksHeld paused;
            EXPECT_FALSE(s.clicksEnabled());
            EXPECT_FALSE(s.alertChecksRunning());
        }
        EXPECT_EQ(s.clicksEnabled(), c.clicks);
        EXPECT_EQ(s.alertChecksRunning(), c.checks);
    }
}

TEST_F(AgendaSessionTest, TheAlertWindowsAndTheAlertsHoldAreToldApart) {
    AgendaSession &s = AgendaSession::shared();
    int changes = 0;
    QObject::connect(&s, &AgendaSession::alertStateChanged, [&] { ++changes; });
    // The windows on the screen, and the span the scheduler holds the agenda for.
    s.setAlertShowing(true);
    EXPECT_TRUE(s.alertShowing());
    EXPECT_FALSE(s.agendaHeldByAlert());
    s.setAppointmentQuestionOpen(true);
    s.setAgendaHeldByAlert(true);
    EXPECT_TRUE(s.appointmentQuestionOpen());
    EXPECT_TRUE(s.agendaHeldByAlert());
    s.setAlertShowing(false);
    s.setAppointmentQuestionOpen(false);
    // The hold outlasts both windows and ends only with its own setter.
    EXPECT_TRUE(s.agendaHeldByAlert());
    s.setAgendaHeldByAlert(false);
    s.setAgendaHeldByAlert(false);  // no change, no signal
    EXPECT_FALSE(s.agendaHeldByAlert());
    // Three flags each go on and off once, which makes six signals; the repeated false adds none.
    EXPECT_EQ(changes, 6);
}

TEST_F(AgendaSessionTest, AHelpBubbleValueOutOfRangeIsTheGreyDesignValue) {
    AgendaSession &s = AgendaSession::shared();
    // Both sides of the range 0 to 2 fall back to 2: 3 from above, -1 from below.
    struct Case { int given, kept; } cases[] = {{0, 0}, {1, 1}, {2, 2}, {3, 2}, {-1, 2}};
    for (const Case &c : cases) {
        s.setHelpBubbles(c.given);
        EXPECT_EQ(s.helpBubbles(), c.kept) << c.given;
    }
}
