#pragma once
#include "support/TestEnv.h"

#include "common/Forms.h"
#include "platform/DataRoot.h"
#include "platform/Program.h"
#include "updater/Form1.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QLabel>
#include <QProcess>
#include <QTimer>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

// An Ed25519 key pair of the test's own, made and used with the openssl tool.
class TestKey {
public:
    explicit TestKey(const QString &folder);
    QByteArray publicKeyPem() const { return publicPem_; }
    // Writes `<file>.sig` beside the file, over its name and bytes.
    void sign(const QString &file) const;
private:
    QString private_;
    QByteArray publicPem_;
};

// python's http.server on 127.0.0.1 serving a folder (see listing_server.py).
class ListingServer {
public:
    explicit ListingServer(const QString &root);
    ~ListingServer();
    QString baseUrl() const;  // "http://127.0.0.1:<port>/"
    QStringList requests() const;
private:
    QString root_;
    QProcess process_;
    int port_ = 0;
};

// The updater's window against a live listing on 127.0.0.1.
class UpdaterTest : public CorvaneTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // The site's update folder (served as <base>/kw_addons/).
    QString site(const QString &name = QString()) const;
    void publishPage(const QByteArray &html) const;
    // A setup on the site, signed by the test key unless told otherwise.
    enum Signing { Signed, Unsigned, SignedThenTampered, SignedByAnotherKey, SignedUnderAnotherName };
    void publishSetup(const QString &name, const QByteArray &content, Signing signing = Signed) const;
    static QByteArray linkPage(const QString &target);

    // Creates the window with this command line; the tests drive its timers.
    Form1 &startUpdater(const QString &commandLine);
    // Ticks Timer1 until the page is analysed (15 ticks, the page loaded by then).
    void loadAndAnalyse(Form1 &w);
    // Files in the program's folder, hidden ones too.
    QStringList programFolderFiles() const;

    std::unique_ptr<TestKey> key;
    std::unique_ptr<TestKey> otherKey;
    std::unique_ptr<ListingServer> server;
    UpdaterPlaces places;
};

// Pumps events until `done` holds or `ms` have passed; says whether it holds.
inline bool waitUntil(const std::function<bool()> &done, int ms) { return waitFor(done, ms); }

// "setup_corvane\t<revision>\tCorvane\t<program>"
QString updaterLine(int revision, const QString &program = QStringLiteral("corvane"));
QByteArray readWhole(const QString &path);
void writeWhole(const QString &path, const QByteArray &bytes);
// The environment of a program this test starts (the updater, Corvane): this
// test's data folder, its settings folder `config`, no display.
QProcessEnvironment programEnvironment(const QString &config);
