// The tray menu: its items in order and the effect of each command.
#include "ShellFixture.h"

#include "agenda/planner/frmHebdo.h"
#include "platform/DataRoot.h"
#include "services/frmBackUp.h"
#include "shell/frmSplash.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QTimer>
#include <stdexcept>

namespace {

// Checks the tray menu from the outside: its tree is flattened into a list and compared item by
// item, then commands are triggered by object name and their effect is read from what the fixture
// recorded. Triggering an item can leave a trace in launcher->started, launcher->opened or
// dialogs->shown, so a test that wants nothing to happen checks that these stay empty. Program
// lookups are steered by replacing PATH before the start. Answers to questions are set before the
// trigger that asks them, and openers registered by name stand in for windows of other modules.
struct Item {
    QString path;  // position in the menu, as "1.3"
    QString name;
    QString caption;
    bool bitmap;
};

// Goes depth first and adds an item before its submenu, so a parent comes just ahead of its
// children. The position counts from 0 at each level: the third entry of the second top-level menu
// gets "1.2", which is MenuMusicAlarm.
void walk(QMenu *menu, const QString &prefix, std::vector<Item> &out) {
    const QList<QAction *> actions = menu->actions();
    for (int i = 0; i < actions.size(); ++i) {
        QAction *a = actions.at(i);
        const QString pos = prefix.isEmpty() ? QString::number(i) : prefix + "." + QString::number(i);
        out.push_back({pos, a->objectName(), a->text(), !a->icon().isNull()});
        if (a->menu())
            walk(a->menu(), pos, out);
    }
}

// Finds an item by its object name, not its caption. An unknown name gives a null pointer, which
// the callers use without a check, so a renamed item must be renamed here too.
QAction *item(const QString &name) { return Forms::get<frmMain>().findChild<QAction *>(name); }

// A PATH holding one fake program per given name.
class FakePath {
public:
    // An empty list leaves PATH pointing at an empty folder, which is how the tests stage a
    // machine without the programs.
    explicit FakePath(const QStringList &programs) {
        old_ = qgetenv("PATH");
        for (const QString &p : programs) {
            QFile f(dir_.path() + "/" + p);
            f.open(QIODevice::WriteOnly);
            f.write("#!/bin/sh\nexit 0\n");
            f.close();
            // The executable bit is needed for a search through PATH to accept the file as a
            // program.
            f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        // PATH is replaced, not extended, so programs really installed on the test machine cannot
        // change the result.
        qputenv("PATH", dir_.path().toLocal8Bit());
    }
    // The body runs before the members are destroyed: PATH is put back first, then dir_ deletes
    // its folder.
    ~FakePath() { qputenv("PATH", old_); }
    QString path(const QString &program) const { return dir_.path() + "/" + program; }
private:
    QTemporaryDir dir_;
    QByteArray old_;
};

// Gives the first program tried for a Windows name. The list must not be empty, as front() has no
// meaning on an empty one.
QString firstCandidate(const QString &windowsName) { return Launcher::candidatesFor(windowsName).front().program; }

}  // namespace

TEST_F(ShellTest, MenuHoldsEveryItemInOrderWithBitmapsOnTheKeyedOnes) {
    frmMain &m = start();
    EXPECT_EQ(m.MenuIcon->title(), "Menu");
    std::vector<Item> items;
    walk(m.MenuIcon, QString(), items);
    const std::vector<Item> expected = {
        {"0", "MenuWin", "Windows", false},
        {"0.0", "MenuExcel", " Excel", true},
        {"0.1", "MenuMSword", " MS Word", true},
        {"0.2", "MenuNotePad", " Bloc Note", true},
        {"0.3", "MenuWordPad", " Word Pad", true},
        {"0.4", "MenuOutils", "Outils", false},
        {"0.4.0", "MenuDos", " Commande DOS", true},
        {"0.4.1", "MenuChar", " Table de Caractères", false},
        {"0.4.2", "MenuWinVer", " Version de Windows", false},
        {"0.4.3", "MenuRegEdit", " RegEdit", true},
        {"0.4.4", "MenuCtrlPanel", " Panneau de Configuration", false},
        {"0.4.5", "MenuExplorer", " Explorer", true},
        {"1", "MenuCorvane", "Corvane", false},
        {"1.0", "MenuTimeHide", " Zaza Veza", true},
        {"1.1", "MenuAZ", " Calcul formules Excel", true},
        {"1.2", "MenuMusicAlarm", " Roroz Avadu", true},
        {"1.3", "MenuAbout", " A propos de Corvane", true},
        {"1.4", "MenuFrequence", " Sons et  frequences", true},
        {"1.5", "MenuCalc", " Calculatrice", true},
        {"2", "MenuQuit", " Quitter Corvane", true},
        {"3", "MenuAide", " Aide Halvenir", true},
        {"4", "MenuBackUp", " Back Up (sauvegardes)", true},
        {"5", "MenuAgenda", " Agenda", true},
        {"6", "MenuEnlev", " ", false},
    };
    // Stops here on a difference in length, since the loop below indexes both lists with the same
    // counter.
    ASSERT_EQ(items.size(), expected.size());
    int bitmaps = 0;
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i].name.toStdString());
        EXPECT_EQ(items[i].path, expected[i].path);
        EXPECT_EQ(items[i].name, expected[i].name);
        EXPECT_EQ(items[i].caption, expected[i].caption);
        EXPECT_EQ(items[i].bitmap, expected[i].bitmap);
        // A bool adds 0 or 1, so this counts the items that carry an icon.
        bitmaps += items[i].bitmap;
    }
    EXPECT_EQ(bitmaps, 17);
    EXPECT_EQ(m.ImageList1.size(), 17);
}

