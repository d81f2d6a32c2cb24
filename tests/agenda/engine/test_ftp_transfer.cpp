#include "agenda/engine/FtpTransfer.h"
#include "support/FtpServer.h"
#include "support/TestEnv.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>

namespace {

QByteArray pattern(int size) {
    QByteArray b(size, '\0');
    for (int i = 0; i < size; ++i)
        b[i] = char((i * 31 + i / 256) & 0xFF);
    return b;
}

// Pumps events until `done` or 30 s.
template <class F>
bool waitUntil(F done, int ms = 30000) {
    return waitFor(done, ms);
}

// The transfer's result once it has ended (its end comes through the event loop).
FtpTransfer::Result ended(FtpTransfer &t, int ms = 120000) {
    EXPECT_TRUE(waitFor([&] { return !t.busy(); }, ms));
    return t.lastResult();
}

}  // namespace

class FtpTransferTest : public CorvaneTest {
protected:
    void SetUp() override {
        CorvaneTest::SetUp();
        QDir().mkpath(dataPath("agenda"));
    }
    FtpAccount writer(const FtpServer &s) const {
        return {s.hostText(), FtpServer::kWriter, FtpServer::kWriterPassword, 10};
    }
    FtpAccount reader(const FtpServer &s) const {
        return {s.hostText(), FtpServer::kReader, FtpServer::kReaderPassword, 10};
    }
};

TEST_F(FtpTransferTest, UploadThenDownloadCarriesEveryByte) {
    FtpServer server;
    QString why;
    ASSERT_TRUE(server.start(&why)) << why.toStdString();
    const QByteArray data = pattern(300000);
    writeFile("agenda/agenda.tmp", data);
    server.write("agenda_maison.dat", "old");

    FtpTransfer t;
    QList<int> states;
    QObject::connect(&t, &FtpTransfer::stateChanged, [&](int c) { states << c; });
    ASSERT_TRUE(t.startPut(writer(server), dataPath("agenda/agenda.tmp"), "/", "agenda_maison.dat"));
    EXPECT_TRUE(t.busy());
    auto r = ended(t);
    EXPECT_EQ(r.outcome, FtpTransfer::Outcome::Ok) << r.error.toStdString();
    EXPECT_EQ(r.bytes, data.size());
    EXPECT_EQ(server.read("agenda_maison.dat"), data);
    EXPECT_FALSE(server.exists(FtpTransfer::uploadName("agenda_maison.dat")));
    EXPECT_EQ(states.first(), FtpTransfer::ResolvingHost);
    EXPECT_TRUE(states.contains(FtpTransfer::Connected));
    EXPECT_EQ(states.mid(states.size() - 2), (QList<int>{FtpTransfer::ResponseCompleted, FtpTransfer::Disconnected}));

    // Names with blanks and accents travel escaped; the file lands under its own name.
    ASSERT_TRUE(t.startPut(writer(server), dataPath("agenda/agenda.tmp"), "/", "mon agenda été #1.dat"));
    EXPECT_EQ(ended(t).outcome, FtpTransfer::Outcome::Ok);
    EXPECT_EQ(server.read("mon agenda été #1.dat"), data);

    ASSERT_TRUE(t.startGet(reader(server), "/", "mon agenda été #1.dat", dataPath("agenda/agendaTmp.dat")));
    r = ended(t);
    EXPECT_EQ(r.outcome, FtpTransfer::Outcome::Ok) << r.error.toStdString();
    EXPECT_EQ(readFile("agenda/agendaTmp.dat"), data);
    EXPECT_FALSE(r.tls);  // this server speaks plain FTP only: the transfer fell back to it
}

