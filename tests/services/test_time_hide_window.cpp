// Zaza Veza's window: opening from hide.dat, xy.txt and the registry, the
// 5-second check on a fake clock, its labels and colours, and its buttons.
#include "support/FormWaits.h"
#include "support/TestEnv.h"

#include "platform/Clock.h"
#include "platform/HiddenFlag.h"
#include "platform/Registry.h"
#include "services/frmTimeHide.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>
#include <QtTest/QTest>

#include <sys/stat.h>

namespace {

const QColor kRed(255, 0, 0);

// Fixture for the window's tests. The list, the place file, the registry and the flags are read
// when the form opens, so each test prepares them before calling open(). After that it moves the
// fixed clock with at() and calls Timer1_Timer() itself, so a check happens at an exact second
// without waiting for the real timer.
class TimeHideWindowTest : public CorvaneTest {
protected:
    // The base set-up comes first. The clock then stands at 08:00:00, so a test that doesn't call
    // at() opens the form at that time.
    void SetUp() override {
        CorvaneTest::SetUp();
        flags = std::make_unique<FakeHiddenFlags>();
        at("08:00:00");
    }
    // The base tear-down runs while the fake flags are still in place, and they go last. Two tests
    // drop the fake themselves; resetting the empty pointer a second time does nothing.
    void TearDown() override {
        CorvaneTest::TearDown();
        flags.reset();
    }
    // Only the time of day varies between calls. The day is constant, so a test can step forward
    // or back within it.
    void at(const char *hms) { Clock::setFixed(QDateTime(QDate(2026, 12, 17), QTime::fromString(hms, "hh:mm:ss"))); }
    // Gives the form already open if there is one, so a test that wants the files and registry
    // read again must call Forms::unloadAll() first.
    frmTimeHide &open() { return Forms::get<frmTimeHide>(); }
    // A QLabel paints its text with the WindowText role, so this reads the colour the user sees.
    static QColor colour(const QLabel *l) { return l->palette().color(QPalette::WindowText); }
    // Taken from the application palette rather than written as a fixed colour, because it depends
    // on the desktop's theme.
    static QColor buttonText() { return QApplication::palette().color(QPalette::ButtonText); }

    std::unique_ptr<FakeHiddenFlags> flags;
};

}  // namespace