TEST_F(ShellTest, ProgramsAreStartedByTheirWindowsNames) {
    const struct { const char *item; const char *program; } cases[] = {
        {"MenuNotePad", "notepad"}, {"MenuDos", "cmd.exe"},     {"MenuChar", "charmap"},
        {"MenuWinVer", "winver"},   {"MenuRegEdit", "regedit"}, {"MenuCtrlPanel", "control"},
        {"MenuExplorer", "explorer"},
    };
    QStringList fakes;
    for (const auto &c : cases)
        fakes << firstCandidate(c.program);
    // Only the first candidate of each name exists here, so the launch has to pick that one.
    FakePath path(fakes);
    start();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.item);
        // Emptied on each round so that the size of 1 below counts this item's launch alone.
        launcher->started.clear();
        item(c.item)->trigger();
        ASSERT_EQ(launcher->started.size(), 1u);
        // Comparing the full path proves the program came from the fake folder, not just that its
        // name matched.
        EXPECT_EQ(launcher->started[0].program, path.path(firstCandidate(c.program)));
    }
    EXPECT_TRUE(dialogs->shown.empty());
}

// MenuWinVer is left out because it answers with a dialog when its program is missing; the next
// test covers it.
TEST_F(ShellTest, MissingProgramsAreIgnoredSilently) {
    FakePath empty({});
    start();
    for (const char *name : {"MenuNotePad", "MenuDos", "MenuChar", "MenuRegEdit", "MenuCtrlPanel", "MenuExplorer"})
        item(name)->trigger();
    EXPECT_TRUE(launcher->started.empty());
    EXPECT_TRUE(dialogs->shown.empty());
    EXPECT_TRUE(tray->shown);
}

TEST_F(ShellTest, WindowsVersionWithoutProgramShowsTheSystemInformation) {
    FakePath empty({});
    start();
    item("MenuWinVer")->trigger();
    EXPECT_TRUE(launcher->started.empty());
    ASSERT_EQ(dialogs->shown.size(), 1u);
    EXPECT_EQ(dialogs->shown[0].caption, "Corvane : Version du système");
    EXPECT_TRUE(dialogs->shown[0].text.startsWith("Système : "));
    EXPECT_TRUE(dialogs->shown[0].text.contains("\nNoyau : "));
    EXPECT_TRUE(dialogs->shown[0].text.contains("\nArchitecture : " + QSysInfo::currentCpuArchitecture()));
}

