/*
 * Drives the agenda settings window through its own controls and checks the effects where they
 * land: control text, registry values, recorded dialogs and recorded notes. The central path is
 * the close: beep fields are corrected or refused, and then either one message appears and nothing
 * is saved, or the values are stored and the window is hidden but kept. The beep tests build on
 * the same fixture and follow a timer that plays five notes, pauses and starts over. The remaining
 * tests cover what loading creates on disk and how the agenda windows are disabled and enabled as
 * a group. Asking for the window is what loads it, so files a test needs at load time must be
 * written first.
 */
#include "agenda/core/frmAgenda.h"
#include "agenda/core/frmAlert.h"
#include "agenda/planner/frmExport.h"
#include "agenda/planner/frmHebdo.h"
#include "agenda/planner/frmImport.h"
#include "agenda/engine/AgendaSession.h"
#include "agenda/settings/frmClean.h"
#include "agenda/settings/frmParamAgenda.h"
#include "platform/Registry.h"
#include "support/TestEnv.h"
#include "support/SettingsControls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSlider>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <stdexcept>

namespace {

// Both a refused close and a refused "Ecouter" must show this exact text, so a change of wording
// in the window has to be repeated here.
const QString kBeepMessage = "Erreurs dans vos paramètres\n\n"
                             "Boucle et délai de 2 à 60 secondes\n"
                             "Durée de la note et vitesse de 2 à 1800 millisecondes\n\n"
                             "Fréquences de 0 (muet) à 30000 Hertz";

// The "<absent>" default keeps a value that was not saved distinct from one saved as an empty
// string.
QString stored(const QString &name) { return Registry::read("Agenda\\Settings\\" + name, "<absent>"); }

// Base of the tests here; the beep and closing-check fixtures derive from it and share its way of
// reaching and closing the window.
class SettingsWindow : public CorvaneTest {
protected:
    void TearDown() override {
        // The hooks are static and outlive a test, while the lambdas installed below capture
        // locals of the test body by reference. Those locals are gone by now, so the hooks must be
        // dropped before anything else can call them.
        frmParamAgenda::resetHooks();
        CorvaneTest::TearDown();
    }
    // The first call creates and loads the window without showing it; later calls give the same
    // instance until Forms::unloadAll().
    frmParamAgenda &settings() { return Forms::get<frmParamAgenda>(); }
    // Shown, as the user has it when clicking "Ok".
    frmParamAgenda &shownSettings() {
        frmParamAgenda &p = settings();
        p.show();
        return p;
    }
    // Callers read the result on the very next line, so the checks, the message, the save and the
    // hiding must all be done before the click returns.
    void clickOk() { QTest::mouseClick(settingsWindow::cmdOk(settings()), Qt::LeftButton); }
};

// ---------------------------------------------------------------------------

TEST_F(SettingsWindow, DesignOfTheWindowAndItsTabs) {
    frmParamAgenda &p = settings();
    EXPECT_FALSE(p.isVisible());
    EXPECT_EQ(p.windowTitle(), "Corvane : Agenda (Paramètres)");
    EXPECT_EQ(p.size(), QSize(Form::tw(6225), Form::tw(5130)));

    // Parallel arrays indexed by tab position. Captions and frame titles are separate because they
    // differ for two tabs: "Restaurer" opens "Restauration", and "Autre" opens "Autres
    // paramètres".
    const char *captions[6] = {"Jours Ouvrés", "Beeps", "Skins", "Restaurer", "Ftp", "Autre"};
    const char *keys[6] = {"JoursOuvres", "Beep", "Skins", "Restaure", "ftp", "autre"};
    const char *frames[6] = {"Jours Ouvrés", "Beeps", "Skins", "Restauration", "Ftp", "Autres paramètres"};
    ASSERT_EQ(settingsWindow::TabStrip(p)->count(), 6);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(settingsWindow::TabStrip(p)->tabText(i), QString::fromUtf8(captions[i]));
        EXPECT_EQ(settingsWindow::TabStrip(p)->tabData(i).toString(), QString::fromUtf8(keys[i]));
        EXPECT_EQ(settingsWindow::Frame(p)[i]->title(), QString::fromUtf8(frames[i]));
    }
    EXPECT_EQ(settingsWindow::TabStrip(p)->tabToolTip(4), "Miroir ftp");
    EXPECT_EQ(settingsWindow::TabStrip(p)->tabToolTip(5), "Autres paramètres");

    // Loading shows the first tab's frame only.
    EXPECT_EQ(p.currentTab(), 1);
    // isVisibleTo(&p) tells whether a frame would show once its window does. Plain isVisible()
    // would be false for all six here, since the window is still hidden.
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(settingsWindow::Frame(p)[i]->isVisibleTo(&p), i == 0) << i;