TEST_F(TimeHideWindowTest, OpensWithItsCaptionPlaceAndEntryLines) {
    flags->flags = {{"/home/a", false}, {"/home/b c", false}};
    // The list goes by pairs of lines: a path, then its hours as start and end times. The second
    // entry has an empty hours line, which is accepted and still counts as an entry.
    writeFile("hide.dat", "/home/a\r\n08:30:00 09:00:00\r\n/home/b c\r\n\r\n");
    frmTimeHide &w = open();
    EXPECT_EQ(w.windowTitle(), "Zaza Veza V2.1");
    EXPECT_FALSE(w.windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(w.windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_EQ(w.RED->text(), QString::fromUtf8("<< Réduire"));
    EXPECT_EQ(w.RED->toolTip(), QString::fromUtf8("réduire (garde en arrière plan la programmation)"));
    EXPECT_EQ(w.Check1->text(),
              QString::fromUtf8("Afficher cette fenêtre  quand Zaza Veza montre ou cache un Fichier/dossier"));
    EXPECT_FALSE(w.Check1->isChecked());
    EXPECT_EQ(w.cmdAide->text(), "Aide");
    EXPECT_EQ(w.cmdQuit->text(), "Quitter");
    EXPECT_EQ(w.cmdQuit->toolTip(), QString::fromUtf8("Ferme la fenêtre en arrêtant Ravi Vezu"));
    // Two entries: (2 - 1) x 255 + 1240 twips, frame included.
    EXPECT_EQ(w.heightTwips(), 1495);
    // heightTwips() includes the frame while height() is the client area in pixels, so the frame's
    // share is taken off before converting.
    EXPECT_EQ(w.height(), Form::tw(1495 - frmTimeHide::kFrameHeight));
    EXPECT_EQ(w.width(), Form::tw(9465 - frmTimeHide::kFrameWidth));
    EXPECT_EQ(w.Label1[0]->text(), "fichier 0 : /home/a");
    EXPECT_EQ(w.Label1[1]->text(), "fichier 1 : /home/b c");
    EXPECT_TRUE(w.Label1[2]->text().isEmpty());
    // Lines are 240 twips apart, starting at 600: entry 1 lies at 840 twips, which is 56 pixels at
    // 15 twips each.
    EXPECT_EQ(w.Label1[1]->y(), Form::tw(600 + 240));
    EXPECT_TRUE(w.Timer1->isActive());
    EXPECT_EQ(w.Timer1->interval(), 5000);
    // The place file is made with its default, and the dump written.
    EXPECT_EQ(readFile("xy.txt"), QByteArray("4995\r195\r"));
    // The place file holds left then top in twips, each ended by a lone CR. At 15 twips to the
    // pixel, 4995 gives 333 and 195 gives 13.
    EXPECT_EQ(w.pos(), QPoint(333, 13));
    // The dump ends its lines with a lone CR, and each time is followed by a space. The empty
    // hours line of the second entry leaves just its CR.
    EXPECT_EQ(readFile("out.txt"), QByteArray("/home/a\r08:30:00 09:00:00 \r/home/b c\r\r"));
    EXPECT_FALSE(w.isVisible());  // the menu shows it
}

TEST_F(TimeHideWindowTest, AnEmptyOrMissingListWatchesNothing) {
    // No hide.dat has been written here: opening the form creates it empty and goes on without any
    // message.
    frmTimeHide &w = open();
    EXPECT_TRUE(QFileInfo::exists(dataPath("hide.dat")));
    EXPECT_EQ(readFile("hide.dat"), QByteArray());
    EXPECT_EQ(w.entryCount(), 0);
    // With no entry the height is a value of its own. The formula for entries would give (0 - 1) x
    // 255 + 1240 = 985.
    EXPECT_EQ(w.heightTwips(), 1045);
    EXPECT_EQ(readFile("out.txt"), QByteArray());
    EXPECT_TRUE(dialogs->shown.empty());
}

TEST_F(TimeHideWindowTest, TheOptionComesFromTheRegistry) {
    // Only the exact text "1" ticks the box. Other numbers, words and a missing key all leave it
    // unticked.
    const std::vector<std::pair<const char *, bool>> cases = {{"1", true}, {"0", false}, {"2", false},
                                                              {"oui", false}, {nullptr, false}};
    for (const auto &[value, ticked] : cases) {
        SCOPED_TRACE(value ? value : "missing");
        if (value)
            Registry::write("TimeHide\\Settings\\chkShow", value);
        else
            Registry::remove("TimeHide\\Settings\\chkShow");
        EXPECT_EQ(open().Check1->isChecked(), ticked);
        // Without this the next turn would get the same form back, with the tick read from the
        // previous value.
        Forms::unloadAll();
    }
}

TEST_F(TimeHideWindowTest, EnteringAWindowHidesAndLeavingShowsOnceEach) {
    flags->flags = {{"/home/doc", false}, {"/home/photos", false}};
    // One hours line can hold several windows: four times make two, 08:00 to 12:00 and 14:00 to
    // 18:00. The second path's window is far from the times tried, so its line must stay as it was
    // at the opening.
    writeFile("hide.dat", "/home/doc\r\n08:00:00 12:00:00 14:00:00 18:00:00\r\n/home/photos\r\n20:00:00 21:00:00\r\n");
    frmTimeHide &w = open();
    at("08:00:00");
    w.Timer1_Timer();  // the exact start is still outside
    EXPECT_TRUE(flags->changes.empty());
    at("08:00:05");
    w.Timer1_Timer();
    ASSERT_EQ(flags->changes.size(), 1u);
    EXPECT_TRUE(flags->flags["/home/doc"]);
    EXPECT_EQ(w.Label1[0]->text(), QString::fromUtf8("je cache à 08:00:05 le fichier 0 : /home/doc"));
    EXPECT_EQ(colour(w.Label1[0]), kRed);
    EXPECT_EQ(w.Label1[1]->text(), "fichier 1 : /home/photos");
    // Still inside the window with the path already hidden: the check acts on a change of state,
    // not at each tick, so the count stays at 1.
    at("08:00:10");
    w.Timer1_Timer();
    EXPECT_EQ(flags->changes.size(), 1u);

    // The end time itself is already outside, as the start was: a path is hidden strictly between
    // the two. At 12:00:00 it is shown again.
    at("12:00:00");
    w.Timer1_Timer();
    ASSERT_EQ(flags->changes.size(), 2u);
    EXPECT_FALSE(flags->flags["/home/doc"]);
    EXPECT_EQ(w.Label1[0]->text(), QString::fromUtf8("je montre à 12:00:00 le fichier 0 : /home/doc"));
    EXPECT_EQ(colour(w.Label1[0]), buttonText());
    // The second window of the same line hides the path again, and the label takes the new time.
    // That makes three changes: hide, show, hide.
    at("14:00:05");
    w.Timer1_Timer();
    EXPECT_EQ(w.Label1[0]->text(), QString::fromUtf8("je cache à 14:00:05 le fichier 0 : /home/doc"));
    EXPECT_EQ(flags->changes.size(), 3u);
    EXPECT_EQ(w.heightTwips(), 1495);
}

TEST_F(TimeHideWindowTest, TheTimerDrivesTheCheck) {
    flags->flags = {{"/x", false}};
    // The clock stands at 08:00:00, inside this window from the start, yet opening hides nothing:
    // the first hiding waits for a tick.
    writeFile("hide.dat", "/x\r\n07:00:00 09:00:00\r\n");
    frmTimeHide &w = open();
    // Every five seconds; the test lets it tick sooner, the check being the timer's own.
    ASSERT_TRUE(w.Timer1->isActive());
    EXPECT_EQ(w.Timer1->interval(), 5000);
    EXPECT_FALSE(flags->flags["/x"]);
    // Changing the interval of a running QTimer restarts it with the new one, so the next tick
    // comes in about 50 ms instead of 5 seconds.
    w.Timer1->setInterval(50);
    EXPECT_TRUE(waitFor([&] { return flags->flags["/x"]; }, 7000));
}

TEST_F(TimeHideWindowTest, WithTheOptionEveryChangeShowsTheWindowAgain) {
    Registry::write("TimeHide\\Settings\\chkShow", "1");
    flags->flags = {{"/x", false}};
    writeFile("hide.dat", "/x\r\n09:00:00 10:00:00\r\n");
    frmTimeHide &w = open();
    w.show();
    // Reducing hides the window and saves the tick as it stands, here "1", the value loaded at the
    // opening.
    QTest::mouseClick(w.RED, Qt::LeftButton);
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(Registry::read("TimeHide\\Settings\\chkShow"), "1");
    at("09:30:00");
    w.Timer1_Timer();
    EXPECT_TRUE(w.isVisible());

    // Unticked and reduced: a change leaves it hidden; "<< Réduire" is where the option is saved.
    w.Check1->setChecked(false);
    QTest::mouseClick(w.RED, Qt::LeftButton);
    EXPECT_EQ(Registry::read("TimeHide\\Settings\\chkShow"), "0");
    // The end of the window makes the path shown again, which is a real change. It proves that the
    // unticked box, not a lack of change, keeps the window hidden.
    at("10:00:00");
    w.Timer1_Timer();
    EXPECT_FALSE(flags->flags["/x"]);
    EXPECT_FALSE(w.isVisible());
    EXPECT_TRUE(w.Timer1->isActive());
}

TEST_F(TimeHideWindowTest, AMissingPathStopsTheOpeningAndOpensTheList) {
    flags->flags = {{"/a", false}};
    // The first pair is valid and the fault is in the second, so the test shows that one missing
    // path cancels the whole opening, not just its own entry.
    writeFile("hide.dat", "/a\r\n08:00:00 09:00:00\r\n/disparu\r\n08:00:00 09:00:00\r\n");
    frmTimeHide &w = open();
    // The form has left the register but is still reachable through w. These calls on it are
    // therefore made before pumpEvents() below, and w is not used after that.
    EXPECT_TRUE(w.closedByItself());
    EXPECT_FALSE(Forms::exists<frmTimeHide>());
    w.show();  // what the menu does right after
    EXPECT_FALSE(w.isVisible());
    ASSERT_EQ(dialogs->shown.size(), 1u);
    EXPECT_EQ(dialogs->shown[0].caption, "Zaza Veza");
    EXPECT_EQ(dialogs->shown[0].text,
              "/disparu\nCe fichier est introuvable\nRevoyez votre fichier hide.dat\n\n"
              "Word Pad va se lancer pour que vous puissiez editer ce fichier.\n\n"
              "A l'enregistrement, au message d'information du format,\n"
              "->> faites 'Oui'  (pour supprimer tout le formatage)");
    // The very list that was read, by its absolute path, started without a shell.
    const QString list = QFileInfo(dataPath("hide.dat")).absoluteFilePath();
    // The list may be opened by the desktop or passed as an argument to a word processor,
    // depending on what the machine has installed. Either one counts.
    bool opened = launcher->opened.contains(list);
    for (const auto &s : launcher->started)
        opened = opened || s.args.contains(list);
    EXPECT_TRUE(opened);
    pumpEvents();
    at("08:30:00");
    EXPECT_TRUE(flags->changes.empty());  // not even the first entry is watched
}

TEST_F(TimeHideWindowTest, TheListOpensInTheWordProcessorWhenThereIsOne) {
    QTemporaryDir bin;
    QFile fake(bin.path() + "/lowriter");
    ASSERT_TRUE(fake.open(QIODevice::WriteOnly));
    fake.write("#!/bin/sh\nexit 0\n");
    fake.close();
    // The file needs its execute permission, or a search of PATH for a program would pass over it.
    fake.setPermissions(QFile::ReadOwner | QFile::ExeOwner);
    const QByteArray oldPath = qgetenv("PATH");
    // PATH is reduced to this one folder, so a word processor really installed on the machine
    // can't be found in place of the fake one.
    qputenv("PATH", bin.path().toLocal8Bit());
    writeFile("hide.dat", "/introuvable\r\n\r\n");
    open();
    // Put back before the first assertion: a failing ASSERT leaves the test at once and would
    // otherwise hand the altered PATH to the tests that follow.
    qputenv("PATH", oldPath);
    ASSERT_EQ(launcher->started.size(), 1u);
    EXPECT_EQ(launcher->started[0].program, bin.path() + "/lowriter");
    EXPECT_EQ(launcher->started[0].args, QStringList{QFileInfo(dataPath("hide.dat")).absoluteFilePath()});
    EXPECT_TRUE(launcher->opened.isEmpty());
}

TEST_F(TimeHideWindowTest, AMalformedListIsReported) {
    flags->flags = {{"/a", false}, {"/b", false}};
    writeFile("hide.dat", "/a\n08:00:00 09:00:00\n/b\n1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19\n");
    frmTimeHide &w = open();
    ASSERT_EQ(dialogs->shown.size(), 1u);
    EXPECT_EQ(dialogs->shown[0].caption, "Zaza Veza");
    EXPECT_EQ(dialogs->shown[0].text,
              QString::fromUtf8("Revoyez votre fichier hide.dat\nLigne 4 : plus de 18 heures sur la ligne des heures.\n\n"
                                "Zaza Veza surveille seulement les 1 premiers fichiers/dossiers."));
    // Reading stops at the fault but keeps the complete entries before it: /a is still watched and
    // hidden at 08:30:00, while /b is dropped.
    EXPECT_EQ(w.entryCount(), 1);
    EXPECT_TRUE(w.Timer1->isActive());
    at("08:30:00");
    w.Timer1_Timer();
    EXPECT_TRUE(flags->flags["/a"]);
}

TEST_F(TimeHideWindowTest, APathThatCannotChangeIsReportedOnceInItsLine) {
    flags->flags = {{"/verrou", false}};
    // A locked path exists but refuses the change, so the opening succeeds and the failure appears
    // only at the check.
    flags->locked = {"/verrou"};
    writeFile("hide.dat", "/verrou\r\n08:00:00 09:00:00\r\n");
    frmTimeHide &w = open();
    at("08:30:00");
    w.Timer1_Timer();
    EXPECT_EQ(w.Label1[0]->text(), QString::fromUtf8("je ne peux pas cacher à 08:30:00 le fichier 0 : /verrou"));
    EXPECT_EQ(colour(w.Label1[0]), QColor(255, 128, 0));
    // A second check five seconds later must leave the line alone: it keeps 08:30:00, the time of
    // the first failure, rather than moving on at each tick.
    at("08:30:05");
    w.Timer1_Timer();
    EXPECT_EQ(w.Label1[0]->text(), QString::fromUtf8("je ne peux pas cacher à 08:30:00 le fichier 0 : /verrou"));
    EXPECT_TRUE(dialogs->shown.empty());
}

TEST_F(TimeHideWindowTest, PlaceFileReadAndRewrittenAfterAMove) {
    writeFile("xy.txt", "1500\r3000\r");
    frmTimeHide &w = open();
    EXPECT_EQ(w.pos(), QPoint(100, 200));
    // The check also saves the window's place. Nothing has moved yet, so the same values are
    // written: 100 x 15 = 1500 and 200 x 15 = 3000.
    w.Timer1_Timer();
    EXPECT_EQ(readFile("xy.txt"), QByteArray("1500\r3000\r"));
    // The move alone isn't what the test reads back: the new place reaches the file at the next
    // check, as 120 x 15 = 1800 and 240 x 15 = 3600.
    w.move(120, 240);
    w.Timer1_Timer();
    EXPECT_EQ(readFile("xy.txt"), QByteArray("1800\r3600\r"));
    Forms::unloadAll();
    EXPECT_EQ(open().pos(), QPoint(120, 240));
}

TEST_F(TimeHideWindowTest, AnUnreadablePlaceKeepsTheDesignPlaceUntilTheFirstCheck) {
    // Neither line is a number. Opening falls back to the design place and leaves the file
    // untouched; the first check then overwrites it with valid values.
    writeFile("xy.txt", "gauche\rhaut\r");
    frmTimeHide &w = open();
    EXPECT_EQ(w.pos(), QPoint(336, 35));  // 5040, 525 twips
    EXPECT_EQ(readFile("xy.txt"), QByteArray("gauche\rhaut\r"));
    w.Timer1_Timer();
    EXPECT_EQ(readFile("xy.txt"), QByteArray("5040\r525\r"));
}

TEST_F(TimeHideWindowTest, APlaceOffTheScreenComesBackInsideAndIsKept) {
    // -90000 twips is -6000 pixels, far outside a screen on both axes.
    writeFile("xy.txt", "-90000\r-90000\r");
    frmTimeHide &w = open();
    // The place is corrected once the window is shown, so the test has to wait for that before
    // reading the frame. The next check then saves the corrected place, not the one that was in
    // the file.
    EXPECT_TRUE(showAndWaitPlacement(w, [&] { w.show(); }));
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_TRUE(area.contains(w.frameGeometry())) << w.x() << "," << w.y();
    w.Timer1_Timer();
    EXPECT_EQ(readFile("xy.txt"), QString("%1\r%2\r").arg(w.x() * 15).arg(w.y() * 15).toLatin1());
}

TEST_F(TimeHideWindowTest, QuitAsksFirstAndLeavesThePathsAsTheyAre) {
    flags->flags = {{"/x", false}};
    writeFile("hide.dat", "/x\r\n08:00:00 11:00:00\r\n");
    frmTimeHide &w = open();
    at("10:00:00");
    w.Timer1_Timer();
    ASSERT_TRUE(flags->flags["/x"]);

    // The answer is set before the click because the question is asked and answered within the
    // click itself.
    dialogs->answer(Msg::No);
    QTest::mouseClick(w.cmdQuit, Qt::LeftButton);
    ASSERT_EQ(dialogs->shown.size(), 1u);
    EXPECT_EQ(dialogs->shown[0].caption, "Zaza Veza");
    EXPECT_EQ(dialogs->shown[0].text, QString::fromUtf8("Etes-vous sûr(e) de vouloir désactiver Zaza Veza?"));
    // The second button, No, is the default, so pressing Enter by reflex doesn't stop the
    // watching.
    EXPECT_EQ(dialogs->shown[0].style, Msg::YesNo | Msg::Question | Msg::DefaultButton2);
    EXPECT_TRUE(Forms::exists<frmTimeHide>());
    EXPECT_TRUE(w.Timer1->isActive());

    dialogs->answer(Msg::Yes);
    QTest::mouseClick(w.cmdQuit, Qt::LeftButton);
    // The form is gone from here on, so the remaining checks use the fake flags and the registry
    // and no longer touch w. The path stays hidden although its window runs until 11:00:00.
    EXPECT_FALSE(Forms::exists<frmTimeHide>());
    EXPECT_TRUE(flags->flags["/x"]);
    EXPECT_FALSE(Registry::exists("TimeHide\\Settings\\chkShow"));  // Quitter does not save the option
}

TEST_F(TimeHideWindowTest, HelpAndTheDesktopsCloseReduces) {
    flags->flags = {{"/x", false}};
    writeFile("hide.dat", "/x\r\n09:00:00 10:00:00\r\n");
    frmTimeHide &w = open();
    QTest::mouseClick(w.cmdAide, Qt::LeftButton);
    ASSERT_EQ(launcher->opened.size(), 1);
    EXPECT_TRUE(launcher->opened[0].endsWith("aide/index.htm"));
    w.show();
    w.Check1->setChecked(true);
    // The native window behind the form exists only once it has been shown, hence the show()
    // above.
    ASSERT_NE(w.windowHandle(), nullptr);
    // The close button a desktop draws (or Alt+F4): reduced as by "<< Réduire", still watching.
    w.windowHandle()->close();
    pumpEvents();
    EXPECT_TRUE(Forms::exists<frmTimeHide>());
    EXPECT_FALSE(w.isVisible());
    EXPECT_TRUE(w.Timer1->isActive());
    EXPECT_EQ(Registry::read("TimeHide\\Settings\\chkShow"), "1");
    EXPECT_TRUE(dialogs->shown.empty());
    at("09:30:00");
    w.Timer1_Timer();
    EXPECT_TRUE(flags->flags["/x"]);
    EXPECT_TRUE(w.isVisible());  // the option brings it back at the change
}

// Lines that would silently watch nothing are named like the list's other faults.
TEST_F(TimeHideWindowTest, TimesNotInTheirFormAndABlankFirstLineAreNamed) {
    // Each list has one fault. `detail` is the line of the message that names it, and `watched` is
    // the number of entries kept before it. In the first, "9:00:00" lacks its leading zero, so /b
    // is dropped and /a stays. In the last, the blank line takes the place of a path, and the
    // valid pair after it isn't read.
    const struct {
        QByteArray list;
        const char *detail;
        int watched;
    } cases[] = {
        {"/a\r\n08:00:00 09:00:00\r\n/b\r\n9:00:00 10:00:00\r\n", "Ligne 4 : « 9:00:00 » n'est pas une heure de la forme hh:mm:ss.", 1},
        {"/a\r\nabc xyz\r\n", "Ligne 2 : « abc » n'est pas une heure de la forme hh:mm:ss.", 0},
        {"\r\n/a\r\n08:00:00 09:00:00\r\n", "Ligne 1 : la ligne du chemin est vide.", 0},
    };
    flags->flags = {{"/a", false}, {"/b", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.detail);
        writeFile("hide.dat", c.list);
        frmTimeHide &w = open();
        ASSERT_EQ(dialogs->shown.size(), 1u);
        EXPECT_EQ(dialogs->shown[0].caption, "Zaza Veza");
        const QString watched = c.watched == 0 ? QString::fromUtf8("Zaza Veza ne surveille aucun fichier/dossier.")
                                               : QString::fromUtf8("Zaza Veza surveille seulement les %1 premiers "
                                                                   "fichiers/dossiers.").arg(c.watched);
        EXPECT_EQ(dialogs->shown[0].text,
                  "Revoyez votre fichier hide.dat\n" + QString::fromUtf8(c.detail) + "\n\n" + watched);
        EXPECT_EQ(w.entryCount(), c.watched);
        // The next turn expects exactly one message and a newly read list, so both the messages
        // and the form are cleared.
        dialogs->clear();
        Forms::unloadAll();
    }
}

// On this machine's file system: a named pipe in place of the folder's ".hidden"
// is neither opened nor waited on; the line says the path cannot be hidden and why.
TEST_F(TimeHideWindowTest, APipeAsTheFoldersHiddenListIsNamedWithoutWaiting) {
    flags.reset();  // the real file system
    const QString dir = tmp->path() + "/tube";
    ASSERT_TRUE(QDir().mkpath(dir));
    const QString file = dir + "/a.txt";
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // The test concerns only folders where hiding goes through a ".hidden" list. On a volume that
    // uses another method there would be nothing to check, so it is skipped.
    if (HiddenFlag::methodFor(file) != HiddenFlag::Method::HiddenList)
        GTEST_SKIP() << "the temporary folder lies on a FAT or NTFS volume";
    // Opening a named pipe for reading normally blocks until someone writes to it. Nobody does
    // here, so a check that opened it would hang.
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir + "/.hidden").constData(), 0600), 0);
    writeFile("hide.dat", (file + "\r\n08:00:00 09:00:00\r\n").toUtf8());
    frmTimeHide &w = open();
    ASSERT_TRUE(w.Timer1->isActive());
    // The clock is set before the timer is sped up, so the first quick tick already falls inside
    // the window. It then stays fixed, so the label's time is exact however long the wait lasts.
    at("08:30:00");
    w.Timer1->setInterval(20);
    EXPECT_TRUE(waitFor([&] { return w.Label1[0]->text().startsWith("je ne peux pas cacher"); }, 3000));
    EXPECT_EQ(w.Label1[0]->text(), QString::fromUtf8("je ne peux pas cacher à 08:30:00 le fichier 0 : ") + file);
    EXPECT_TRUE(w.Label1[0]->toolTip().startsWith(dir + "/.hidden : ")) << w.Label1[0]->toolTip().toStdString();
    QFileInfo list(dir + "/.hidden");
    // Had the pipe been replaced by an ordinary list, this would be true.
    EXPECT_FALSE(list.isFile());
    EXPECT_TRUE(dialogs->shown.empty());
}

