/*
 * Test support for the updater: each test gets a throwaway site folder, a local HTTP server
 * process that lists it, and two freshly generated ed25519 keys. SetUp builds these in order and
 * gathers their addresses and the public key in `places`, which startUpdater hands to the form.
 * Tests publish a page and setups into the site folder, then drive the form's timer by hand
 * through loadAndAnalyse. External programs do the key making, signing and serving, so a failure
 * there shows up as an empty string or a zero port.
 */
#include "UpdaterFixture.h"

#include "platform/DataRoot.h"
#include "platform/QuitRequest.h"
#include "platform/SingleInstance.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// An empty result stands for a program that did not start, ran past 20 seconds or returned a
// non-zero code, as well as for one that printed nothing.
QString run(const QString &program, const QStringList &args) {
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(20000) || p.exitCode() != 0)
        return QString();
    return QString::fromLatin1(p.readAllStandardOutput());
}

QString sourceFolder() {
    return qEnvironmentVariable("CORVANE_TEST_SOURCE", QStringLiteral(CORVANE_SOURCE_DIR));
}

}  // namespace

QProcessEnvironment programEnvironment(const QString &config) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("CORVANE_HOME", DataRoot::root());
    env.insert("XDG_CONFIG_HOME", config);
    env.insert("QT_QPA_PLATFORM", "offscreen");
    return env;
}