    EXPECT_EQ(settingsWindow::cmdOk(p)->text(), "Ok");
    EXPECT_EQ(settingsWindow::cmdOk(p)->toolTip(), "Valider les changements et fermer");
    EXPECT_EQ(settingsWindow::chkEcoute(p)->text(), "Ecouter");
    EXPECT_EQ(settingsWindow::chkEcoute(p)->toolTip(), "La tempo sera réglée à 2 secondes pour les tests");
    EXPECT_EQ(settingsWindow::CmdDefault(p)->text(), "Par Défaut");
    EXPECT_EQ(settingsWindow::CmdDefault(p)->toolTip(), "Réglages des beeps  par défaut");
    EXPECT_EQ(settingsWindow::CmdFreq(p)->text(), "Assistant");
    EXPECT_EQ(settingsWindow::CmdFreq(p)->toolTip(), "Ouvrir le convertisseur Note/ Fréquence");
    EXPECT_EQ(settingsWindow::txtTempo(p)[0]->toolTip(), "Temporisation entre chaque séquence de beeps (secondes <60)");
    EXPECT_EQ(settingsWindow::txtTempo(p)[1]->toolTip(), "Longueur de la note (milli secondes, <1000)");
    EXPECT_EQ(settingsWindow::txtTempo(p)[2]->toolTip(), "Temps entre deux notes (milli secondes <1800)");
    EXPECT_EQ(settingsWindow::txtTempo(p)[3]->toolTip(), "Temps avant déclenchement des premiers beeps (secondes <60)");
    EXPECT_EQ(settingsWindow::txtFreq(p)[4]->toolTip(), "Fréquence de la note");
    EXPECT_EQ(settingsWindow::labTempo(p)[2]->toolTip(), settingsWindow::txtTempo(p)[2]->toolTip());
    EXPECT_EQ(settingsWindow::cmdArchives(p)->text(), "Voir Archives");
    EXPECT_EQ(settingsWindow::cmdArchives(p)->toolTip(), "Voir le fichier full_archives.dat");
    EXPECT_EQ(settingsWindow::SliderClean(p)->toolTip(), "Sélection de la durée");
    EXPECT_EQ(settingsWindow::cmbFileRemote(p)->currentText(), "agenda.dat");
    EXPECT_FALSE(settingsWindow::cmdValidFtp(p)->isVisibleTo(&p));
    EXPECT_EQ(settingsWindow::cmdValidFtp(p)->text(), "Valider");
    EXPECT_FALSE(settingsWindow::cmdRestore(p)->isEnabled());
    EXPECT_EQ(settingsWindow::cmdRestore(p)->text(), "Restaurer les données !");

    // Design values of the settings.
    const char *days[7] = {"Lundi", "Mardi", "Mercredi", "Jeudi", "Vendredi", "Samedi", "Dimanche"};
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(settingsWindow::ChkJour(p)[i]->text(), QString::fromUtf8(days[i]));
        EXPECT_TRUE(settingsWindow::ChkJour(p)[i]->isChecked());
    }
    EXPECT_EQ(settingsWindow::chkBeepEnab(p)->text(), "Activer les Beeps");
    EXPECT_FALSE(settingsWindow::chkBeepEnab(p)->isChecked());
    // Order of the timing boxes, as their tooltips above give it: loop in seconds, note length in
    // ms, gap between notes in ms, delay before the first beeps in seconds.
    const char *tempo[4] = {"30", "50", "80", "15"};
    const char *freq[5] = {"2093", "2637", "3136", "0", "0"};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(settingsWindow::txtTempo(p)[i]->text(), tempo[i]);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(settingsWindow::txtFreq(p)[i]->text(), freq[i]);
    EXPECT_EQ(settingsWindow::txtPause(p)->text(), "10");
    EXPECT_EQ(settingsWindow::SliderClean(p)->minimum(), 10);
    EXPECT_EQ(settingsWindow::SliderClean(p)->maximum(), 24);
    EXPECT_EQ(settingsWindow::SliderClean(p)->value(), 18);
    EXPECT_TRUE(p.currentSkin.isEmpty());
    // The two dots are the design text; the number of months takes their place once the slider
    // moves.
    EXPECT_EQ(settingsWindow::Label15(p)->text(), "Supprimer automatiquement les événéments plus anciens que .. mois");
    EXPECT_TRUE(dialogs->shown.empty());
}

TEST_F(SettingsWindow, SelectingATabShowsItsFrameAndTheSkinsTabSaysItIsNotReady) {
    frmParamAgenda &p = shownSettings();
    settingsWindow::TabStrip(p)->setCurrentIndex(1);
    EXPECT_EQ(p.currentTab(), 2);
    EXPECT_TRUE(settingsWindow::Frame(p)[1]->isVisible());
    EXPECT_FALSE(settingsWindow::Frame(p)[0]->isVisible());
    EXPECT_TRUE(dialogs->shown.empty());

    for (int round = 0; round < 2; ++round) {  // every selection of the tab
        settingsWindow::TabStrip(p)->setCurrentIndex(2);
        // The dialog record accumulates, so the expected size grows by one each round: 1, then 2.
        ASSERT_EQ(dialogs->shown.size(), size_t(round + 1));
        EXPECT_EQ(dialogs->shown.back().text, "Pas encore fonctionnel...(en cours de programmation)");
        EXPECT_EQ(dialogs->shown.back().caption, "Corvane");
        EXPECT_EQ(dialogs->shown.back().style, Msg::OkOnly);
        EXPECT_TRUE(settingsWindow::Frame(p)[2]->isVisible());
        // Moving to another tab is needed before the next round, because a QTabBar emits no change
        // when its current index is set again.
        settingsWindow::TabStrip(p)->setCurrentIndex(5);
    }
    EXPECT_TRUE(settingsWindow::Frame(p)[5]->isVisible());
    EXPECT_FALSE(settingsWindow::Frame(p)[2]->isVisible());
}

