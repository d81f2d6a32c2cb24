// The music alarm's window on a fake clock: the keypad, "O K" and the time left,
// the ringing (one play, alternating pictures, beeps in speaker mode while the
// agenda's switch is on), the sound choice with its preview, and the settings.
#include "support/SpecialFiles.h"
#include "support/TestEnv.h"

#include "common/BeepSwitch.h"
#include "platform/Clock.h"
#include "platform/Registry.h"
#include "platform/SoundPlayer.h"
#include "services/frmMusicAlarm.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <QtTest/QTest>

namespace {

// Each test starts at 23:10 on a fixed date, with a recording sound player, the beep switch on and
// a sound file on disk. Time moves only when a test calls at() and then runs Timer1_Timer, so
// every tick and its second are chosen by the test.
class MusicAlarmWindowTest : public CorvaneTest {
protected:
    void SetUp() override {
        CorvaneTest::SetUp();
        sound = std::make_unique<RecordingSound>();
        // The switch is shared by the whole process, so it is set both before and after each test;
        // a test that turns it off would otherwise affect the next.
        BeepSwitch::set(true);
        at(QTime(23, 10, 0));
        // The path has accents, spaces and a subfolder, so handling that only copes with plain
        // names shows up in many tests.
        mp3 = tmp->path() + QString::fromUtf8("/musique/Réveil du matin.mp3");
        makeSoundFile();
    }
    // Can be called again in a test that has deleted the file. The three bytes are not real music:
    // the file only has to exist, and the recording player's unplayable list decides what fails.
    void makeSoundFile() {
        QDir().mkpath(QFileInfo(mp3).absolutePath());
        QFile f(mp3);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("ID3");
    }
    // The base is torn down while the recording player still exists; only then is the player
    // released.
    void TearDown() override {
        CorvaneTest::TearDown();
        sound.reset();
        BeepSwitch::set(true);
    }
    // The day offset is needed for alarms set in the evening: 07:30 typed at 23:10 belongs to the
    // next day, so its test uses an offset of 1.
    void at(const QTime &t, int dayOffset = 0) { Clock::setFixed(QDateTime(QDate(2026, 12, 17).addDays(dayOffset), t)); }
    frmMusicAlarm &open() { return Forms::get<frmMusicAlarm>(); }
    // The path goes into the registry before the form is loaded, which makes it a remembered
    // sound: no chooser, no help box and no preview.
    frmMusicAlarm &openWithSound() {
        Registry::write("MusicAlarm\\Settings\\SoundFile", mp3);
        return open();
    }
    // Keys as typed on the main keyboard, or on the keypad with `keypad`.
    static void typeKeys(QWidget *target, const QString &keys, bool keypad = false) {
        // Sends one key event per character; the digits of a time have the same value as key
        // codes, so they can be passed on directly.
        for (QChar c : keys)
            QTest::keyClick(target, c.toLatin1(), keypad ? Qt::KeypadModifier : Qt::NoModifier);
    }
    // Asks whether the control itself was hidden. isVisible would be false for every control as
    // long as the window has not been shown, and several tests never show it.
    static bool shown(QWidget *w) { return !w->isHidden(); }

    std::unique_ptr<RecordingSound> sound;
    QString mp3;
};

}  // namespace

