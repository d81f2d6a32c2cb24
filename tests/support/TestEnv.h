#pragma once
#include "platform/Dialogs.h"
#include "platform/Launcher.h"
#include "platform/SecretStore.h"
#include "platform/Tone.h"

#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <functional>
#include <memory>

class FakeNotificationArea;
class CorvaneTest;

// What a test program adds to every test's set-up and tear-down, by the kind of
// code it tests (one of support/*_support.cpp is linked in): nothing for the
// platform and common layers, the shared agenda engine for the engines, the
// windows and the notification area for the window programs.
void supportSetUp(CorvaneTest &test);
void supportTearDown(CorvaneTest &test);

// Every test runs on a fresh data root and registry, with scripted dialogs, a
// recording tone generator and launcher, a fake notification area in the window
// programs, and the system clock (tests set it with Clock::setFixed).
class CorvaneTest : public ::testing::Test {
    friend void supportSetUp(CorvaneTest &test);
    friend void supportTearDown(CorvaneTest &test);
protected:
    void SetUp() override;
    void TearDown() override;

    // <data root>/<relative>
    QString dataPath(const QString &relative) const;
    QByteArray readFile(const QString &relative) const;
    void writeFile(const QString &relative, const QByteArray &bytes) const;

    std::unique_ptr<QTemporaryDir> tmp;
    std::unique_ptr<ScriptedDialogs> dialogs;
    std::unique_ptr<RecordingTone> tone;
    std::unique_ptr<RecordingLauncher> launcher;
    // Secrets stay in memory: no test writes to the desktop's own secret store.
    std::unique_ptr<FakeSecrets> secretStore;
    FakeNotificationArea *tray = nullptr;  // the last one the program created
};

// The python interpreter the test servers run on: the system's, where the
// distribution installs pyftpdlib, else python3 on PATH. Named outright, since a
// version manager's shim on PATH can take seconds to start each server.
QString python3();

// A file of the source tree (golden files, seeds, layouts), wherever the test runs from.
QString sourcePath(const QString &relative);

// Runs the event loop for `ms` milliseconds (timers fire, windows paint).
void pumpEvents(int ms = 0);
// Runs the event loop until `condition` holds or `timeoutMs` has passed; returns
// the condition's last value. For what a timer or the desktop brings in its own time.
bool waitFor(const std::function<bool()> &condition, int timeoutMs = 5000);