// ---------------------------------------------------------------------------
// Closing checks.

struct BeepCase {
    // Also becomes the test's name through the generator below, so two cases must still differ
    // once their punctuation has turned into underscores.
    const char *what;
    bool freq;      // a frequency box, else a timing box
    // 0 to 4 for a frequency box, 0 to 3 for a timing box.
    int index;
    const char *typed;
    const char *shown;  // the box's text afterwards
    bool accepted;
};

// Adds a BeepCase parameter to the window fixture, so each case runs on its own fixture with its
// own test name.
class ClosingCheck : public SettingsWindow, public ::testing::WithParamInterface<BeepCase> {};

// One box is spoiled per case while the others keep their valid design values, so the outcome can
// be put down to that box.
TEST_P(ClosingCheck, BeepFieldsAreHeldToTheirBounds) {
    const BeepCase &c = GetParam();
    frmParamAgenda &p = shownSettings();
    QLineEdit *box = c.freq ? settingsWindow::txtFreq(p)[c.index] : settingsWindow::txtTempo(p)[c.index];
    box->setText(c.typed);
    clickOk();

    // Holds for both outcomes: an accepted box shows the corrected value, a refused one still
    // shows what was typed.
    EXPECT_EQ(box->text(), c.shown);
    if (c.accepted) {
        EXPECT_TRUE(dialogs->shown.empty());
        EXPECT_FALSE(p.isVisible());
        // The registry name is the control's name plus its index, such as "txtTempo3" for the
        // delay. What is stored is the corrected text: a delay typed as "0" is saved as "2".
        EXPECT_EQ(stored(QString(c.freq ? "txtFreq%1" : "txtTempo%1").arg(c.index)), c.shown);
    } else {
        ASSERT_EQ(dialogs->shown.size(), 1u);
        EXPECT_EQ(dialogs->shown[0].text, kBeepMessage);
        EXPECT_EQ(dialogs->shown[0].caption, "Corvane : Paramètres des Beeps");
        EXPECT_EQ(dialogs->shown[0].style, Msg::OkOnly);
        EXPECT_TRUE(p.isVisible());
        // The offending box comes back with its whole text selected, so the next keystroke
        // replaces it.
        EXPECT_EQ(box->selectedText(), box->text());
        // These two values belong to other settings than the refused box; their absence shows that
        // the check comes before the whole save and not just before the beep part.
        EXPECT_FALSE(Registry::exists("Agenda\\Settings\\BeepEnabled"));  // nothing saved
        EXPECT_FALSE(Registry::exists("Agenda\\Settings\\TimeClean"));
    }
}

