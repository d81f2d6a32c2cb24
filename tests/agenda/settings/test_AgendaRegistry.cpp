/*
 * Runs the agenda settings through the registry, the settings window and the editor together, as a
 * program start, a user's changes and a close would. Each test puts the window in a known state,
 * has the editor read the registry, then looks at the controls or at what was stored. The registry
 * is the state that outlives a restart within a test, so a value seen afterwards must have been
 * written and read back. Order matters: the beep switch is set before the read, because a valid
 * stored choice has to replace it.
 */
#include "agenda/core/frmAgenda.h"
#include "agenda/engine/AgendaSession.h"
#include "agenda/settings/frmParamAgenda.h"
#include "platform/Registry.h"
#include "support/TestEnv.h"
#include "support/SettingsControls.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QLineEdit>
#include <QSlider>
#include <QTest>
#include <concepts>

namespace {

// Puts the value name under the settings key: "txtFreq0" becomes Agenda\Settings\txtFreq0.
QString key(const QString &name) { return "Agenda\\Settings\\" + name; }
// The "<absent>" default tells a value that was never written from one stored as an empty text, as
// currentSkin is.
QString stored(const QString &name) { return Registry::read(key(name), "<absent>"); }
// Must return void, since ASSERT_TRUE leaves the function with a bare return.
void store(const QString &name, const QString &value) { ASSERT_TRUE(Registry::write(key(name), value)); }

// The editor's tooltip switch: its own member when it has one, else a box of that name.
template <class Editor>
QCheckBox *tooltipSwitch(Editor &editor) {
    // Decided at compile time: the branch not taken is never instantiated, so an editor type
    // without a chkOption member still compiles.
    if constexpr (requires { { editor.chkOption } -> std::convertible_to<QCheckBox *>; }) {
        return editor.chkOption;
    } else {
        auto *box = editor.template findChild<QCheckBox *>(QStringLiteral("chkOption"));
        // Made on the first call only. The object name lets later calls find the same box, so a
        // test and the read act on one switch; the editor, as parent, owns it.
        if (!box) {
            box = new QCheckBox(&editor);
            box->setObjectName("chkOption");
            box->setTristate(true);
            box->setCheckState(Qt::PartiallyChecked);
        }
        return box;
    }
}

// The order is shared with the expected values of the closing test, which pairs the two lists by
// index: one help-bubble choice, seven days, five frequencies, four durations, then four single
// values.
const char *const kNames[] = {"chkBullesAide", "chkjour0", "chkjour1", "chkjour2", "chkjour3", "chkjour4",
                              "chkjour5",      "chkjour6", "txtFreq0", "txtFreq1", "txtFreq2", "txtFreq3",
                              "txtFreq4",      "txtTempo0", "txtTempo1", "txtTempo2", "txtTempo3",
                              "currentSkin",   "PauseDuration", "BeepEnabled", "TimeClean"};

class AgendaRegistry : public CorvaneTest {
protected:
    // The start-up's order: the command line sets the beep switch (creating the
    // settings window), then the agenda reads the registry.
    frmParamAgenda &startWith(bool emptyCommandLine) {
        // The settings window comes first so that its beep switch already holds the command line's
        // choice when readRegistre runs. Set after the read, the switch would overwrite the stored
        // choice.
        frmParamAgenda &p = Forms::get<frmParamAgenda>();
        settingsWindow::chkBeepEnab(p)->setChecked(emptyCommandLine);
        frmAgenda &a = Forms::get<frmAgenda>();
        // Called for its effect: the tooltip box has to exist before the read that sets it.
        tooltipSwitch(a);
        a.readRegistre();
        return p;
    }
    // The windows go but the registry stays, which is what makes this a restart and not a fresh
    // install. Callers fetch the windows again through startWith afterwards instead of keeping
    // earlier references.
    void restart() {
        Forms::unloadAll();
        pumpEvents();
        AgendaSession::releaseShared();  // a new program, a new session
    }
};

TEST_F(AgendaRegistry, ClosingWritesAll21ValuesEvenWhenNothingChanged) {
    frmParamAgenda &p = startWith(true);
    QCheckBox *option = tooltipSwitch(Forms::get<frmAgenda>());
    p.show();
    QTest::mouseClick(settingsWindow::cmdOk(p), Qt::LeftButton);
    ASSERT_FALSE(p.isVisible());

    // With nothing stored, these are the design values, apart from two set by the start: the help
    // bubbles go from "no choice" to "1", and BeepEnabled is "1" because startWith(true) checked
    // the switch.
    const QString expected[] = {"1", "1", "1", "1", "1", "1", "1", "1", "2093", "2637", "3136", "0", "0",
                                "30", "50", "80", "15", "", "10", "1", "18"};
    for (size_t i = 0; i < std::size(kNames); ++i)
        EXPECT_EQ(stored(kNames[i]), expected[i]) << kNames[i];
    ASSERT_NE(option, nullptr);
}

TEST_F(AgendaRegistry, SettingsSurviveARestart) {
    {
        // The inner block ends the life of this reference before restart() unloads the window it
        // refers to.
        frmParamAgenda &p = startWith(true);
        tooltipSwitch(Forms::get<frmAgenda>())->setCheckState(Qt::Unchecked);
        settingsWindow::ChkJour(p)[5]->setChecked(false);
        settingsWindow::ChkJour(p)[6]->setChecked(false);
        // Every text lies within the range its box accepts on reading: 0 to 30000 for a frequency,
        // 2 to 1800 for the last three durations. The first duration stops at 60, hence 45 there
        // and 100 only in the second box.
        const char *freq[5] = {"440", "0", "880", "30000", "37"};
        const char *tempo[4] = {"45", "100", "1800", "2"};
        for (int i = 0; i < 5; ++i)
            settingsWindow::txtFreq(p)[i]->setText(freq[i]);
        for (int i = 0; i < 4; ++i)
            settingsWindow::txtTempo(p)[i]->setText(tempo[i]);
        p.currentSkin = "Bleu";
        settingsWindow::txtPause(p)->setText("25");
        settingsWindow::SliderClean(p)->setValue(11);
        settingsWindow::chkBeepEnab(p)->setChecked(false);
        p.closeSettings();
        ASSERT_FALSE(p.isVisible());
    }
    restart();

    frmParamAgenda &p = startWith(true);  // the command line would turn the beeps on
    EXPECT_EQ(tooltipSwitch(Forms::get<frmAgenda>())->checkState(), Qt::Unchecked);
    // Days 5 and 6 were unchecked before the restart, so exactly the indexes below 5 must come
    // back checked.
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(settingsWindow::ChkJour(p)[i]->isChecked(), i < 5) << i;
    const char *freq[5] = {"440", "0", "880", "30000", "37"};
    const char *tempo[4] = {"45", "100", "1800", "2"};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(settingsWindow::txtFreq(p)[i]->text(), freq[i]);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(settingsWindow::txtTempo(p)[i]->text(), tempo[i]);
    EXPECT_EQ(p.currentSkin, "Bleu");
    EXPECT_EQ(settingsWindow::txtPause(p)->text(), "25");
    EXPECT_EQ(settingsWindow::SliderClean(p)->value(), 11);
    // The labels are not stored: they have to be rebuilt from the slider's value when the read
    // sets it.
    EXPECT_EQ(settingsWindow::Label16(p)->text(), "11 mois");
    EXPECT_EQ(settingsWindow::Label15(p)->text(), "Supprimer automatiquement les événéments plus anciens que 11 mois");
    EXPECT_FALSE(settingsWindow::chkBeepEnab(p)->isChecked());
}

TEST_F(AgendaRegistry, AStoredBeepChoiceReplacesTheCommandLine) {
    // Only "0" and "1" count as a stored choice. With "2", "abc", an empty text or no value, the
    // command line's choice stands: {false, "2"} stays off while {true, "abc"} stays on.
    const struct { bool emptyCommandLine; const char *storedValue; bool beeps; } cases[] = {
        {false, "1", true},      {true, "0", false},   {false, nullptr, false}, {true, nullptr, true},
        {false, "2", false},     {true, "abc", true},  {true, "", true},
    };
    for (const auto &c : cases) {
        // restart() keeps the registry, so without this a row with no stored value would read the
        // one left by the row before.
        Registry::remove(key("BeepEnabled"));
        if (c.storedValue)
            store("BeepEnabled", c.storedValue);
        frmParamAgenda &p = startWith(c.emptyCommandLine);
        EXPECT_EQ(settingsWindow::chkBeepEnab(p)->isChecked(), c.beeps)
            << c.emptyCommandLine << " " << (c.storedValue ? c.storedValue : "<absent>");
        restart();
    }
}

TEST_F(AgendaRegistry, AnArgumentWithoutAStoredChoiceIsRememberedAtTheFirstClose) {
    frmParamAgenda &p = startWith(false);
    EXPECT_FALSE(settingsWindow::chkBeepEnab(p)->isChecked());
    // Closing stores the switch as the command line left it, here "0". From then on it is a stored
    // choice, so the next start, which asks for beeps, still ends with them off.
    p.closeSettings();
    EXPECT_EQ(stored("BeepEnabled"), "0");
    restart();
    EXPECT_FALSE(settingsWindow::chkBeepEnab(startWith(true))->isChecked());
}

TEST_F(AgendaRegistry, BadStoredValuesFallBackToTheDesignValues) {
    // Several of these sit one step outside their range: -1 under 0, 61 over 60, 1801 over 1800, 1
    // under 2. The others are far out or not numbers at all.
    const struct { const char *name, *value; } bad[] = {
        {"chkjour1", "7"},        {"chkjour2", "oui"},   {"txtFreq0", "40000"}, {"txtFreq1", "-1"},
        {"txtFreq2", "abc"},      {"txtTempo0", "61"},   {"txtTempo1", "abc"},  {"txtTempo2", "1801"},
        {"txtTempo3", "1"},       {"PauseDuration", "45"}, {"TimeClean", "9"},  {"chkBullesAide", "3"},
    };
    for (const auto &b : bad)
        store(b.name, b.value);
    // Fetched before startWith so the controls can be moved off their design values first;
    // startWith then works on this same window, and its read meets "999", "9", "3" and 20.
    frmParamAgenda &p = Forms::get<frmParamAgenda>();
    // Values that differ from the design ones, to see the design ones come back.
    settingsWindow::ChkJour(p)[1]->setChecked(false);
    settingsWindow::ChkJour(p)[2]->setChecked(false);
    for (QLineEdit *box : settingsWindow::txtFreq(p))
        box->setText("999");
    for (QLineEdit *box : settingsWindow::txtTempo(p))
        box->setText("9");
    settingsWindow::txtPause(p)->setText("3");
    settingsWindow::SliderClean(p)->setValue(20);
    startWith(true);

    EXPECT_TRUE(settingsWindow::ChkJour(p)[1]->isChecked());
    EXPECT_TRUE(settingsWindow::ChkJour(p)[2]->isChecked());
    EXPECT_EQ(settingsWindow::txtFreq(p)[0]->text(), "2093");
    EXPECT_EQ(settingsWindow::txtFreq(p)[1]->text(), "2637");
    EXPECT_EQ(settingsWindow::txtFreq(p)[2]->text(), "3136");
    EXPECT_EQ(settingsWindow::txtFreq(p)[3]->text(), "999");  // absent: left as it was
    EXPECT_EQ(settingsWindow::txtTempo(p)[0]->text(), "30");
    EXPECT_EQ(settingsWindow::txtTempo(p)[1]->text(), "50");
    EXPECT_EQ(settingsWindow::txtTempo(p)[2]->text(), "80");
    EXPECT_EQ(settingsWindow::txtTempo(p)[3]->text(), "15");
    EXPECT_EQ(settingsWindow::txtPause(p)->text(), "10");
    EXPECT_EQ(settingsWindow::SliderClean(p)->value(), 18);
    // A bad help-bubble choice counts as none: the bubbles start on.
    EXPECT_EQ(tooltipSwitch(Forms::get<frmAgenda>())->checkState(), Qt::Checked);
    // Nothing is written back by the read.
    EXPECT_EQ(stored("txtTempo1"), "abc");
}

TEST_F(AgendaRegistry, StoredValuesAtTheEdgesOfTheirRangesAreKept) {
    // The limits themselves are accepted: 0 and 30000 for a frequency, 60 for the first duration,
    // 2 and 1800 for the others, 24 for the cleaning age.
    const struct { const char *name, *value; } good[] = {
        {"txtFreq0", "30000"}, {"txtFreq1", "0"},   {"txtTempo0", "60"}, {"txtTempo1", "1800"},
        {"txtTempo2", "2"},    {"txtTempo3", "2"},  {"PauseDuration", "1"}, {"TimeClean", "24"},
        {"chkjour5", "0"},     {"chkjour6", "0"},
    };
    for (const auto &g : good)
        store(g.name, g.value);
    frmParamAgenda &p = startWith(true);
    EXPECT_EQ(settingsWindow::txtFreq(p)[0]->text(), "30000");
    EXPECT_EQ(settingsWindow::txtFreq(p)[1]->text(), "0");
    EXPECT_EQ(settingsWindow::txtTempo(p)[0]->text(), "60");
    EXPECT_EQ(settingsWindow::txtTempo(p)[1]->text(), "1800");
    EXPECT_EQ(settingsWindow::txtTempo(p)[2]->text(), "2");
    EXPECT_EQ(settingsWindow::txtTempo(p)[3]->text(), "2");
    EXPECT_EQ(settingsWindow::txtPause(p)->text(), "1");
    EXPECT_EQ(settingsWindow::SliderClean(p)->value(), 24);
    EXPECT_FALSE(settingsWindow::ChkJour(p)[5]->isChecked());
    EXPECT_FALSE(settingsWindow::ChkJour(p)[6]->isChecked());
    // Day 4 has no stored value, so it shows that the zeros for days 5 and 6 touch only their own
    // boxes.
    EXPECT_TRUE(settingsWindow::ChkJour(p)[4]->isChecked());
}

TEST_F(AgendaRegistry, HelpBubblesStartOnUnlessAChoiceWasSaved) {
    // "2" is the state of a box nobody has decided on, so it reads as no choice and gives the same
    // result as an absent value. Only "0" turns the bubbles off.
    const struct { const char *storedValue; Qt::CheckState expected; } cases[] = {
        {nullptr, Qt::Checked}, {"2", Qt::Checked}, {"1", Qt::Checked}, {"0", Qt::Unchecked},
    };
    for (const auto &c : cases) {
        Registry::remove(key("chkBullesAide"));
        if (c.storedValue)
            store("chkBullesAide", c.storedValue);
        startWith(true);
        EXPECT_EQ(tooltipSwitch(Forms::get<frmAgenda>())->checkState(), c.expected)
            << (c.storedValue ? c.storedValue : "<absent>");
        restart();
    }
}

TEST_F(AgendaRegistry, TheReadRunsWithClicksOffAndGivesTheFlagBack) {
    store("chkBullesAide", "0");
    frmAgenda &a = Forms::get<frmAgenda>();
    QCheckBox *option = tooltipSwitch(a);
    // The editor's own load already read "0": start from another state so the read changes it.
    a.clicEnab = false;
    // Checked differs from the stored "0", so the read has to change the state and emit
    // stateChanged. The connection is made after this line so that this change is not the one
    // recorded.
    option->setCheckState(Qt::Checked);
    // Starts true so that the test also fails if the signal never fires: only a change made while
    // clicEnab is off can turn it false.
    bool clicksDuringRead = true;
    QObject::connect(option, &QCheckBox::stateChanged, option, [&] { clicksDuringRead = a.clicEnab; });
    a.clicEnab = true;
    a.readRegistre();
    EXPECT_FALSE(clicksDuringRead);
    EXPECT_TRUE(a.clicEnab);
    // Only the stored value: the read saved nothing.
    EXPECT_EQ(stored("txtFreq0"), "<absent>");
    // Still the value stored at the top, although the box went through Checked in between.
    EXPECT_EQ(stored("chkBullesAide"), "0");
}

}  // namespace