// A file that cannot be opened reads as empty, the same as an empty one.
QByteArray readWhole(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeWhole(const QString &path, const QByteArray &bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(bytes);
}

// The program is filled in last, so a percent sign in its path is never taken for a placeholder.
QString updaterLine(int revision, const QString &program) {
    return QStringLiteral("setup_corvane\t%1\tCorvane\t%2").arg(revision).arg(program);
}

TestKey::TestKey(const QString &folder) {
    QDir().mkpath(folder);
    private_ = folder + "/key.pem";
    run("openssl", {"genpkey", "-algorithm", "ed25519", "-out", private_});
    // Stays empty when openssl fails, which SetUp checks before going on.
    publicPem_ = run("openssl", {"pkey", "-in", private_, "-pubout"}).toLatin1();
}

void TestKey::sign(const QString &file) const {
    // The maker's own command (README).
    run("sh", {sourceFolder() + "/scripts/sign-setup.sh", private_, file});
}

ListingServer::ListingServer(const QString &root) : root_(root) {
    process_.setProgram(python3());
    process_.setArguments({sourceFolder() + "/tests/updater/listing_server.py", root});
    process_.start();
    QDeadlineTimer deadline(30000);
    QByteArray out;
    // Ends early if the process dies, rather than waiting out the 30 seconds.
    while (!deadline.hasExpired() && port_ == 0 && process_.state() != QProcess::NotRunning) {
        process_.waitForReadyRead(100);
        out += process_.readAllStandardOutput();
        const qsizetype at = out.indexOf("PORT ");
        const qsizetype end = out.indexOf('\n', at);
        // The number is read only once its line is complete: output cut after "PORT 80" waits for
        // the rest, "81" and a newline, instead of giving port 80.
        if (at >= 0 && end > at)
            port_ = out.mid(at + 5, end - at - 5).trimmed().toInt();
    }
    if (port_ == 0)
        qWarning("listing server did not start: [%s] [%s]", out.constData(),
                 process_.readAllStandardError().constData());
}

ListingServer::~ListingServer() {
    process_.kill();
    process_.waitForFinished(5000);
}

QString ListingServer::baseUrl() const { return QStringLiteral("http://127.0.0.1:%1/").arg(port_); }

QStringList ListingServer::requests() const {
    return QString::fromLatin1(readWhole(root_ + "/requests.log")).split('\n', Qt::SkipEmptyParts);
}

void UpdaterTest::SetUp() {
    CorvaneTest::SetUp();
    QDir().mkpath(DataRoot::root());
    QDir().mkpath(site());
    key = std::make_unique<TestKey>(tmp->path() + "/key");
    otherKey = std::make_unique<TestKey>(tmp->path() + "/otherkey");
    ASSERT_FALSE(key->publicKeyPem().isEmpty());
    server = std::make_unique<ListingServer>(tmp->path() + "/site");
    // Port 0 means the server never announced itself.
    ASSERT_NE(server->baseUrl(), "http://127.0.0.1:0/");

    places.programFolder = DataRoot::root();
    places.installFolder = QCoreApplication::applicationDirPath();
    places.quitChannel = QuitRequest::channelFor(SingleInstance(DataRoot::root()).lockPath());
    places.url = server->baseUrl() + "kw_addons/";
    places.publicKey = key->publicKeyPem();
    // A small screen, so that a whole course takes little time.
    Form1::setScreenForTests([] { return NoticeMotion::Screen {400 * 15, 300 * 15}; });
}

void UpdaterTest::TearDown() {
    Forms::unloadAll();
    // Objects given to deleteLater go only when this event is delivered, so it is sent now, before
    // the server and the base fixture are torn down.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    Form1::setScreenForTests(nullptr);
    server.reset();
    CorvaneTest::TearDown();
}

QString UpdaterTest::site(const QString &name) const {
    return tmp->path() + "/site/kw_addons" + (name.isEmpty() ? QString() : "/" + name);
}

void UpdaterTest::publishPage(const QByteArray &html) const { writeWhole(site("kw_addons.htm"), html); }

void UpdaterTest::publishSetup(const QString &name, const QByteArray &content, Signing signing) const {
    writeWhole(site(name), content);
    switch (signing) {
    case Signed:
        key->sign(site(name));
        break;
    case Unsigned:
        break;
    case SignedThenTampered:
        key->sign(site(name));
        // The signature was made over the content without the added "#", so it no longer matches
        // the bytes served.
        writeWhole(site(name), content + "#");
        break;
    case SignedByAnotherKey:
        otherKey->sign(site(name));
        break;
    case SignedUnderAnotherName: {
        // An older setup, signed as such, published under a higher revision.
        const QString older = site("setup_corvane1.exe");
        writeWhole(older, content);
        key->sign(older);
        QFile::rename(older, site(name));
        // The signature made under the older name now sits beside the same bytes under the new
        // one.
        QFile::rename(older + ".sig", site(name + ".sig"));
        break;
    }
    }
}

QByteArray UpdaterTest::linkPage(const QString &target) {
    // The literal is split after the last \xe9 because the "c" that follows is a hex digit and
    // would be read as part of the escape.
    return "<html><head><title>Mises \xe0 jour</title></head><body>\r\n<p>Corvane</p>\r\n<a href=\"" +
           target.toLatin1() + "\">T\xe9l\xe9" "charger</a>\r\n</body></html>\r\n";
}

Form1 &UpdaterTest::startUpdater(const QString &commandLine) {
    Form1::configure(commandLine, places);
    Form1 &w = Forms::get<Form1>();
    // From here the form's ticks come from direct calls to Timer1_Timer, not from the clock.
    w.Timer1->stop();
    return w;
}

void UpdaterTest::loadAndAnalyse(Form1 &w) {
    for (int i = 0; i < 14; ++i)
        w.Timer1_Timer();
    // Waiting lets the page arrive between the fourteenth tick and the next, which then finds it
    // loaded.
    EXPECT_TRUE(waitFor([&] { return w.pageLoaded; }, 20000));
    w.Timer1_Timer();
}

QStringList UpdaterTest::programFolderFiles() const {
    QStringList out = QDir(DataRoot::root()).entryList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
    // The lock a running Corvane holds on its data folder is no leftover of the updater's.
    out.removeAll(QStringLiteral(".corvane.lock"));
    // Sorted so that tests can compare the whole list.
    out.sort();
    return out;
}
