// The desk tools as the program opens them: from the tray menu and, for the note
// tool, from the agenda settings' "Assistant" button; one instance each.
#include "shell/ShellFixture.h"
#include "tools/QtPrint.h"

#include "agenda/settings/frmParamAgenda.h"
#include "tools/frmAZ.h"
#include "tools/frmFrequence.h"
#include "tools/frmVaviDido.h"
#include "support/SettingsControls.h"

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

// Triggers the main form's menu actions and the settings button, then asks Forms which tool window
// exists. Each test calls start() before it touches a form. Actions are found by object name, and
// findChild gives null for an unknown one, so the strings must match exactly. Comparing the
// pointers from Forms tells a reused window from a second one.
QAction *item(const QString &name) { return Forms::get<frmMain>().findChild<QAction *>(name); }

// T must not exist yet when this is called, so it works once per form in a test. It returns void
// because the ASSERT_ macros need that, and they leave only this helper, not the calling test.
template <class T>
void opensOnce(const QString &itemName) {
    ASSERT_TRUE(item(itemName)->isEnabled()) << itemName.toStdString();
    EXPECT_FALSE(Forms::exists<T>());
    item(itemName)->trigger();
    T *first = Forms::find<T>();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->isVisible());
    item(itemName)->trigger();
    EXPECT_EQ(Forms::find<T>(), first);
}

}  // namespace

TEST_F(ShellTest, TrayOpensTheDeskTools) {
    start();
    opensOnce<frmVaviDido>("MenuCalc");
    EXPECT_EQ(Forms::find<frmVaviDido>()->windowTitle(), "VaviDido v3.0");
    opensOnce<frmAZ>("MenuAZ");
    opensOnce<frmFrequence>("MenuFrequence");
    EXPECT_TRUE(dialogs->shown.empty());
}

TEST_F(ShellTest, AssistantOpensTheNoteTool) {
    start();
    frmParamAgenda &settings = Forms::get<frmParamAgenda>();
    settings.show();
    ASSERT_TRUE(settingsWindow::CmdFreq(settings)->isEnabled());
    EXPECT_EQ(settingsWindow::CmdFreq(settings)->text(), "Assistant");
    QTest::mouseClick(settingsWindow::CmdFreq(settings), Qt::LeftButton);
    frmFrequence *tool = Forms::find<frmFrequence>();
    ASSERT_NE(tool, nullptr);
    EXPECT_TRUE(tool->isVisible());
    item("MenuFrequence")->trigger();  // the tray finds the same window
    EXPECT_EQ(Forms::find<frmFrequence>(), tool);

    // Closed, it comes back fresh.
    tool->txtNote->setText("C4");
    tool->close();
    // Deferred deletions wait for the event loop, so they are delivered here; otherwise the next
    // click could still find the closed window holding "C4".
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QTest::mouseClick(settingsWindow::CmdFreq(settings), Qt::LeftButton);
    ASSERT_NE(Forms::find<frmFrequence>(), nullptr);
    EXPECT_EQ(Forms::find<frmFrequence>()->txtNote->text(), "A4");
}

TEST_F(ShellTest, NoteToolPlaysOnlyWithTheAgendaBeepSwitch) {
    start("-silencieux");  // an argument switches the agenda's beeps off
    frmParamAgenda &settings = Forms::get<frmParamAgenda>();
    ASSERT_FALSE(settingsWindow::chkBeepEnab(settings)->isChecked());
    item("MenuFrequence")->trigger();
    frmFrequence &tool = *Forms::find<frmFrequence>();
    QTest::mouseClick(tool.cmdBeep, Qt::LeftButton);
    EXPECT_TRUE(tone->notes.empty());
    // The tool window stays open across the change, so the switch has to count at the click, not
    // at opening.
    settingsWindow::chkBeepEnab(settings)->setChecked(true);
    QTest::mouseClick(tool.cmdBeep, Qt::LeftButton);
    ASSERT_EQ(tone->notes.size(), 1u);
    // The untouched note field holds "A4", which is 440 Hz.
    EXPECT_EQ(tone->notes[0].frequency, 440);
    EXPECT_EQ(tone->notes[0].duration, 200);
}
