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

    // The program as the user finds it once started: the icon, then the services
    // that follow it at the loop's first turn.
    frmMain &start(const QString &commandLine = QString()) {
        frmMain::setCommandLine(commandLine);
        frmMain &m = Forms::get<frmMain>();
        if (!m.refusedAsSecondInstance()) {
            EXPECT_TRUE(waitFor([&m] { return m.servicesStarted(); }, 5000));
        }
        return m;
    }
};