TEST_F(FtpTransferTest, RefusedTransfersChangeNothing) {
    FtpServer server;
    ASSERT_TRUE(server.start());
    server.write("agenda.dat", "remote whole");
    writeFile("agenda/agenda.tmp", "local");
    writeFile("agenda/agendaTmp.dat", "former");
    FtpTransfer t;
    const struct {
        const char *what;
        std::function<bool()> start;
        const char *errorPart;
    } cases[] = {
        {"missing remote file", [&] { return t.startGet(writer(server), "/", "absent.dat", dataPath("agenda/agendaTmp.dat")); }, "550"},
        {"wrong password", [&] {
             FtpAccount a = writer(server);
             a.password = "faux";
             return t.startGet(a, "/", "agenda.dat", dataPath("agenda/agendaTmp.dat"));
         }, "530"},
        {"read-only account", [&] { return t.startPut(reader(server), dataPath("agenda/agenda.tmp"), "/", "agenda.dat"); }, "550"},
        {"missing local file", [&] { return t.startPut(writer(server), dataPath("agenda/none.tmp"), "/", "agenda.dat"); }, "none.tmp"},
    };
    for (const auto &c : cases) {
        ASSERT_TRUE(c.start()) << c.what;
        const auto r = ended(t);
        EXPECT_EQ(r.outcome, FtpTransfer::Outcome::Error) << c.what;
        EXPECT_TRUE(r.error.contains(c.errorPart)) << c.what << ": " << r.error.toStdString();
        EXPECT_FALSE(r.error.contains(FtpServer::kWriterPassword)) << c.what;
        EXPECT_EQ(server.read("agenda.dat"), "remote whole") << c.what;
        EXPECT_EQ(readFile("agenda/agendaTmp.dat"), "former") << c.what;
    }
}

TEST_F(FtpTransferTest, UnsafeNamesAndHostsAreRefusedBeforeAnyConnection) {
    FtpTransfer t;
    int states = 0;
    QObject::connect(&t, &FtpTransfer::stateChanged, [&](int) { ++states; });
    const FtpAccount ok{"127.0.0.1:1", "u", "p", 5};
    for (const QString &name : {QString(), QString("a/b"), QString("..\\x"), QString(".."), QString("."),
                                QString("x\r\nDELE y"), QString("tab\there")}) {
        EXPECT_FALSE(t.startGet(ok, "/", name, dataPath("x"))) << name.toStdString();
        EXPECT_FALSE(t.lastResult().error.isEmpty());
    }
    EXPECT_FALSE(t.startGet(ok, "/sub/", "a.dat", dataPath("x")));
    for (const QString &host : {QString("user@host"), QString("host/path"), QString("a b"), QString("h:99999"),
                                QString(""), QString("h:x")})
        EXPECT_FALSE(t.startGet({host, "u", "p", 5}, "/", "a.dat", dataPath("x"))) << host.toStdString();
    EXPECT_EQ(states, 0);

    const struct {
        const char *text;
        const char *host;
        int port;
    } hosts[] = {{"ftp.example.org", "ftp.example.org", 21},
                 {"  127.0.0.1:2121 ", "127.0.0.1", 2121},
                 {"ftp://ftp.example.org/", "ftp.example.org", 21},
                 {"[::1]:2100", "::1", 2100}};
    for (const auto &h : hosts) {
        QString host;
        int port = 0;
        ASSERT_TRUE(FtpTransfer::parseHost(h.text, &host, &port)) << h.text;
        EXPECT_EQ(host, h.host);
        EXPECT_EQ(port, h.port);
    }
}

TEST_F(FtpTransferTest, ServerStoppedMidUploadKeepsTheOldRemoteFile) {
    FtpServer server(64 * 1024);
    ASSERT_TRUE(server.start());
    const QByteArray old = pattern(274 * 10);
    server.write("agenda.dat", old);
    writeFile("agenda/agenda.tmp", pattern(2 * 1024 * 1024));
    FtpTransfer t;
    ASSERT_TRUE(t.startPut({server.hostText(), FtpServer::kWriter, FtpServer::kWriterPassword, 5},
                           dataPath("agenda/agenda.tmp"), "/", "agenda.dat"));
    const QString part = FtpTransfer::uploadName("agenda.dat");
    ASSERT_TRUE(waitUntil([&] { return server.size(part) > 0; }));
    server.stop();
    const auto r = ended(t);
    EXPECT_EQ(r.outcome, FtpTransfer::Outcome::Error);
    EXPECT_EQ(server.read("agenda.dat"), old);
}