TEST_F(ShellTest, DocumentsOpenWithTheirProgram) {
    writeFile("modeles_word_excel/modele_defaut.xls", "<?xml version=\"1.0\"?>");
    writeFile("modeles_word_excel/modele_defaut.doc", "{\\rtf1}");
    writeFile("aide/index.htm", "<html></html>");
    start();
    const struct { const char *item; const char *document; } cases[] = {
        {"MenuExcel", "modeles_word_excel/modele_defaut.xls"},
        {"MenuMSword", "modeles_word_excel/modele_defaut.doc"},
        {"MenuAide", "aide/index.htm"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.item);
        launcher->opened.clear();
        item(c.item)->trigger();
        // Comparing the whole list also catches a document opened twice or a second one opened
        // beside it.
        EXPECT_EQ(launcher->opened, QStringList{dataPath(c.document)});
    }
    EXPECT_TRUE(launcher->started.empty());
    EXPECT_TRUE(dialogs->shown.empty());
}

TEST_F(ShellTest, ShippedHelpAndTemplatesAreFoundBesideTheProgram) {
    // The data root holds none: the copies under share/ beside the executable serve.
    for (const char *doc : {"aide\\index.htm", "modeles_word_excel\\modele_defaut.xls",
                            "modeles_word_excel\\modele_defaut.doc"}) {
        // The names use backslashes, as on Windows; the existence check below shows they are
        // turned into a path that works here.
        const QString path = DataRoot::shipped(doc);
        EXPECT_TRUE(path.startsWith(DataRoot::shareFolder())) << doc;
        EXPECT_TRUE(QFile::exists(path)) << path.toStdString();
    }
    start();
    item("MenuAide")->trigger();
    EXPECT_EQ(launcher->opened, QStringList{DataRoot::shipped("aide\\index.htm")});
}

TEST_F(ShellTest, WordPadQuestionAndItsThreeAnswers) {
    FakePath path({firstCandidate("write")});
    int editorOpened = 0;
    start();

    dialogs->answer(Msg::Cancel);
    item("MenuWordPad")->trigger();
    ASSERT_EQ(dialogs->shown.size(), 1u);
    EXPECT_EQ(dialogs->shown[0].caption, "Corvane : Ouvrir WordPad");
    EXPECT_EQ(dialogs->shown[0].text,
              "Voulez-vous ouvrir WordPad avec l'appli système ?\n"
              "Cliquez sur Non pour ouvrir trovWordPad (intégré à Corvane)");
    EXPECT_EQ(dialogs->shown[0].style, int(Msg::YesNoCancel));
    EXPECT_TRUE(launcher->started.empty());

    // No without a built-in editor registered: nothing.
    frmMain::setOpener("MenuWordPad", nullptr);
    // With the opener set to null, No must fall through without starting the system's word
    // processor instead.
    dialogs->answer(Msg::No);
    item("MenuWordPad")->trigger();
    EXPECT_TRUE(launcher->started.empty());

    frmMain::setOpener("MenuWordPad", [&] { ++editorOpened; });
    dialogs->answer(Msg::No);
    item("MenuWordPad")->trigger();
    EXPECT_EQ(editorOpened, 1);
    EXPECT_TRUE(launcher->started.empty());

    dialogs->answer(Msg::Yes);
    item("MenuWordPad")->trigger();
    ASSERT_EQ(launcher->started.size(), 1u);
    EXPECT_EQ(launcher->started[0].program, path.path(firstCandidate("write")));
    // Still 1 from the earlier No: Yes starts the system program and leaves the built-in editor
    // alone.
    EXPECT_EQ(editorOpened, 1);
}