// Three outcomes are covered. A number within bounds stays as typed, even "2.5". A readable number
// out of bounds is pulled to the nearest one, so 31000 becomes 30000. Text that cannot be read as
// a 16-bit number is refused: 40000 is above 32767, so it gets the message although 31000 is
// merely corrected.
INSTANTIATE_TEST_SUITE_P(
    Cases, ClosingCheck,
    ::testing::Values(BeepCase{"frequency above 30000", true, 0, "31000", "30000", true},
                      BeepCase{"negative frequency", true, 2, "-5", "0", true},
                      BeepCase{"frequency kept as typed", true, 1, "2.5", "2.5", true},
                      BeepCase{"delay below 2", false, 3, "0", "2", true},
                      BeepCase{"gap above 1800", false, 2, "2500", "1800", true},
                      BeepCase{"loop of 5000", false, 0, "5000", "60", true},
                      BeepCase{"delay above 60", false, 3, "61", "60", true},
                      BeepCase{"note length of 1000", false, 1, "1000", "1000", true},
                      BeepCase{"gap at 2", false, 2, "2", "2", true},
                      BeepCase{"frequency not a number", true, 3, "abc", "abc", false},
                      BeepCase{"frequency beyond 16 bits", true, 4, "40000", "40000", false},
                      BeepCase{"empty note length", false, 1, "", "", false},
                      BeepCase{"loop not a number", false, 0, "1 s", "1 s", false}),
    [](const ::testing::TestParamInfo<BeepCase> &info) {
        std::string n = info.param.what;
        // GoogleTest takes only letters, digits and underscores in a parameter name, so "gap at 2"
        // becomes "gap_at_2". The cast matters because isalnum is undefined for negative char
        // values.
        for (char &ch : n)
            if (!isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return n;
    });

// The check goes box by box and stops at the first one it cannot read. Here the frequency is
// corrected, then the note length refuses the close before the loop value is reached.
TEST_F(SettingsWindow, ARefusedCloseKeepsTheCorrectionsAlreadyMadeAndSavesNothing) {
    frmParamAgenda &p = shownSettings();
    settingsWindow::txtFreq(p)[0]->setText("31000");
    settingsWindow::txtTempo(p)[1]->setText("x");
    settingsWindow::txtTempo(p)[0]->setText("5000");  // checked after the bad box: left as typed
    clickOk();
    EXPECT_EQ(dialogs->count(ShownDialog::Message), 1);
    EXPECT_EQ(settingsWindow::txtFreq(p)[0]->text(), "30000");
    EXPECT_EQ(settingsWindow::txtTempo(p)[0]->text(), "5000");
    EXPECT_TRUE(p.isVisible());
    // The corrected 30000 is on screen by now, but a correction alone does not reach the registry.
    EXPECT_FALSE(Registry::exists("Agenda\\Settings\\txtFreq0"));

    // Corrected, the same close goes through and saves the whole set.
    settingsWindow::txtTempo(p)[1]->setText("40");
    clickOk();
    // The count is still the one message from the first attempt, so the second close raised none.
    EXPECT_EQ(dialogs->count(ShownDialog::Message), 1);
    EXPECT_FALSE(p.isVisible());
    // This time the check gets as far as the loop box, and its 5000 is held to 60.
    EXPECT_EQ(stored("txtTempo0"), "60");
    EXPECT_EQ(stored("txtTempo1"), "40");
    EXPECT_EQ(stored("txtFreq0"), "30000");
}

TEST_F(SettingsWindow, ThePauseIsHeldToOneToThirtyMinutes) {
    const struct { const char *typed, *shown; } cases[] = {
        {"0", "1"}, {"45", "30"}, {"abc", "1"}, {"", "1"}, {"2.5", "2"}, {"3.5", "4"},
        {"12", "12"}, {" 7 ", "7"}, {"100000", "30"}, {"-3", "1"},
    };
    frmParamAgenda &p = shownSettings();
    for (const auto &c : cases) {
        // The close of the previous round hid the window, so it has to be shown again before "Ok"
        // is clicked.
        p.show();
        settingsWindow::txtPause(p)->setText(c.typed);
        clickOk();
        EXPECT_EQ(settingsWindow::txtPause(p)->text(), c.shown) << c.typed;
        EXPECT_EQ(stored("PauseDuration"), c.shown) << c.typed;
    }
    EXPECT_TRUE(dialogs->shown.empty());
}

TEST_F(SettingsWindow, LeavingThePauseBoxChecksIt) {
    frmParamAgenda &p = shownSettings();
    p.activateWindow();
    // Qt delivers focus changes only within an active window; without this wait, the box might not
    // gain focus and so could not lose it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&p));
    // The pause box must be on the visible tab, since a hidden widget does not take focus.
    settingsWindow::TabStrip(p)->setCurrentIndex(5);
    settingsWindow::txtPause(p)->setFocus();
    settingsWindow::txtPause(p)->setText("45");
    settingsWindow::SliderClean(p)->setFocus();
    // Polled with the event loop running, so the correction may arrive a little after the focus
    // has moved.
    EXPECT_TRUE(waitFor([&] { return settingsWindow::txtPause(p)->text() == "30"; }));
}

TEST_F(SettingsWindow, ClosingTheWindowOnlyHidesItAndSavesTheSettings) {
    frmParamAgenda &p = shownSettings();
    // Kept to prove that the same object survives; a window deleted and created again would also
    // pass the existence check.
    frmParamAgenda *before = &p;
    settingsWindow::ChkJour(p)[6]->setChecked(false);
    // Closed directly rather than through "Ok", to show that this way out saves as well.
    p.close();
    pumpEvents(0);  // a deletion the close might have posted would be done now
    ASSERT_TRUE(Forms::exists<frmParamAgenda>());
    EXPECT_EQ(Forms::find<frmParamAgenda>(), before);
    EXPECT_FALSE(p.isVisible());
    EXPECT_FALSE(settingsWindow::ChkJour(p)[6]->isChecked());
    // An unticked day is stored as "0"; index 6 is "Dimanche", which the design has ticked.
    EXPECT_EQ(stored("chkjour6"), "0");
}

// The reset covers the four timings and five frequencies. The pause and the beep switch are given
// values other than their design ones first, so a reset that reached too far would show.
TEST_F(SettingsWindow, ParDefautRestoresTheDesignBeepsOnly) {
    frmParamAgenda &p = shownSettings();
    for (QLineEdit *box : settingsWindow::txtTempo(p))
        box->setText("7");
    for (QLineEdit *box : settingsWindow::txtFreq(p))
        box->setText("440");
    settingsWindow::txtPause(p)->setText("5");
    settingsWindow::chkBeepEnab(p)->setChecked(true);
    QTest::mouseClick(settingsWindow::CmdDefault(p), Qt::LeftButton);

    const char *tempo[4] = {"30", "50", "80", "15"};
    const char *freq[5] = {"2093", "2637", "3136", "0", "0"};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(settingsWindow::txtTempo(p)[i]->text(), tempo[i]);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(settingsWindow::txtFreq(p)[i]->text(), freq[i]);
    EXPECT_EQ(settingsWindow::txtPause(p)->text(), "5");
    EXPECT_TRUE(settingsWindow::chkBeepEnab(p)->isChecked());
    EXPECT_FALSE(Registry::exists("Agenda\\Settings\\txtTempo0"));  // saved only when the window closes
}

// ---------------------------------------------------------------------------
// The beep test.

class BeepTest : public SettingsWindow {
protected:
    // The gap comes before the note length in the arguments, the reverse of their box order. Both
    // are passed as text so that a test can hand over an unreadable value. Beeps are switched on
    // here because the design leaves them off and the test would stay silent.
    frmParamAgenda &ready(const char *gap, const char *length) {
        frmParamAgenda &p = shownSettings();
        settingsWindow::chkBeepEnab(p)->setChecked(true);
        settingsWindow::txtTempo(p)[2]->setText(gap);
        settingsWindow::txtTempo(p)[1]->setText(length);
        // The audible frequencies all differ, so a recorded note tells its place in the sequence.
        // The third is 0, a silent slot that leaves no record.
        const char *freqs[5] = {"440", "880", "0", "1000", "1200"};
        for (int i = 0; i < 5; ++i)
            settingsWindow::txtFreq(p)[i]->setText(freqs[i]);
        return p;
    }
    // Runs the event loop until `count` notes were asked for (false after `timeoutMs`).
    bool waitForNotes(size_t count, int timeoutMs = 5000) {
        // Counts the notes recorded since the last clear, so one full sequence amounts to 4 and
        // not 5.
        return waitFor([&] { return tone->notes.size() >= count; }, timeoutMs);
    }
    // Drops the time stamps, which vary from run to run, so that whole sequences can be compared
    // by value.
    std::vector<std::pair<int, int>> heard() const {
        std::vector<std::pair<int, int>> v;
        for (const auto &n : tone->notes)
            v.push_back({n.frequency, n.duration});
        return v;
    }
};

TEST_F(BeepTest, EcouterQueuesTheFiveNotesAtTheGapThenPauses) {
    frmParamAgenda &p = ready("20", "10");
    QTest::mouseClick(settingsWindow::chkEcoute(p), Qt::LeftButton);
    EXPECT_TRUE(settingsWindow::chkEcoute(p)->isChecked());
    EXPECT_TRUE(tone->notes.empty());  // the click returns before any note
    // Four recorded notes complete the sequence of five, since the 0 Hz slot is not recorded.
    ASSERT_TRUE(waitForNotes(4));
    // The silent note (0 Hz) takes its place in the rhythm without a sound.
    const std::vector<std::pair<int, int>> one = {{440, 10}, {880, 10}, {1000, 10}, {1200, 10}};
    EXPECT_EQ(heard(), one);
    // The next sequence comes after the 2-second pause.
    ASSERT_TRUE(waitForNotes(5));
    // The loop box still says 30 seconds, but listening uses a pause of 2 seconds. The bound is
    // 1900 ms rather than 2000 to leave room for timer tolerance.
    EXPECT_GE(tone->notes[4].atMs - tone->notes[3].atMs, 1900);
    ASSERT_TRUE(waitForNotes(8));
    std::vector<std::pair<int, int>> two = one;
    two.insert(two.end(), one.begin(), one.end());
    EXPECT_EQ(heard(), two);

    QTest::mouseClick(settingsWindow::chkEcoute(p), Qt::LeftButton);
    EXPECT_FALSE(settingsWindow::chkEcoute(p)->isChecked());
    EXPECT_FALSE(settingsWindow::timerBeep(p)->isActive());
    pumpEvents(40);  // two gaps: no note comes any more
    EXPECT_EQ(heard(), two);
}

TEST_F(BeepTest, ReleasingAndPressingAgainResumesTheSequence) {
    // After 440 and 880 comes the silent slot, so the next audible note is two gaps of 60 ms away,
    // which leaves time to release the button in between.
    frmParamAgenda &p = ready("60", "10");
    QTest::mouseClick(settingsWindow::chkEcoute(p), Qt::LeftButton);
    ASSERT_TRUE(waitForNotes(2));
    QTest::mouseClick(settingsWindow::chkEcoute(p), Qt::LeftButton);
    pumpEvents(120);  // two gaps: no note comes while released
    ASSERT_EQ(tone->notes.size(), 2u);
    QTest::mouseClick(settingsWindow::chkEcoute(p), Qt::LeftButton);
    ASSERT_TRUE(waitForNotes(3));
    // Not 440 again: the silent third note passed, then the fourth.
    EXPECT_EQ(tone->notes[2].frequency, 1000);
}

TEST_F(BeepTest, LongNotesWaitForOneAnother) {
    frmParamAgenda &p = ready("2", "150");
    QTest::mouseClick(settingsWindow::chkEcoute(p), Qt::LeftButton);
    // The next note waits for the end of this one (150 ms), not for the 2 ms gap.
    ASSERT_TRUE(waitForNotes(2));
    // 140 instead of 150 allows for timer tolerance while staying far above the 2 ms gap.
    EXPECT_GE(tone->notes[1].atMs - tone->notes[0].atMs, 140);
}

TEST_F(BeepTest, ClosingEndsTheTestAndTheNextOneStartsAfresh) {
    frmParamAgenda &p = ready("20", "10");
    QTest::mouseClick(settingsWindow::chkEcoute(p), Qt::LeftButton);
    ASSERT_TRUE(waitForNotes(1));
    // The close goes through because the fields are valid; with an unreadable one it would be
    // refused and the window would stay open.
    clickOk();
    EXPECT_FALSE(p.isVisible());
    EXPECT_FALSE(settingsWindow::timerBeep(p)->isActive());
    // The close also puts the interval back to 5, so the gap or pause of the test just ended does
    // not carry over.
    EXPECT_EQ(settingsWindow::timerBeep(p)->interval(), 5);
    EXPECT_FALSE(settingsWindow::chkEcoute(p)->isChecked());
    // Taken after the close instead of assuming 1, because more notes may have sounded between the
    // wait and the click.
    const size_t before = tone->notes.size();
    pumpEvents(40);  // two gaps: no note comes once closed
    EXPECT_EQ(tone->notes.size(), before);

    p.show();
    tone->notes.clear();
    QTest::mouseClick(settingsWindow::chkEcoute(p), Qt::LeftButton);
    ASSERT_TRUE(waitForNotes(1));
    // Starts over at the first note. Releasing and pressing the button while the window stays open
    // resumes the sequence instead.
    EXPECT_EQ(tone->notes[0].frequency, 440);
}

TEST_F(BeepTest, SilentWhileBeepsAreOffOrAnAlertPauseRuns) {
    frmParamAgenda &p = ready("20", "10");
    settingsWindow::chkBeepEnab(p)->setChecked(false);
    QTest::mouseClick(settingsWindow::chkEcoute(p), Qt::LeftButton);
    // Switched-off beeps do not refuse the test: the timer runs, and the notes are held back at
    // each tick.
    EXPECT_TRUE(settingsWindow::timerBeep(p)->isActive());
    pumpEvents(80);  // the first note would come within two gaps of 20 ms
    EXPECT_TRUE(tone->notes.empty());

    bool pause = true;
    // The probe captures the flag by reference, so changing the local below changes its answer
    // without installing a new one.
    frmParamAgenda::setAlertPauseProbe([&pause] { return pause; });
    settingsWindow::chkBeepEnab(p)->setChecked(true);
    pumpEvents(80);  // the first note would come within two gaps of 20 ms
    EXPECT_TRUE(tone->notes.empty());
    pause = false;
    // The notes begin without another click, because the timer kept running through the pause.
    EXPECT_TRUE(waitForNotes(1));
}

// Starting the test applies the same check to the beep fields as closing the window, with the same
// message, and the button does not stay pressed.
TEST_F(BeepTest, BadBeepFieldsRefuseTheTest) {
    frmParamAgenda &p = ready("20", "x");
    QTest::mouseClick(settingsWindow::chkEcoute(p), Qt::LeftButton);
    ASSERT_EQ(dialogs->shown.size(), 1u);
    EXPECT_EQ(dialogs->shown[0].text, kBeepMessage);
    EXPECT_FALSE(settingsWindow::chkEcoute(p)->isChecked());
    EXPECT_FALSE(settingsWindow::timerBeep(p)->isActive());
    pumpEvents(40);  // no timer runs: no note can come
    EXPECT_TRUE(tone->notes.empty());
}

TEST_F(BeepTest, AGapChangedDuringTheTestTakesOverAtTheNextTick) {
    frmParamAgenda &p = ready("40", "10");
    QTest::mouseClick(settingsWindow::chkEcoute(p), Qt::LeftButton);
    ASSERT_TRUE(waitForNotes(1));
    settingsWindow::txtTempo(p)[2]->setText("30");
    // Cleared so that index 0 is the first note after the change. Had the sequence simply gone on,
    // that note would be 880.
    tone->notes.clear();
    ASSERT_TRUE(waitForNotes(1));
    EXPECT_EQ(tone->notes[0].frequency, 440);  // a fresh sequence at the new gap
}

// ---------------------------------------------------------------------------
// Assistant and archives: only live once their windows exist.

TEST_F(SettingsWindow, AssistantWaitsForTheNoteTool) {
    frmParamAgenda &p = shownSettings();
    EXPECT_FALSE(settingsWindow::CmdFreq(p)->isEnabled());
    int opened = 0;
    // Installing the opener enables the button at once, even on a window that is already loaded
    // and shown.
    frmParamAgenda::setFrequencyToolOpener([&opened] { ++opened; });
    EXPECT_TRUE(settingsWindow::CmdFreq(p)->isEnabled());
    settingsWindow::TabStrip(p)->setCurrentIndex(1);
    QTest::mouseClick(settingsWindow::CmdFreq(p), Qt::LeftButton);
    EXPECT_EQ(opened, 1);
}

// With no archive file, the button shows a message and still calls the opener, with an empty path.
// Once the file exists, it passes the path without a message.
TEST_F(SettingsWindow, ArchivesButtonNamesAMissingArchiveFile) {
    frmParamAgenda &p = shownSettings();
    EXPECT_FALSE(settingsWindow::cmdArchives(p)->isEnabled());
    std::vector<QString> opened;
    frmParamAgenda::setArchiveBrowserOpener([&opened](const QString &path) { opened.push_back(path); });
    ASSERT_TRUE(settingsWindow::cmdArchives(p)->isEnabled());
    settingsWindow::TabStrip(p)->setCurrentIndex(5);

    QTest::mouseClick(settingsWindow::cmdArchives(p), Qt::LeftButton);
    ASSERT_EQ(dialogs->shown.size(), 1u);
    // The message shows the path with the platform's separators, whereas the opener below receives
    // it with Qt's forward slashes.
    const QString archive = QDir::toNativeSeparators(dataPath("tmp-agenda/full_archives.dat"));
    EXPECT_EQ(dialogs->shown[0].text, "Pas de fichier archives trouvé : \n" + archive + "\n\nChoisissez un autre fichier .dat");
    EXPECT_EQ(dialogs->shown[0].caption, "Corvane - Archives");
    EXPECT_EQ(dialogs->shown[0].style, Msg::Information);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_TRUE(opened[0].isEmpty());

    writeFile("tmp-agenda/full_archives.dat", QByteArray(274, ' '));
    QTest::mouseClick(settingsWindow::cmdArchives(p), Qt::LeftButton);
    // Still the one message from the first click.
    EXPECT_EQ(dialogs->shown.size(), 1u);
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[1], dataPath("tmp-agenda/full_archives.dat"));
}