TEST_F(FtpTransferTest, ServerStoppedMidDownloadKeepsTheLocalFile) {
    FtpServer server(64 * 1024);
    ASSERT_TRUE(server.start());
    server.write("agenda.dat", pattern(2 * 1024 * 1024));
    writeFile("agenda/agendaTmp.dat", "former");
    FtpTransfer t;
    qint64 ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(10);
    ASSERT_TRUE(t.startGet({server.hostText(), FtpServer::kWriter, FtpServer::kWriterPassword, 5}, "/",
                           "agenda.dat", dataPath("agenda/agendaTmp.dat")));
    // The program's timers run while the file travels.
    ASSERT_TRUE(waitUntil([&] { return ticks > 20; }));
    EXPECT_TRUE(t.busy());
    server.stop();
    const auto r = ended(t);
    EXPECT_EQ(r.outcome, FtpTransfer::Outcome::Error);
    EXPECT_EQ(readFile("agenda/agendaTmp.dat"), "former");
    // No scratch copy left beside it.
    EXPECT_EQ(QDir(dataPath("agenda")).entryList(QDir::Files), QStringList{"agendaTmp.dat"});
}

TEST_F(FtpTransferTest, CancelStopsAtOnceAndChangesNothing) {
    FtpServer server(32 * 1024);
    ASSERT_TRUE(server.start());
    server.write("agenda.dat", "old whole");
    writeFile("agenda/agenda.tmp", pattern(4 * 1024 * 1024));
    FtpTransfer t;
    ASSERT_TRUE(t.startPut({server.hostText(), FtpServer::kWriter, FtpServer::kWriterPassword, 5},
                           dataPath("agenda/agenda.tmp"), "/", "agenda.dat"));
    ASSERT_TRUE(waitUntil([&] { return server.size(FtpTransfer::uploadName("agenda.dat")) > 0; }));
    QDeadlineTimer within(10000);
    t.cancel();
    const auto r = ended(t);
    EXPECT_FALSE(within.hasExpired());
    EXPECT_EQ(r.outcome, FtpTransfer::Outcome::Cancelled);
    EXPECT_EQ(server.read("agenda.dat"), "old whole");
}

TEST_F(FtpTransferTest, ASilentServerTimesOut) {
    SilentServer silent;
    FtpTransfer t;
    ASSERT_TRUE(t.startGet({silent.hostText(), "u", "p", 2}, "/", "agenda.dat", dataPath("agenda/agendaTmp.dat")));
    const auto r = ended(t);
    EXPECT_EQ(r.outcome, FtpTransfer::Outcome::Error);
    EXPECT_FALSE(QFile::exists(dataPath("agenda/agendaTmp.dat")));
}