// On this machine's file system: a path hidden by a line the user wrote in its
// folder's ".hidden" is shown at the first check outside its windows. Only the
// lines naming exactly that path go; every other byte of the list stays. A
// ".hidden" that is a link, a named pipe or oversized is neither read nor written.
TEST_F(TimeHideWindowTest, TheFirstCheckShowsAPathTheUsersOwnLineHides) {
    flags.reset();  // the real file system
    // A record of lines an older version added, still in the data folder: it changes nothing.
    const QByteArray oldRecord = (tmp->path() + "/cas0/a.txt\n").toUtf8();
    writeFile("hidden-lines-added.txt", oldRecord);

    enum class Kind { Plain, Link, Pipe, Oversized };
    const struct {
        const char *name;
        Kind kind;
        QByteArray list;   // the .hidden the user wrote
        QByteArray after;  // what it holds after the first check (Plain only)
    } cases[] = {
        {"the user's line alone", Kind::Plain, "a.txt\n", "<none>"},
        {"the user's line among others", Kind::Plain, "autre\na.txt\ndernier\n", "autre\ndernier\n"},
        {"CR LF lines", Kind::Plain, "ailleurs\r\na.txt\r\nautre\r\n", "ailleurs\r\nautre\r\n"},
        {"the path on a last line without its end", Kind::Plain, "premier\r\na.txt", "premier\r\n"},
        {"a neighbour on a last line without its end", Kind::Plain, "a.txt\ndernier", "dernier"},
        {"neighbour names that are not UTF-8", Kind::Plain, "caf\xe9\na.txt\nna\xefve\xff\r\n",
         "caf\xe9\nna\xefve\xff\r\n"},
        {"the path named twice", Kind::Plain, "a.txt\nx\r\na.txt\r\n", "x\r\n"},
        {"longer names that start with the same text", Kind::Plain,
         "a.txt.bak\na.txt\na.txt \n a.txt\na.tx\n", "a.txt.bak\na.txt \n a.txt\na.tx\n"},
        {"an empty line kept", Kind::Plain, "\na.txt\n\r\n", "\n\r\n"},
        {"a link", Kind::Link, QByteArray(), QByteArray()},
        {"a named pipe", Kind::Pipe, QByteArray(), QByteArray()},
        {"an oversized list", Kind::Oversized, QByteArray(), QByteArray()},
    };
    // The link's target names a.txt, the very file beside the link. Following the link would make
    // that path count as hidden, and editing through it would change this file, which is compared
    // at the end.
    const QString elsewhere = tmp->path() + "/ailleurs.txt";
    {
        QFile f(elsewhere);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("a.txt\n");
    }
    QByteArray hideDat;
    QStringList files;
    for (size_t i = 0; i < std::size(cases); ++i) {
        // A folder for each case, since a ".hidden" list applies to the folder that holds it and
        // the files all have the same name.
        const QString dir = tmp->path() + "/cas" + QString::number(i);
        ASSERT_TRUE(QDir().mkpath(dir));
        const QString file = dir + "/a.txt";
        {
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        }
        if (HiddenFlag::methodFor(file) != HiddenFlag::Method::HiddenList)
            GTEST_SKIP() << "the temporary folder lies on a FAT or NTFS volume";
        const QString list = dir + "/.hidden";
        switch (cases[i].kind) {
        case Kind::Plain: {
            QFile f(list);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(cases[i].list);
            break;
        }
        case Kind::Link: ASSERT_TRUE(QFile::link(elsewhere, list)); break;
        case Kind::Pipe: ASSERT_EQ(::mkfifo(QFile::encodeName(list).constData(), 0600), 0); break;
        case Kind::Oversized: {
            QFile f(list);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            // The list starts with the path's own line, so reading even its beginning would make
            // the path count as hidden.
            f.write("a.txt\n");
            ASSERT_TRUE(f.resize(64 * 1024 * 1024));  // sparse: no disk taken
            break;
        }
        }
        files << file;
        // All the cases share one list and one window, 22:00 to 23:00. The check at 08:00:05 is
        // outside it, so each path ought to be shown.
        hideDat += (file + "\r\n22:00:00 23:00:00\r\n").toUtf8();
    }
    writeFile("hide.dat", hideDat);
    // The lists must be in place by now, because each path's starting state is taken at the
    // opening.
    frmTimeHide &w = open();
    ASSERT_TRUE(w.Timer1->isActive());
    at("08:00:05");
    w.Timer1_Timer();

    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        const QString dir = tmp->path() + "/cas" + QString::number(i);
        const QString list = dir + "/.hidden";
        const QString line = QString::fromUtf8("fichier %1 : ").arg(i) + files[int(i)];
        if (cases[i].kind == Kind::Plain) {
            EXPECT_EQ(w.Label1[i]->text(), QString::fromUtf8("je montre à 08:00:05 le ") + line);
            EXPECT_EQ(w.Label1[i]->palette().color(QPalette::WindowText), buttonText());
            EXPECT_EQ(HiddenFlag::state(files[int(i)]), HiddenFlag::State::Shown);
            QFile f(list);
            EXPECT_EQ(f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>"), cases[i].after);
            continue;
        }
        // Never read: the path counts as shown from the opening, and nothing changes.
        EXPECT_EQ(w.Label1[i]->text(), line);
        struct stat st {};
        // lstat looks at the entry itself. stat would follow the link and report its target,
        // hiding whether the link had been replaced.
        ASSERT_EQ(::lstat(QFile::encodeName(list).constData(), &st), 0);
        if (cases[i].kind == Kind::Link) {
            EXPECT_TRUE(S_ISLNK(st.st_mode));
        } else if (cases[i].kind == Kind::Pipe) {
            EXPECT_TRUE(S_ISFIFO(st.st_mode));
        } else if (cases[i].kind == Kind::Oversized) {
            // A rewritten list would have lost at least the path's line and so changed size.
            EXPECT_EQ(st.st_size, 64 * 1024 * 1024);
        }
    }
    QFile f(elsewhere);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("a.txt\n"));
    EXPECT_EQ(readFile("hidden-lines-added.txt"), oldRecord);
    EXPECT_TRUE(dialogs->shown.empty());
}