TEST_F(ShellTest, WordPadYesWithoutWordProcessorDoesNothing) {
    FakePath empty({});
    start();
    dialogs->answer(Msg::Yes);
    item("MenuWordPad")->trigger();
    EXPECT_TRUE(launcher->started.empty());
    // The single dialog is the question itself; no error message follows it.
    EXPECT_EQ(dialogs->shown.size(), 1u);
}

TEST_F(ShellTest, AgendaAndBackUpShowTheirSingleWindow) {
    start();
    EXPECT_FALSE(Forms::exists<frmHebdo>());
    item("MenuAgenda")->trigger();
    ASSERT_TRUE(Forms::exists<frmHebdo>());
    frmHebdo *planner = Forms::find<frmHebdo>();
    EXPECT_TRUE(planner->isVisible());
    planner->hide();
    item("MenuAgenda")->trigger();
    // The same pointer means the hidden window was shown again, not replaced by a new one.
    EXPECT_EQ(Forms::find<frmHebdo>(), planner);
    EXPECT_TRUE(planner->isVisible());

    // Unlike the planner, this window already exists after the start, only hidden, so the click
    // has to show that one.
    frmBackUp *backup = Forms::find<frmBackUp>();
    ASSERT_NE(backup, nullptr);
    EXPECT_FALSE(backup->isVisible());
    item("MenuBackUp")->trigger();
    EXPECT_EQ(Forms::find<frmBackUp>(), backup);
    EXPECT_TRUE(backup->isVisible());
}

TEST_F(ShellTest, WindowsOfOtherModulesNeedTheirOpener) {
    frmMain &m = start();
    const QStringList names = {"MenuTimeHide", "MenuAZ", "MenuMusicAlarm", "MenuFrequence", "MenuCalc"};
    for (const QString &n : names)
        frmMain::setOpener(n, nullptr);  // as if their windows were not part of the program
    // An item without an opener is greyed out, and the change reaches a menu that is already
    // built.
    for (const QString &n : names)
        EXPECT_FALSE(item(n)->isEnabled()) << n.toStdString();

    QStringList opened;
    // The name is captured by value because the loop variable is gone by the time the item is
    // triggered.
    for (const QString &n : names)
        frmMain::setOpener(n, [&opened, n] { opened << n; });
    for (const QString &n : names) {
        EXPECT_TRUE(item(n)->isEnabled()) << n.toStdString();
        item(n)->trigger();
    }
    EXPECT_EQ(opened, names);

    // An opener that fails leaves the menu working.
    frmMain::setOpener("MenuTimeHide", [] { throw std::runtime_error("fenêtre indisponible"); });
    // Reaching the next line shows the exception was caught on the way; otherwise it would leave
    // trigger() and fail the test.
    item("MenuTimeHide")->trigger();
    EXPECT_TRUE(dialogs->shown.empty());

    frmMain::setOpener("MenuAZ", nullptr);
    EXPECT_FALSE(item("MenuAZ")->isEnabled());
    EXPECT_TRUE(m.MenuEnlev->isEnabled());
}

TEST_F(ShellTest, BlankItemAndAboutItem) {
    frmMain &m = start();
    item("MenuEnlev")->trigger();
    EXPECT_TRUE(dialogs->shown.empty());
    EXPECT_TRUE(launcher->started.empty());
    EXPECT_TRUE(launcher->opened.empty());
    EXPECT_EQ(Program::endRequests(), 0);

    // " A propos de Corvane" starts the fade over.
    m.TimerSplash->stop();
    m.TimerSplash_Timer();
    m.TimerSplash_Timer();
    EXPECT_EQ(m.splashOpacity(), 18);
    item("MenuAbout")->trigger();
    // Down from 18 to 8, so the fade begins again instead of going on from where it was.
    EXPECT_EQ(m.splashOpacity(), 8);
    // The test stopped this timer itself, so it can only be running because the item started it
    // again.
    EXPECT_TRUE(m.TimerSplash->isActive());
}