// A server that offers TLS: used when its certificate can be checked; when it
// cannot, the transfer stops before the login (never a retry in clear). A
// server without TLS is used in plain FTP, and the result says so.
TEST_F(FtpTransferTest, ExplicitTlsWhenOfferedNeverPlainAfterAFailedTls) {
    FtpServer tlsServer(0, true), plainServer;
    QString why;
    ASSERT_TRUE(tlsServer.start(&why)) << why.toStdString();
    ASSERT_TRUE(plainServer.start(&why)) << why.toStdString();
    writeFile("agenda/agenda.tmp", pattern(100000));
    const struct {
        const char *name;
        FtpServer *server;
        bool trusted;
        FtpTransfer::Outcome outcome;
        bool tls, refused;
    } cases[] = {
        {"TLS, certificate checked", &tlsServer, true, FtpTransfer::Outcome::Ok, true, false},
        {"TLS, certificate unchecked", &tlsServer, false, FtpTransfer::Outcome::Error, false, true},
        {"no TLS offered", &plainServer, false, FtpTransfer::Outcome::Ok, false, false},
    };
    FtpTransfer t;
    for (const auto &c : cases) {
        tlsServer.write("agenda.dat", QByteArray());
        QFile::remove(tlsServer.path("agenda.dat"));
        FtpTransfer::setTrustedCertificatesForTests(c.trusted ? c.server->certificate() : QString());
        ASSERT_TRUE(t.startPut(writer(*c.server), dataPath("agenda/agenda.tmp"), "/", "agenda.dat"));
        const auto up = ended(t);
        EXPECT_EQ(up.outcome, c.outcome) << c.name << ": " << up.error.toStdString();
        EXPECT_EQ(up.tls, c.tls) << c.name;
        EXPECT_EQ(up.tlsRefused, c.refused) << c.name;
        EXPECT_EQ(c.server->exists("agenda.dat"), c.outcome == FtpTransfer::Outcome::Ok) << c.name;
        QFile::remove(dataPath("agenda/agendaTmp.dat"));
        ASSERT_TRUE(t.startGet(writer(*c.server), "/", "agenda.dat", dataPath("agenda/agendaTmp.dat")));
        const auto down = ended(t);
        EXPECT_EQ(down.outcome, c.outcome) << c.name << ": " << down.error.toStdString();
        EXPECT_EQ(down.tlsRefused, c.refused) << c.name;
        if (c.outcome == FtpTransfer::Outcome::Ok)
            EXPECT_EQ(readFile("agenda/agendaTmp.dat"), pattern(100000)) << c.name;
        else
            EXPECT_FALSE(QFile::exists(dataPath("agenda/agendaTmp.dat"))) << c.name;
    }
    FtpTransfer::setTrustedCertificatesForTests(QString());
}

// A download is whole only when its length is the size the server gives for the
// file; a stalled data connection ends after a short silence; a remote file
// beyond the limit is refused. Nothing reaches the local file otherwise.
TEST_F(FtpTransferTest, ShortStalledOrHugeDownloadsLeaveNoFile) {
    using Fault = MisbehavingFtpServer::Fault;
    const QByteArray content = pattern(274 * 2000);
    const struct {
        const char *name;
        Fault fault;
        FtpTransfer::Outcome outcome;
    } cases[] = {
        {"whole file", Fault::Honest, FtpTransfer::Outcome::Ok},
        {"SIZE refused, half the file, then 226", Fault::ShortAfterSizeRefused, FtpTransfer::Outcome::Error},
        {"629 MB announced", Fault::Huge, FtpTransfer::Outcome::Error},
        {"data connection stalls", Fault::Stall, FtpTransfer::Outcome::Error},
    };
    for (const auto &c : cases) {
        MisbehavingFtpServer server(c.fault, "agenda.dat", content);
        QString why;
        ASSERT_TRUE(server.start(&why)) << why.toStdString();
        const QString local = dataPath("agenda/agendaTmp.dat");
        QFile::remove(local);
        FtpTransfer t;
        QElapsedTimer clock;
        clock.start();
        // Sixty seconds for each answer of the server, as in the program.
        ASSERT_TRUE(t.startGet({server.hostText(), "u", "p", 60}, "/", "agenda.dat", local, 256 << 20));
        const auto r = ended(t);
        EXPECT_EQ(r.outcome, c.outcome) << c.name << ": " << r.error.toStdString();
        EXPECT_LT(clock.elapsed(), 30000) << c.name;
        if (c.outcome == FtpTransfer::Outcome::Ok)
            EXPECT_EQ(readFile("agenda/agendaTmp.dat"), content) << c.name;
        else
            EXPECT_FALSE(QFile::exists(local)) << c.name;
    }
}