TEST_F(SettingsWindow, TheSliderCaptionsFollowItsValue) {
    frmParamAgenda &p = settings();
    // 12 lies inside the slider's range of 10 to 24 and differs from its design value of 18, so it
    // is taken as is and the change is signalled.
    settingsWindow::SliderClean(p)->setValue(12);
    EXPECT_EQ(settingsWindow::Label16(p)->text(), "12 mois");
    EXPECT_EQ(settingsWindow::Label15(p)->text(), "Supprimer automatiquement les événéments plus anciens que 12 mois");
}

// ---------------------------------------------------------------------------
// Loading: folders, default skin, cleaning reminder.

TEST_F(SettingsWindow, LoadingMakesTheFoldersAndTheDefaultSkin) {
    // Getting the window is enough: folders and skin files are made while it loads, before it is
    // shown.
    frmParamAgenda &p = settings();
    EXPECT_TRUE(QFileInfo(dataPath("agenda")).isDir());
    EXPECT_TRUE(QFileInfo(dataPath("agenda/sauvegardes")).isDir());
    EXPECT_TRUE(QFileInfo(dataPath("agenda/skins/Defaut")).isDir());
    EXPECT_GT(QFileInfo(dataPath("agenda/skins/Defaut/fond_agenda.gif")).size(), 0);
    EXPECT_GT(QFileInfo(dataPath("agenda/skins/Defaut/fond_parametres_agenda.gif")).size(), 0);
    EXPECT_FALSE(Forms::exists<frmAgenda>());  // the agenda starts on its own schedule

    // Compared byte for byte, including the CRLF line ends. The accented letter is the single byte
    // E0 and not UTF-8, so the file must be written in a one-byte encoding. The character after
    // each \xe0 matters here: a hex digit would be swallowed by the escape.
    const QByteArray expected =
        "Calendrier - Titre,12648447,12035328\r\n"
        "Calendrier - Jours,0,12648447\r\n"
        "Calendrier - Jours hors champ,8421504,-1\r\n"
        "Titre (haut-gauche),12648447,12035328\r\n"
        "comboListe dates (gauche),0,16777215\r\n"
        "Liste dates (gauche),0,16777215\r\n"
        "Liste recherche,0,16777215\r\n"
        "comboListe Titres (milieu),12582912,16777215\r\n"
        "Texte Date,0,16777215\r\n"
        "Texte Heure,0,16777215\r\n"
        "Message (\xe0 faire pour),0,-1\r\n"
        "Message (pour jour semaine),0,-1\r\n"
        "Message (\xe0),0,-1\r\n"
        "Message (heure actuelle),16711680,-1\r\n"
        "Message (date actuelle),16711680,-1\r\n";
    EXPECT_EQ(readFile("agenda/skins/Defaut/couleurs.txt"), expected);
    // One entry for each of the 15 lines above. Entry 10 is the eleventh line, and its accent must
    // appear correctly in the list.
    ASSERT_EQ(settingsWindow::CmbObject(p)->count(), 15);
    EXPECT_EQ(settingsWindow::CmbObject(p)->itemText(10), "Message (à faire pour)");
    ASSERT_EQ(settingsWindow::CmbSkin(p)->count(), 1);
    EXPECT_EQ(settingsWindow::CmbSkin(p)->itemText(0), "Par défaut");
}

