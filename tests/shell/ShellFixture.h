#pragma once
#include "support/TestEnv.h"

#include "platform/Clock.h"
#include "platform/NotificationArea.h"
#include "platform/Program.h"
#include "common/Forms.h"
#include "shell/frmMain.h"

#include <QStringList>

// Starts the program's start-up window on the test's fresh data root.
class ShellTest : public CorvaneTest {
protected:
    void TearDown() override {
        for (const char *item : {"MenuTimeHide", "MenuAZ", "MenuMusicAlarm", "MenuFrequence", "MenuCalc",
                                    "MenuWordPad"})
            frmMain::setOpener(item, nullptr);
        frmMain::setCommandLine(QString());
        CorvaneTest::TearDown();
    }

    frmMain &start(const QString &commandLine = QString()) {
        frmMain::setCommandLine(commandLine);
        return Forms::get<frmMain>();
    }
};
