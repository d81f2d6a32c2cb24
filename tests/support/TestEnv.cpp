/*
 * Builds the surroundings of a test and takes them down again, and supplies the file and event
 * loop helpers tests call. The temporary folder comes first because the data root and registry are
 * placed inside it, and it goes last, once nothing points there. The linked-in support hooks run
 * innermost: last in set-up, first in tear-down.
 */
#include "support/TestEnv.h"

#include "platform/Clock.h"
#include "platform/DataRoot.h"
#include "platform/Program.h"
#include "platform/Registry.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

void CorvaneTest::SetUp() {
    tmp = std::make_unique<QTemporaryDir>();
    ASSERT_TRUE(tmp->isValid());
    DataRoot::setRoot(tmp->path() + "/data");
    Registry::setFolderForTests(tmp->path() + "/registry");
    Clock::reset();
    Program::setEndHandlerForTests([](int) {});
    dialogs = std::make_unique<ScriptedDialogs>();
    tone = std::make_unique<RecordingTone>();
    launcher = std::make_unique<RecordingLauncher>();
    secretStore = std::make_unique<FakeSecrets>();
    supportSetUp(*this);
}

void CorvaneTest::TearDown() {
    // Comes first so that whatever the hook closes still finds the dialogs, launcher, secrets and
    // data root in place.
    supportTearDown(*this);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    launcher.reset();
    secretStore.reset();
    tone.reset();
    dialogs.reset();
    Clock::reset();
    Registry::reset();
    DataRoot::reset();
    tmp.reset();
}

QString CorvaneTest::dataPath(const QString &relative) const { return DataRoot::path(relative); }

QByteArray CorvaneTest::readFile(const QString &relative) const {
    QFile f(dataPath(relative));
    // A file that can't be opened reads the same as an empty one.
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return f.readAll();
}

void CorvaneTest::writeFile(const QString &relative, const QByteArray &bytes) const {
    const QString p = dataPath(relative);
    QDir().mkpath(QFileInfo(p).absolutePath());
    QFile f(p);
    // On failure this leaves only the helper; the calling test carries on.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

QString sourcePath(const QString &relative) {
    return qEnvironmentVariable("CORVANE_TEST_SOURCE") + QLatin1Char('/') + relative;
}


void pumpEvents(int ms) {
    QDeadlineTimer deadline(ms);
    // The body runs before the deadline is checked, so 0 ms still gives one pass.
    do {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    } while (!deadline.hasExpired());
}

bool waitFor(const std::function<bool()> &condition, int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        // processEvents() leaves deleteLater() objects alone outside a running event loop, so they
        // are deleted explicitly here.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Tested before the deadline, so a condition already true succeeds even with a timeout of
        // 0.
        if (condition())
            return true;
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
}