TEST_F(SettingsWindow, LaterStartsLeaveTheSkinFilesAlone) {
    settings();
    // Stands for a file the user has edited; a later load that wrote the skin again would replace
    // it.
    writeFile("agenda/skins/Defaut/couleurs.txt", "mine\r\n");
    Forms::unloadAll();
    // Lets pending deletions run, so the next call to settings() loads a new window.
    pumpEvents();
    frmParamAgenda &again = settings();
    EXPECT_EQ(readFile("agenda/skins/Defaut/couleurs.txt"), "mine\r\n");
    // The file now holds a single line, yet all 15 objects are listed, so the list does not depend
    // on its content.
    EXPECT_EQ(settingsWindow::CmbObject(again)->count(), 15);
    EXPECT_EQ(settingsWindow::CmbSkin(again)->count(), 0);
}

TEST_F(SettingsWindow, CleaningReminderComesAbove300Backups) {
    // Both sides of the limit: 300 files bring no reminder, 301 do.
    for (int count : {300, 301}) {
        // Emptied each round so that the folder holds exactly the number of files written below.
        QDir(dataPath("agenda/sauvegardes")).removeRecursively();
        QDir().mkpath(dataPath("agenda/sauvegardes"));
        for (int i = 0; i < count; ++i)
            writeFile(QString("agenda/sauvegardes/2024-3-%1_09'05'03_agenda.dat").arg(i), "x");
        // The files are counted while the window loads, so the window from the previous round has
        // to go first.
        Forms::unloadAll();
        pumpEvents();
        frmParamAgenda &p = settings();
        EXPECT_EQ(settingsWindow::FileList(p)->count(), count);
        if (count == 300) {
            EXPECT_FALSE(Forms::exists<frmClean>());
            continue;
        }
        // Looked up with find, because get would create the reminder itself and prove nothing.
        frmClean *reminder = Forms::find<frmClean>();
        ASSERT_NE(reminder, nullptr);
        EXPECT_TRUE(reminder->isVisible());
        EXPECT_EQ(reminder->Nbre, 301);
        EXPECT_EQ(reminder->windowTitle(), "Corvane - Nettoyage des fichiers de sauvegarde");
        EXPECT_EQ(reminder->Label1->text(),
                  "Le dossier de sauvegarde :\n" + QDir::toNativeSeparators(dataPath("agenda/sauvegardes")) +
                      "\n\ncontient 301 fichiers\n\nVous devriez penser à nettoyer...");
        EXPECT_EQ(reminder->cmdOpen->text(), "Ouvrir ce dossier");
        QTest::mouseClick(reminder->cmdOpen, Qt::LeftButton);
        ASSERT_EQ(launcher->opened.size(), 1);
        EXPECT_EQ(launcher->opened[0], dataPath("agenda/sauvegardes"));
    }
}