TEST_F(MusicAlarmWindowTest, OpensCentredWithItsControls) {
    frmMusicAlarm &w = open();
    EXPECT_EQ(w.windowTitle(), "music alarm V2.0");
    // The window type is a group of bits that overlap between types, so the masked value is
    // compared as a whole; testing with a simple "and" would also accept an ordinary window.
    EXPECT_TRUE((w.windowFlags() & Qt::WindowType_Mask) == Qt::Tool);  // not in the task bar
    EXPECT_TRUE(w.windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(w.windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_EQ(w.palette().color(QPalette::Window), QColor(0, 122, 146));
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    EXPECT_EQ(w.x(), screen.left() + (screen.width() - Form::tw(5235)) / 2);
    EXPECT_EQ(w.y(), screen.top() + (screen.height() - Form::tw(5340)) / 2);

    EXPECT_EQ(w.cmdOpenSound->text(), "Ouvrir un fichier son");
    EXPECT_EQ(w.cmdOpenSound->palette().color(QPalette::Button), QColor(0, 192, 0));
    EXPECT_TRUE(shown(w.cmdOpenSound));
    EXPECT_FALSE(shown(w.cmdChangeSound));
    // The two buttons share one place, and which of them is shown tells whether a sound is chosen.
    EXPECT_EQ(w.cmdChangeSound->geometry(), w.cmdOpenSound->geometry());
    EXPECT_EQ(w.chkPChp->text(), "HP du PC");
    EXPECT_FALSE(w.chkPChp->isChecked());
    // This line holds the version until a sound is chosen, then "Son : " and the path.
    EXPECT_EQ(w.lSoundName->text(), "Version 2.0 (mai 2003)");
    EXPECT_EQ(w.frameTime->title(), "time");
    EXPECT_EQ(w.frameAlarm->title(), "Alarm");
    EXPECT_EQ(w.frameReste->title(), "temps restant");
    EXPECT_FALSE(shown(w.frameReste));
    EXPECT_EQ(w.ts->text(), "23:10:00");
    EXPECT_EQ(w.ha->text(), "");
    EXPECT_FALSE(shown(w.ok));
    EXPECT_EQ(w.ok->text(), "O K");
    EXPECT_EQ(w.eff->text(), "Reset");
    EXPECT_EQ(w.eff->palette().color(QPalette::Button), QColor(255, 128, 128));
    EXPECT_EQ(w.Label1->text(), "<---");
    EXPECT_EQ(w.reduire->text(), QString::fromUtf8("Réduire"));
    EXPECT_EQ(w.cmdQuit->text(), "Quitter");
    EXPECT_EQ(w.reduire->geometry().topLeft(), w.cmdQuit->geometry().topLeft());  // "Réduire" covers "Quitter"
    EXPECT_EQ(w.sonner->text(), "False");
    EXPECT_FALSE(shown(w.fin));
    EXPECT_FALSE(shown(w.Image3));
    // The idle window ticks twice a second; the ringing slows it to once a second.
    EXPECT_EQ(w.Timer1->interval(), 500);
    EXPECT_TRUE(w.Timer1->isActive());
    EXPECT_TRUE(dialogs->shown.empty());
}

TEST_F(MusicAlarmWindowTest, RestoresTheTwoSettingsWithoutTheHelpBox) {
    // The path is 9 + 9 + 28 = 46 characters, one more than the label accepts whole. It is cut to
    // its first 14, three dots and its last 28, which makes exactly 45.
    const QString longPath = "/musique/" + QString(9, 'b') + QString(28, 'z');
    // Only "1" ticks the speaker box; "0", another number or a letter all leave it unticked. An
    // empty path means that no sound is chosen.
    const std::vector<std::tuple<const char *, QString, bool>> cases = {
        {"1", mp3, true}, {"0", longPath, false}, {"3", QString(), false}, {"x", QString(), false}};
    for (const auto &[speaker, path, ticked] : cases) {
        SCOPED_TRACE(speaker);
        Registry::write("MusicAlarm\\Settings\\chkPChp", speaker);
        Registry::write("MusicAlarm\\Settings\\SoundFile", path);
        frmMusicAlarm &w = open();
        EXPECT_EQ(w.chkPChp->isChecked(), ticked);
        EXPECT_EQ(w.soundChosen(), !path.isEmpty());
        if (!path.isEmpty()) {
            EXPECT_TRUE(shown(w.cmdChangeSound));
            EXPECT_TRUE(w.cmdChangeSound->isEnabled());
            EXPECT_FALSE(shown(w.cmdOpenSound));
            EXPECT_EQ(w.lSoundName->text(), "Son : " + (path.size() > 45 ? path.left(14) + "..." + path.right(28) : path));
        }
        // Each case needs its own window, since the settings are read at loading.
        Forms::unloadAll();
    }
    EXPECT_TRUE(dialogs->shown.empty());
}

TEST_F(MusicAlarmWindowTest, KeypadArmsAndOkSetsTheAlarm) {
    frmMusicAlarm &w = openWithSound();
    w.show();
    typeKeys(w.cmdChangeSound, "07");  // keys typed on a control reach the window
    // The colon is added after the second digit, so the user types only the four figures.
    EXPECT_EQ(w.ha->text(), "07:");
    typeKeys(&w, "30", true);           // the numeric keypad too
    EXPECT_EQ(w.ha->text(), "07:30");
    EXPECT_TRUE(w.armed());
    EXPECT_TRUE(shown(w.ok));
    typeKeys(&w, "12");
    EXPECT_EQ(w.ha->text(), "07:30");  // armed: further keys change nothing

    QTest::mouseClick(w.ok, Qt::LeftButton);
    ASSERT_EQ(dialogs->shown.size(), 1u);
    EXPECT_EQ(dialogs->shown[0].caption, "Roroz Avadu");
    EXPECT_EQ(dialogs->shown[0].text, QString::fromUtf8("Alarme programmée pour 07:30\n\nPour que l'alarme se déclenche,\n"
                                                        "ne fermez pas cette fenêtre mais réduisez-la."));
    EXPECT_FALSE(shown(w.ok));
    // Confirming turns off the window's handling of keys, so a digit typed by accident afterwards
    // cannot alter the time.
    EXPECT_FALSE(w.keyPreview());
    EXPECT_TRUE(shown(w.frameReste));
    // The alarm is kept as minutes since midnight: 7 x 60 + 30 = 450.
    EXPECT_EQ(w.alarmMinute(), 450);
    w.Timer1_Timer();
    // From 23:10 there are 50 minutes to midnight and 7 h 30 after it, 8:20 in all; a plain
    // subtraction within one day would be negative.
    EXPECT_EQ(w.reste->text(), "8:20");
    typeKeys(&w, "9");
    EXPECT_EQ(w.ha->text(), "07:30");

    // Nothing rings before the minute; the first tick of 07:30 the next morning rings, once.
    at(QTime(7, 29, 59), 1);
    w.Timer1_Timer();
    // With a single second left the display still reads one minute, so it does not reach zero
    // before the alarm.
    EXPECT_EQ(w.reste->text(), "0:01");
    EXPECT_TRUE(sound->plays.isEmpty());
    at(QTime(7, 30, 0), 1);
    w.Timer1_Timer();
    EXPECT_EQ(sound->plays, QStringList{mp3});
    EXPECT_TRUE(w.ringing());
    EXPECT_EQ(w.rung(), 1);
    // Four more ticks within the alarm's minute, each of which still matches 07:30; the sound must
    // not be started again.
    for (int s = 1; s < 5; ++s) {
        at(QTime(7, 30, s), 1);
        w.Timer1_Timer();
    }
    EXPECT_EQ(sound->plays.size(), 1);
    EXPECT_EQ(sound->playing, 1);
    EXPECT_TRUE(tone->notes.empty());  // the sound rings, not the speaker
}

TEST_F(MusicAlarmWindowTest, RingingShowsTheWindowAndAlternatesThePictures) {
    frmMusicAlarm &w = openWithSound();
    w.show();
    typeKeys(&w, "2311");
    // This button hides the window instead of closing it, so the alarm stays alive, and it saves
    // the settings at the same moment.
    QTest::mouseClick(w.reduire, Qt::LeftButton);
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(Registry::read("MusicAlarm\\Settings\\SoundFile"), mp3);
    EXPECT_EQ(Registry::read("MusicAlarm\\Settings\\chkPChp"), "0");

    at(QTime(23, 11, 0));
    w.Timer1_Timer();  // typed digits alone ring, "O K" or not
    EXPECT_TRUE(w.isVisible());
    EXPECT_TRUE(w.ringing());
    EXPECT_EQ(w.Timer1->interval(), 1000);
    // With this button gone, the quit button lying under it can be reached.
    EXPECT_FALSE(shown(w.reduire));
    EXPECT_FALSE(shown(w.eff));
    EXPECT_TRUE(shown(w.cmdQuit));
    EXPECT_FALSE(shown(w.Label1));
    EXPECT_FALSE(shown(w.cmdOpenSound));
    EXPECT_FALSE(shown(w.cmdChangeSound));
    EXPECT_TRUE(shown(w.Image3));
    // Every picture of the ringing lies inside the window.
    for (QWidget *picture : {static_cast<QWidget *>(w.Image3), static_cast<QWidget *>(w.fin),
                             static_cast<QWidget *>(w.Image1)})
        EXPECT_TRUE(w.rect().contains(picture->geometry())) << picture->geometry().bottom() << " > " << w.height();
    // One picture a second, alternating.
    std::vector<std::pair<bool, bool>> seen;
    // Notes which of the two pictures is shown after each tick.
    for (int s = 1; s <= 4; ++s) {
        at(QTime(23, 11, s));
        w.Timer1_Timer();
        seen.push_back({shown(w.fin), shown(w.Image1)});
    }
    // Starts at the second entry because each is compared with the one before. Either picture may
    // come first, as long as they swap each second and are never in the same state.
    for (size_t i = 1; i < seen.size(); ++i) {
        EXPECT_NE(seen[i].first, seen[i - 1].first);
        EXPECT_NE(seen[i].first, seen[i].second);
    }
    w.hide();
    at(QTime(23, 11, 5));
    // The window was hidden during the ringing; each ringing tick makes sure that it is on screen.
    w.Timer1_Timer();
    EXPECT_TRUE(w.isVisible());  // the ringing shows it again
}

// The ringing and the beeps are separate: the switch silences only the speaker. The alarm still
// arms, rings and shows its window, and the confirmation warns of the silence beforehand.
TEST_F(MusicAlarmWindowTest, SpeakerModeBeepsEachSecondWhileTheAgendaSwitchIsOn) {
    Registry::write("MusicAlarm\\Settings\\chkPChp", "1");
    BeepSwitch::set(false);
    frmMusicAlarm &w = open();
    // The time typed is the current minute, so the next tick rings without moving the clock.
    typeKeys(&w, "2310");
    ASSERT_TRUE(w.armed());
    QTest::mouseClick(w.ok, Qt::LeftButton);
    ASSERT_EQ(dialogs->shown.size(), 1u);
    EXPECT_TRUE(dialogs->shown[0].text.endsWith(
        QString::fromUtf8("\n\nLes Beeps de l'agenda sont désactivés : l'alarme sera silencieuse.")));
    w.Timer1_Timer();
    ASSERT_TRUE(w.ringing());
    EXPECT_TRUE(sound->plays.isEmpty());
    for (int s = 1; s <= 3; ++s) {
        at(QTime(23, 10, s));
        w.Timer1_Timer();
    }
    EXPECT_TRUE(tone->notes.empty());  // silent, the window rings all the same
    // The switch is turned on in the middle of the ringing, so it has to be read at every tick and
    // not once at the start.
    BeepSwitch::set(true);
    for (int s = 4; s <= 6; ++s) {
        at(QTime(23, 10, s));
        w.Timer1_Timer();
    }
    // One note for each of the three ticks at seconds 4 to 6, and none made up for the silent
    // ones.
    ASSERT_EQ(tone->notes.size(), 3u);
    for (const auto &n : tone->notes) {
        EXPECT_EQ(n.frequency, 1000);
        EXPECT_EQ(n.duration, 100);
    }
}

// The speaker box is unticked here; beeps can therefore only come from the fallback used when the
// sound fails to start. No box may appear, since it would hold up an alarm that has to be heard.
TEST_F(MusicAlarmWindowTest, ASoundThatCannotPlayLeavesTheRingingToTheSpeaker) {
    struct Case {
        const char *name;
        bool removeFile;
        bool unplayable;
    };
    for (const Case &c : {Case{"removed after arming", true, false}, Case{"not audio", false, true}}) {
        SCOPED_TRACE(c.name);
        // Puts back the file that the previous case may have deleted.
        makeSoundFile();
        frmMusicAlarm &w = openWithSound();
        typeKeys(&w, "2310");
        // Arming checks that the file exists, so the case may spoil the sound only after this
        // point.
        ASSERT_TRUE(w.armed());
        if (c.removeFile)
            QFile::remove(mp3);
        if (c.unplayable)
            sound->unplayable << mp3;
        w.Timer1_Timer();
        ASSERT_TRUE(w.ringing());
        at(QTime(23, 10, 1));
        w.Timer1_Timer();
        EXPECT_FALSE(tone->notes.empty());
        EXPECT_TRUE(dialogs->shown.empty());
        Forms::unloadAll();
        // The notes and the clock go back to their start, or the second case would find the beeps
        // of the first.
        tone->notes.clear();
        at(QTime(23, 10, 0));
    }
}

// Each refused time gives exactly one box, then an empty field and a window that accepts typing
// again.
TEST_F(MusicAlarmWindowTest, TypedTimesThatCannotArm) {
    struct Case {
        const char *name;
        const char *keys;
        bool withSound;
        bool fileThere;
        QString text;
    };
    const QString noSound = QString::fromUtf8("Choisissez un fichier mp3\nPour que l'alarme se déclenche,\n"
                                              "Touche OUVRIR un fichier SON.");
    const std::vector<Case> cases = {
        {"hour 25", "2500", true, true,
         QString::fromUtf8("HEURE ERRONNEE\n   hh de 00 à 23 (heures)\n   mm de 00 à 59 (minutes)")},
        {"no sound, no speaker", "0730", false, true, noSound},
        {"sound file gone", "0730", true, false, QString()},
    };
    // The case with the missing file has to stay last: nothing in this loop puts the file back.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.withSound)
            Registry::write("MusicAlarm\\Settings\\SoundFile", mp3);
        else
            Registry::remove("MusicAlarm\\Settings\\SoundFile");
        if (!c.fileThere)
            QFile::remove(mp3);
        frmMusicAlarm &w = open();
        // Checked while the box is open: the five characters of the wrong time are still visible
        // then, and the field is emptied only afterwards.
        dialogs->onShow = [&w](const ShownDialog &) { EXPECT_EQ(w.ha->text().size(), 5); };
        typeKeys(&w, c.keys);
        ASSERT_EQ(dialogs->shown.size(), 1u);
        EXPECT_EQ(dialogs->shown[0].caption, "Corvane");
        EXPECT_EQ(dialogs->shown[0].style, Msg::Information);
        // An empty text in the table marks the missing file, whose message is put together here
        // because it contains the path.
        if (c.text.isEmpty())
            EXPECT_EQ(dialogs->shown[0].text, QString::fromUtf8("Le fichier son est introuvable :\n") + mp3 + "\n\n" + noSound);
        else
            EXPECT_EQ(dialogs->shown[0].text, c.text);
        EXPECT_EQ(w.ha->text(), "");
        EXPECT_FALSE(w.armed());
        EXPECT_FALSE(shown(w.ok));
        typeKeys(&w, "1");
        EXPECT_EQ(w.ha->text(), "1");  // typing starts over
        // The hook holds a reference to this window, so it must go before the window is unloaded.
        dialogs->onShow = nullptr;
        dialogs->clear();
        Forms::unloadAll();
    }
}

// Once set, the alarm stays set: unticking "HP du PC" leaves it armed without a
// sound (the open button blinks), and a cancelled change of sound keeps the old one.
TEST_F(MusicAlarmWindowTest, TheArmedAlarmStaysArmedWhenWhatWouldRingChanges) {
    Registry::write("MusicAlarm\\Settings\\chkPChp", "1");
    frmMusicAlarm &w = open();
    typeKeys(&w, "0730");
    QTest::mouseClick(w.ok, Qt::LeftButton);
    ASSERT_TRUE(w.armed());
    // Removes the only thing that could make a noise. The alarm must not be cancelled for that:
    // the time, the time left and the closed keypad stay as they were.
    w.chkPChp->setChecked(false);
    EXPECT_TRUE(w.armed());
    EXPECT_EQ(w.ha->text(), "07:30");
    EXPECT_TRUE(shown(w.frameReste));
    EXPECT_FALSE(w.keyPreview());
    EXPECT_TRUE(shown(w.cmdOpenSound));
    at(QTime(7, 30, 0), 1);
    w.Timer1_Timer();
    EXPECT_TRUE(w.ringing());

    // Armed with a sound, "O K", then the choice of another one cancelled: the old one rings.
    Forms::unloadAll();
    // Clears what the first window may have beeped, because the last check of this test expects no
    // beep from the second.
    tone->notes.clear();
    at(QTime(23, 10, 0));
    // The first half stored speaker mode, which would keep the file from being played in this
    // half.
    Registry::write("MusicAlarm\\Settings\\chkPChp", "0");
    frmMusicAlarm &v = openWithSound();
    typeKeys(&v, "0800");
    ASSERT_TRUE(shown(v.ok));
    QTest::mouseClick(v.ok, Qt::LeftButton);
    // Forgets the confirmation box, so the later count covers only what the cancelled choice
    // shows.
    dialogs->clear();
    dialogs->answerCancel();
    QTest::mouseClick(v.cmdChangeSound, Qt::LeftButton);
    EXPECT_TRUE(v.armed());
    EXPECT_TRUE(shown(v.frameReste));
    EXPECT_EQ(v.ha->text(), "08:00");
    EXPECT_EQ(v.soundPath(), mp3);  // the old path stays shown and stored
    // The cut form of the label is expected below, which holds only for a path longer than 45
    // characters; the temporary folder's length decides that.
    ASSERT_GT(mp3.size(), 45);
    EXPECT_EQ(v.lSoundName->text(), "Son : " + mp3.left(14) + "..." + mp3.right(28));
    EXPECT_EQ(dialogs->count(ShownDialog::Message), 0);
    at(QTime(8, 0, 0), 1);
    v.Timer1_Timer();
    EXPECT_TRUE(v.ringing());
    EXPECT_EQ(sound->plays, QStringList{mp3});
    EXPECT_TRUE(tone->notes.empty());
}

// A cancelled change before any alarm: the old path stays shown, but typing a time
// asks for a sound, as nothing counts as chosen.
TEST_F(MusicAlarmWindowTest, ACancelledChangeLeavesNoSoundChosenForTheNextAlarm) {
    frmMusicAlarm &v = openWithSound();
    dialogs->answerCancel();
    QTest::mouseClick(v.cmdChangeSound, Qt::LeftButton);
    // The chosen flag and the path are two separate states: cancelling clears the first and leaves
    // the second as it was.
    EXPECT_FALSE(v.soundChosen());
    EXPECT_EQ(v.soundPath(), mp3);
    // Drops the record of the chooser, so the box counted next is the one caused by typing the
    // time.
    dialogs->clear();
    typeKeys(&v, "0800");
    ASSERT_EQ(dialogs->shown.size(), 1u);
    EXPECT_TRUE(dialogs->shown[0].text.startsWith("Choisissez un fichier mp3"));
    EXPECT_FALSE(v.armed());
}

TEST_F(MusicAlarmWindowTest, ChoosingASoundPreviewsItAndHelpsOnce) {
    frmMusicAlarm &w = open();
    dialogs->answerText(mp3);
    QTest::mouseClick(w.cmdOpenSound, Qt::LeftButton);
    // First the file chooser, then the help box; the preview starts only after the help, as its
    // text announces.
    ASSERT_EQ(dialogs->shown.size(), 2u);
    EXPECT_EQ(dialogs->shown[0].kind, ShownDialog::OpenFile);
    EXPECT_EQ(dialogs->shown[0].proposed, "");
    EXPECT_EQ(dialogs->shown[1].caption, "Roroz Avadu");
    EXPECT_EQ(dialogs->shown[1].text,
              QString::fromUtf8("Programmez l'alarme sur le pavé numérique : (touches 0 à 9)\n    hh de 00 à 23 (heures)\n"
                                "    mm de 00 à 59 (minutes)\n\nAprès ce message, votre lecteur de son diffusera un "
                                "aperçu.\n\nPour arrêter la préécoute, touchez Reset.\nA l'heure programmée, l'alarme "
                                "jouera ce son une fois."));
    EXPECT_EQ(sound->plays, QStringList{mp3});
    EXPECT_TRUE(w.soundChosen());
    EXPECT_TRUE(shown(w.cmdChangeSound));
    EXPECT_FALSE(shown(w.cmdOpenSound));
    EXPECT_TRUE(w.cmdQuit->isEnabled());
    // "Reset" stops the preview.
    QTest::mouseClick(w.eff, Qt::LeftButton);
    // The stop is counted as well as the state, which shows that the button stopped the player and
    // the sound did not just end.
    EXPECT_EQ(sound->playing, 0);
    EXPECT_EQ(sound->stops, 1);

    // A second choice: no help any more; the speaker box shows none either.
    dialogs->clear();
    dialogs->answerText(mp3);
    QTest::mouseClick(w.cmdChangeSound, Qt::LeftButton);
    // The help belongs to the first choice made in a window, whether that is a sound or the
    // speaker box.
    EXPECT_EQ(dialogs->count(ShownDialog::Message), 0);
    w.chkPChp->setChecked(true);
    EXPECT_EQ(dialogs->count(ShownDialog::Message), 0);
    // Two choices, two previews; ticking the speaker box plays nothing.
    EXPECT_EQ(sound->plays.size(), 2);
}

// Ticking the speaker box uses up the one help box, so the only message left for the later choice
// is the one about the unreadable file.
TEST_F(MusicAlarmWindowTest, TheSpeakerBoxHelpsFirstAndAFileThatIsNotAudioIsSaid) {
    frmMusicAlarm &w = open();
    w.chkPChp->setChecked(true);
    ASSERT_EQ(dialogs->shown.size(), 1u);
    EXPECT_EQ(dialogs->shown[0].caption, "Roroz Avadu");
    EXPECT_TRUE(dialogs->shown[0].text.startsWith(QString::fromUtf8("Programmez l'alarme sur le pavé numérique")));
    EXPECT_FALSE(shown(w.cmdOpenSound));
    w.chkPChp->setChecked(false);
    EXPECT_TRUE(shown(w.cmdOpenSound));

    sound->unplayable << mp3;
    dialogs->clear();
    dialogs->answerText(mp3);
    QTest::mouseClick(w.cmdOpenSound, Qt::LeftButton);
    ASSERT_EQ(dialogs->count(ShownDialog::Message), 1);
    EXPECT_EQ(dialogs->last()->text, QString::fromUtf8("Ce fichier son ne peut pas être lu :\n") + mp3);
}

TEST_F(MusicAlarmWindowTest, QuitAndTheCloseBoxSaveAndStopTheSound) {
    // Both ways out must do the same work: stop the sound, save the two settings and remove the
    // window.
    for (bool closeBox : {false, true}) {
        SCOPED_TRACE(closeBox ? "close box" : "Quitter");
        // The first pass stores "1"; without this removal the second window would open in speaker
        // mode and never play the file.
        Registry::remove("MusicAlarm\\Settings\\chkPChp");
        frmMusicAlarm &w = openWithSound();
        w.show();
        typeKeys(&w, "2310");
        w.Timer1_Timer();
        ASSERT_EQ(sound->playing, 1);
        // Changed just before leaving, so finding it in the registry proves that the exit saved
        // it.
        w.chkPChp->setChecked(true);
        if (closeBox) {
            // Closes through the native window handle, the path a click on the title bar takes,
            // and not by calling a handler of the form.
            w.windowHandle()->close();
        } else {
            ASSERT_TRUE(shown(w.cmdQuit));  // uncovered by the ringing
            QTest::mouseClick(w.cmdQuit, Qt::LeftButton);
        }
        EXPECT_FALSE(Forms::exists<frmMusicAlarm>());
        EXPECT_EQ(sound->playing, 0);
        EXPECT_EQ(Registry::read("MusicAlarm\\Settings\\chkPChp"), "1");
        EXPECT_EQ(Registry::read("MusicAlarm\\Settings\\SoundFile"), mp3);
        // Lets pending deletions finish before the form is opened again.
        pumpEvents();
        // Opened again: idle, settings read back.
        frmMusicAlarm &again = open();
        // The clock still stands at the minute that rang, yet a new window starts idle: an alarm
        // is not among the stored settings.
        EXPECT_FALSE(again.ringing());
        EXPECT_FALSE(again.armed());
        EXPECT_TRUE(again.chkPChp->isChecked());
        Forms::unloadAll();
        sound->plays.clear();
    }
}

TEST_F(MusicAlarmWindowTest, TheOpenButtonBlinksWhileArmedWithoutItsSoundShown) {
    // Speaker mode switched off after arming while a sound is chosen: the alarm stays
    // armed and "Ouvrir un fichier son" comes back under "Changer de son", blinking.
    Registry::write("MusicAlarm\\Settings\\chkPChp", "1");
    frmMusicAlarm &w = openWithSound();
    typeKeys(&w, "0730");
    QTest::mouseClick(w.ok, Qt::LeftButton);
    w.chkPChp->setChecked(false);
    ASSERT_TRUE(w.armed());
    ASSERT_TRUE(shown(w.cmdOpenSound));
    // The normal button colour is taken from the application's palette, so the test does not
    // depend on the desktop theme.
    const QColor face = QApplication::palette().color(QPalette::Button);
    std::vector<QColor> colours;
    // The colour changes at every tick, beginning with the pink one.
    for (int s = 0; s < 4; ++s) {
        at(QTime(23, 10, s));
        w.Timer1_Timer();
        colours.push_back(w.cmdOpenSound->palette().color(QPalette::Button));
    }
    EXPECT_EQ(colours, (std::vector<QColor>{QColor(255, 128, 128), face, QColor(255, 128, 128), face}));
}

// A sound chosen that is not a file (a pipe, a device, a socket, a folder, a
// link to one): a box names it, the sound is not taken, the player never gets it.
TEST_F(MusicAlarmWindowTest, AChosenSoundThatIsNotAFileIsRefusedByName) {
    frmMusicAlarm &w = open();
    // The same window serves for each kind, which also shows that a refusal leaves it ready for
    // another choice.
    for (const special_files::Case &c : special_files::kCases) {
        SCOPED_TRACE(c.name);
        const QString chosen = tmp->path() + QStringLiteral("/son-%1.mp3").arg(int(c.kind));
        ASSERT_TRUE(special_files::make(c.kind, chosen));
        dialogs->clear();
        dialogs->answerText(chosen);
        w.cmdOpenSound_Click();
        // The chooser and the refusal, without the help box: the check comes before any help or
        // preview.
        ASSERT_EQ(dialogs->shown.size(), 2u);
        EXPECT_EQ(dialogs->shown[1].caption, "Roroz Avadu");
        EXPECT_EQ(dialogs->shown[1].text,
                  "Lecture impossible du fichier " + chosen + " : " + QString::fromUtf8(c.whatItIs));
        EXPECT_TRUE(w.cmdOpenSound->isEnabled());
        EXPECT_FALSE(w.soundChosen());
        EXPECT_TRUE(sound->plays.isEmpty());
        // What was refused must be left untouched on disk, neither opened for writing nor
        // replaced.
        EXPECT_TRUE(special_files::stillThere(c.kind, chosen));
    }
}

// The file is good when it is chosen and changes while the help box is open. The check made at the
// choice has already passed, so the preview has to notice the change and give the reason.
TEST_F(MusicAlarmWindowTest, ASoundThatIsNoLongerAFileWhenItsPreviewStartsIsRefusedWithTheReason) {
    struct Case {
        QString name;
        std::function<bool(const QString &)> replace;  // what takes the sound's place during the help box
        QString why;
    };
    std::vector<Case> cases;
    for (const special_files::Case &c : special_files::kCases)
        cases.push_back({QString::fromUtf8(c.name), [kind = c.kind](const QString &p) { return special_files::make(kind, p); },
                         QString::fromUtf8(c.whatItIs)});
    // Nothing takes the file's place here; the hook has already deleted it, so reporting success
    // is enough.
    cases.push_back({"deleted", [](const QString &) { return true; }, "fichier introuvable"});
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        // A new window each time, because the help box, during which the swap is made, appears
        // only once per window.
        Forms::unload<frmMusicAlarm>();
        frmMusicAlarm &w = open();
        const QString chosen = tmp->path() + QStringLiteral("/son-%1.mp3").arg(++n);
        { QFile f(chosen); ASSERT_TRUE(f.open(QIODevice::WriteOnly)); f.write("ID3"); }
        // The real player refuses whatever is not a file, as the fake does with this list.
        sound->unplayable << chosen;
        dialogs->clear();
        dialogs->answerText(chosen);
        bool replaced = false;
        // The help box is recognised by its first words, and the flag keeps the swap from being
        // made twice.
        dialogs->onShow = [&](const ShownDialog &d) {
            if (d.kind == ShownDialog::Message && d.text.startsWith(QString::fromUtf8("Programmez l'alarme")) && !replaced)
                replaced = QFile::remove(chosen) && c.replace(chosen);
        };
        QTest::mouseClick(w.cmdOpenSound, Qt::LeftButton);
        // The hook refers to variables of this pass of the loop and must not outlive it.
        dialogs->onShow = nullptr;
        ASSERT_TRUE(replaced);
        // The path did reach the player, so the refusal came from the attempt to play and not from
        // the check at the choice.
        EXPECT_EQ(sound->plays.last(), chosen);
        // The help box and the refusal. The refusal names the file and then says what now stands
        // at that path, or that nothing does.
        ASSERT_EQ(dialogs->count(ShownDialog::Message), 2);
        EXPECT_EQ(dialogs->last()->caption, "Roroz Avadu");
        EXPECT_EQ(dialogs->last()->text, QString::fromUtf8("Ce fichier son ne peut pas être lu :\n") + chosen + " : " + c.why);
    }
}
