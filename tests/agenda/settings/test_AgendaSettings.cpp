// The agenda settings as a value: the registry read and write without any window,
// and the settings window publishing each change for the windows that read it.
#include "agenda/settings/AgendaSettings.h"
#include "agenda/settings/frmParamAgenda.h"
#include "platform/Registry.h"
#include "support/TestEnv.h"
#include "support/SettingsControls.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QSlider>

namespace {

QString key(const QString &name) { return "Agenda\\Settings\\" + name; }

class AgendaSettingsTest : public CorvaneTest {};

TEST_F(AgendaSettingsTest, TheDesignValues) {
    // Built with no read at all, so these are the fallbacks that the other tests compare with.
    const AgendaSettings s;
    EXPECT_EQ(s.freq, (std::array<QString, 5>{"2093", "2637", "3136", "0", "0"}));
    EXPECT_EQ(s.tempo, (std::array<QString, 4>{"30", "50", "80", "15"}));
    EXPECT_EQ(s.pause, "10");
    EXPECT_EQ(s.archiveMonths, 18);
    EXPECT_FALSE(s.beepsEnabled);
    // 2 stands for no choice made yet; a read that finds no usable value turns it into 1.
    EXPECT_EQ(s.tooltips, 2);
    EXPECT_EQ(s.workingDays, (std::array<bool, 7>{true, true, true, true, true, true, true}));
}

TEST_F(AgendaSettingsTest, WrittenThenReadBackWithoutAnyWindow) {
    AgendaSettings s;
    // Each group of fields is moved off its design value, so one that was not written or not read
    // back would show up in the comparison with a default object.
    s.tooltips = 0;
    s.workingDays = {true, true, true, true, true, false, false};
    s.freq = {"440", "2.5", "0", "30000", "1"};
    s.tempo = {"60", "1000", "2", "5"};
    s.skin = "Bleu";
    s.pause = "25";
    s.beepsEnabled = true;
    s.archiveMonths = 11;
    ASSERT_TRUE(writeRegistre(s));
    EXPECT_EQ(Registry::read(key("txtFreq1")), "2.5");  // kept as typed
    EXPECT_EQ(Registry::read(key("chkjour5")), "0");
    EXPECT_EQ(Registry::read(key("BeepEnabled")), "1");

    AgendaSettings back;
    readRegistre(back);
    // Compares the whole object, so the test need not name each field.
    EXPECT_EQ(back, s);
    EXPECT_FALSE(Forms::exists<frmParamAgenda>());  // no window was needed
}

TEST_F(AgendaSettingsTest, AMissingValueKeepsItsFieldAndABadOneGivesTheDesignValue) {
    // One bad value per kind of setting. The fields set below differ from the design values, so a
    // reset can be told from a field left alone.
    struct Case { const char *name, *value; } bad[] = {
        {"txtFreq0", "40000"}, {"txtTempo0", "61"}, {"PauseDuration", "45"}, {"TimeClean", "9"},
        {"chkjour2", "oui"},   {"BeepEnabled", "2"}, {"chkBullesAide", "3"},
    };
    for (const Case &b : bad)
        ASSERT_TRUE(Registry::write(key(b.name), b.value));
    AgendaSettings s;
    s.freq[0] = "999";
    // The counterpart of freq[0]: both start off the design value, but only the first has a stored
    // text. The bad text brings back "2093", while the missing one leaves "998".
    s.freq[1] = "998";
    s.tempo[0] = "9";
    s.pause = "3";
    s.archiveMonths = 20;
    s.workingDays[2] = false;
    // The design value is false, so a true that survives the bad "2" can only be the value held
    // before the read.
    s.beepsEnabled = true;
    readRegistre(s);
    EXPECT_EQ(s.freq[0], "2093");
    EXPECT_EQ(s.freq[1], "998");  // absent
    EXPECT_EQ(s.tempo[0], "30");
    EXPECT_EQ(s.pause, "10");
    EXPECT_EQ(s.archiveMonths, 18);
    EXPECT_TRUE(s.workingDays[2]);
    EXPECT_TRUE(s.beepsEnabled);  // a bad switch keeps the command line's choice
    EXPECT_EQ(s.tooltips, 1);     // no usable choice: the bubbles start on
}

TEST_F(AgendaSettingsTest, TheWindowPublishesEachChangeAndItsEndBringsTheDesignValuesBack) {
    frmParamAgenda &p = Forms::get<frmParamAgenda>();
    // The window publishes the text as typed. The range check seen when reading the registry is
    // not applied here, so "abc" reaches the shared settings.
    settingsWindow::txtFreq(p)[3]->setText("abc");
    settingsWindow::txtPause(p)->setText("7");
    settingsWindow::ChkJour(p)[6]->setChecked(false);
    settingsWindow::chkBeepEnab(p)->setChecked(true);
    settingsWindow::SliderClean(p)->setValue(12);
    const AgendaSettings &now = AgendaSettings::current();
    EXPECT_EQ(now.freq[3], "abc");
    EXPECT_EQ(now.pause, "7");
    EXPECT_EQ(now.pauseMinutes(), 7);
    EXPECT_FALSE(now.workingDays[6]);
    EXPECT_TRUE(now.beepsEnabled);
    EXPECT_EQ(now.archiveMonths, 12);
    EXPECT_EQ(now, p.settings());

    Forms::unloadAll();
    pumpEvents();
    // Asks for current() again once the window is gone: the changes lived only as long as the
    // window did, and none was saved by closeSettings here.
    EXPECT_EQ(AgendaSettings::current(), AgendaSettings());
}

TEST_F(AgendaSettingsTest, ThePauseInMinutes) {
    // Whole minutes from 1 to 30 are taken and anything outside gives 10, so "30" stays 30 but
    // "31" becomes 10. Spaces around the number are ignored, and "2.5" loses its fraction to give
    // 2.
    const struct { const char *typed; int minutes; } cases[] = {
        {"1", 1}, {"30", 30}, {"31", 10}, {"0", 10}, {"abc", 10}, {"2.5", 2}, {" 12 ", 12},
    };
    for (const auto &c : cases) {
        AgendaSettings s;
        s.pause = c.typed;
        EXPECT_EQ(s.pauseMinutes(), c.minutes) << c.typed;
    }
}

}  // namespace