// ---------------------------------------------------------------------------
// The group switch.

TEST_F(SettingsWindow, EnabledAllFormsSwitchesEveryAgendaWindowThenTheClicks) {
    // The real windows of the group, each noting when its enabled state changes.
    std::vector<std::string> order;
    // Records the window's name whenever its enabled state changes. All the filters write to one
    // shared list, which is what makes the order across windows visible.
    struct Watch : QObject {
        std::vector<std::string> &order;
        std::string name;
        Watch(std::vector<std::string> &o, std::string n) : order(o), name(std::move(n)) {}
        bool eventFilter(QObject *, QEvent *e) override {
            if (e->type() == QEvent::EnabledChange)
                order.push_back(name);
            // False lets the event go on to the window; the filter merely observes.
            return false;
        }
    };
    frmParamAgenda &p = settings();
    // Created here in exactly the reverse of the order expected below, so that order must come
    // from the switch and not from creation.
    const std::pair<QWidget *, std::string> windows[] = {
        {&Forms::get<frmExport>(), "export"}, {&Forms::get<frmImport>(), "import"}, {&p, "settings"},
        {&Forms::get<frmHebdo>(), "planner"}, {&Forms::get<frmAgenda>(), "editor"}};
    // installEventFilter takes no ownership, so the filters are kept here for as long as the
    // switch is being watched.
    std::vector<std::unique_ptr<Watch>> watches;
    for (const auto &[w, name] : windows) {
        watches.push_back(std::make_unique<Watch>(order, name));
        w->installEventFilter(watches.back().get());
    }
    QObject::connect(&AgendaSession::shared(), &AgendaSession::clicksEnabledChanged, &p,
                     [&order](bool) { order.push_back("clicks"); });
    // Turned on first so that switching off is a real change and gets signalled; the list is then
    // cleared of whatever this setup recorded.
    AgendaSession::shared().setClicksEnabled(true);
    order.clear();

    p.EnabledAllForms(false);
    for (const auto &[w, name] : windows)
        EXPECT_FALSE(w->isEnabled()) << name;
    EXPECT_FALSE(AgendaSession::shared().clicksEnabled());
    // No alert is shown: the switch leaves it uncreated.
    EXPECT_FALSE(Forms::exists<frmAlert>());
    // Clicks come last, after the five windows have changed state.
    EXPECT_EQ(order, (std::vector<std::string>{"editor", "planner", "settings", "import", "export", "clicks"}));

    p.EnabledAllForms(true);
    for (const auto &[w, name] : windows)
        EXPECT_TRUE(w->isEnabled()) << name;
    EXPECT_TRUE(AgendaSession::shared().clicksEnabled());
}

TEST_F(SettingsWindow, TheWindowsComeBackOnEveryWayOutOfADisabledSpan) {
    frmParamAgenda &p = settings();
    // Set beforehand so that both the drop to false inside the span and the return to true
    // afterwards can be seen.
    Forms::get<frmAgenda>().clicEnab = true;
    try {
        // A scope guard: its constructor disables the windows and its destructor enables them
        // again, so the block's end decides when they come back.
        AgendaSession::WindowsHeld busy;
        EXPECT_FALSE(p.isEnabled());
        EXPECT_FALSE(Forms::get<frmHebdo>().isEnabled());
        EXPECT_FALSE(Forms::get<frmAgenda>().clicEnab);
        // Leaves the block by unwinding, the way out on which code placed after the work would be
        // skipped. The guard's destructor still runs, before the handler is entered.
        throw std::runtime_error("reload failed");
    } catch (const std::runtime_error &) {
    }
    EXPECT_TRUE(p.isEnabled());
    EXPECT_TRUE(Forms::get<frmAgenda>().isEnabled());
    EXPECT_TRUE(Forms::get<frmHebdo>().isEnabled());
    EXPECT_TRUE(Forms::get<frmAgenda>().clicEnab);
}

}  // namespace
