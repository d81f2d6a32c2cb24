// The real program starts the real updater once a day with its four fields.
#include "UpdaterFixture.h"

#include "platform/QuitRequest.h"
#include "platform/Registry.h"
#include "platform/SingleInstance.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QProcessEnvironment>

namespace {

// The running processes of `program` whose environment holds `marker`.
QList<qint64> processesOf(const QString &program, const QByteArray &marker) {
    QList<qint64> found;
    const QString wanted = QFileInfo(program).canonicalFilePath();
    for (const QString &e : QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool ok = false;
        const qint64 pid = e.toLongLong(&ok);
        if (!ok || QFileInfo("/proc/" + e + "/exe").symLinkTarget() != wanted)
            continue;
        if (readWhole("/proc/" + e + "/environ").split('\0').contains(marker))
            found << pid;
    }
    return found;
}

QString dateToday() { return QDate::currentDate().toString("MM-dd-yyyy"); }

}  // namespace

TEST_F(UpdaterTest, RealProgramStartsTheUpdaterOnceWithItsFourFields) {
    const QString bin = QCoreApplication::applicationDirPath();
    // The installation's settings point the updater at the test's listing.
    const QString config = tmp->path() + "/config";
    Registry::setFolderForTests(config + "/halvenir");
    ASSERT_TRUE(Registry::write("Updater\\Settings\\urlMisesAJour", places.url, Registry::Scope::Machine));
    ASSERT_TRUE(Registry::write("Updater\\Settings\\ClePublique", key->publicKeyPem(), Registry::Scope::Machine));
    Registry::setFolderForTests(tmp->path() + "/registry");

    publishPage(linkPage("setup_corvane1.exe"));  // nothing newer than revision 1
    writeWhole(tmp->path() + "/site/hold", "");      // the page waits until the test has looked

    const QProcessEnvironment env = programEnvironment(config);
    QProcess corvane;
    corvane.setProcessEnvironment(env);
    corvane.start(bin + "/corvane", {});
    ASSERT_TRUE(corvane.waitForStarted(5000));

    // The updater asks for the page: the check ran once after start.
    ASSERT_TRUE(waitUntil([&] { return !server->requests().isEmpty(); }, 20000));
    const QByteArray marker = "CORVANE_HOME=" + DataRoot::root().toUtf8();
    QList<qint64> updaters;
    ASSERT_TRUE(waitUntil([&] { return !(updaters = processesOf(bin + "/updater", marker)).isEmpty(); }, 5000));
    ASSERT_EQ(updaters.size(), 1);
    const QList<QByteArray> argv = readWhole(QStringLiteral("/proc/%1/cmdline").arg(updaters[0])).split('\0');
    ASSERT_GE(argv.size(), 2);
    EXPECT_EQ(argv[1], QByteArray("setup_corvane\t" + QByteArray::number(CORVANE_VERSION_REVISION) +
                                  "\tCorvane\tcorvane"));
    EXPECT_EQ(argv.size(), 3);  // one argument (the list ends with an empty entry)
    EXPECT_EQ(readWhole(DataRoot::path("LastDateCheckUpdate.txt")),
              dateToday().toLatin1() +
                  "\r\nmois - jour - ann\xe9"
                  "e\r\n(Date de Derni\xe8re v\xe9rification de la mise \xe0 jour)\r\n");

    // Nothing newer: the updater ends by itself, having written nothing.
    QFile::remove(tmp->path() + "/site/hold");
    ASSERT_TRUE(waitUntil([&] { return processesOf(bin + "/updater", marker).isEmpty(); }, 20000));
    EXPECT_FALSE(QFileInfo::exists(DataRoot::path("setup_corvane1.exe")));

    // The program's own quit channel ends it cleanly.
    QLocalSocket socket;
    socket.connectToServer(QuitRequest::channelFor(SingleInstance(DataRoot::root()).lockPath()));
    ASSERT_TRUE(socket.waitForConnected(5000));
    socket.write(QuitRequest::kMessage);
    socket.flush();
    ASSERT_TRUE(corvane.waitForFinished(10000));
    EXPECT_EQ(corvane.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(corvane.exitCode(), 0);
    EXPECT_EQ(server->requests(), QStringList {"/kw_addons/kw_addons.htm"});
}
