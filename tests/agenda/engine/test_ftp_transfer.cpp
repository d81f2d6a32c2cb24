#include "agenda/engine/FtpTransfer.h"
#include "support/FtpServer.h"
#include "support/TestEnv.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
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

// What the transfer library says in English: none of it reaches the user.
bool saysEnglish(const QString &text) {
    for (const char *word : {"Operation", "operation", "transferred", "does not exist", "denied", "Couldn't",
                             "Could not", "could not", "Failed", "failed", "timed out", "Timeout", "bytes/sec",
                             "Access", "Login", "SSL", "certificate", "Server", "server", "Weird", "Recv", "Send"})
        if (text.contains(QLatin1String(word)))
            return true;
    return false;
}

// The transfer's result once it has ended (its end comes through the event loop).
FtpTransfer::Result ended(FtpTransfer &t, int ms = 120000) {
    EXPECT_TRUE(waitFor([&] { return !t.busy(); }, ms));
    return t.lastResult();
}

// The program's limits with a window of 2 s and a silence of 2 s (30 and 15 in the
// program) and the horizon `horizon` (120 s in the program).
FtpAccount shortPace(const QString &host, int horizon = 120) {
    FtpAccount account{host, "u", "p", 60};
    account.stallSeconds = 2;
    account.paceWindowSeconds = 2;
    account.paceHorizonSeconds = horizon;
    return account;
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
    // Fetches the server's agenda.dat into agenda/agendaTmp.dat (no former copy there)
    // or sends agenda/agenda.tmp as agenda.dat; the result once it has ended, and
    // how long that took. A download is refused beyond `maxBytes`.
    FtpTransfer::Result transfer(const FtpAccount &account, bool get, qint64 *elapsedMs, int waitMs = 120000,
                                 qint64 maxBytes = 256 << 20) {
        const QString local = dataPath("agenda/agendaTmp.dat");
        QFile::remove(local);
        FtpTransfer t;
        QElapsedTimer clock;
        clock.start();
        const bool started = get ? t.startGet(account, "/", "agenda.dat", local, maxBytes)
                                 : t.startPut(account, dataPath("agenda/agenda.tmp"), "/", "agenda.dat");
        EXPECT_TRUE(started) << t.lastResult().error.toStdString();
        const FtpTransfer::Result r = started ? ended(t, waitMs) : t.lastResult();
        *elapsedMs = clock.elapsed();
        return r;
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
    SilentServer silent;
    const struct {
        const char *what;
        std::function<bool()> start;
        const char *errorPart;
        const char *said;  // the reason, in the user's words
    } cases[] = {
        {"missing remote file", [&] { return t.startGet(writer(server), "/", "absent.dat", dataPath("agenda/agendaTmp.dat")); }, "550",
         "le fichier /absent.dat n'existe pas sur le serveur ftp"},
        {"wrong password", [&] {
             FtpAccount a = writer(server);
             a.password = "faux";
             return t.startGet(a, "/", "agenda.dat", dataPath("agenda/agendaTmp.dat"));
         }, "530", "nom d'utilisateur ou mot de passe incorrect"},
        {"read-only account", [&] { return t.startPut(reader(server), dataPath("agenda/agenda.tmp"), "/", "agenda.dat"); }, "550",
         "le serveur ftp refuse le fichier envoyé"},
        {"missing local file", [&] { return t.startPut(writer(server), dataPath("agenda/none.tmp"), "/", "agenda.dat"); }, "none.tmp",
         "fichier local introuvable"},
        {"no server on that port", [&] {
             FtpAccount a = writer(server);
             a.host = "127.0.0.1:1";
             return t.startGet(a, "/", "agenda.dat", dataPath("agenda/agendaTmp.dat"));
         }, "127.0.0.1", "connexion impossible au serveur ftp"},
        {"a server that never answers", [&] {
             return t.startGet({silent.hostText(), "u", "p", 2}, "/", "agenda.dat", dataPath("agenda/agendaTmp.dat"));
         }, "2 s", "le serveur ftp ne répond pas"},
    };
    for (const auto &c : cases) {
        ASSERT_TRUE(c.start()) << c.what;
        const auto r = ended(t);
        EXPECT_EQ(r.outcome, FtpTransfer::Outcome::Error) << c.what;
        EXPECT_TRUE(r.error.contains(c.errorPart)) << c.what << ": " << r.error.toStdString();
        EXPECT_TRUE(r.error.contains(QString::fromUtf8(c.said))) << c.what << ": " << r.error.toStdString();
        EXPECT_FALSE(saysEnglish(r.error)) << c.what << ": " << r.error.toStdString();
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
    FtpAccount account{server.hostText(), FtpServer::kWriter, FtpServer::kWriterPassword, 5};
    // What the system still holds for a server gone silent is judged over the pace
    // window (30 s in the program): 5 s here.
    account.stallSeconds = 5;
    account.paceWindowSeconds = 5;
    ASSERT_TRUE(t.startPut(account, dataPath("agenda/agenda.tmp"), "/", "agenda.dat"));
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

// A server that offers TLS is used over TLS: its certificate verified when it
// can be (a trusted authority, or trusted itself), else the session stays
// encrypted without that check and the result says so. A server without TLS is
// used in plain FTP. Once a server offered TLS, the password never goes in clear,
// even when the TLS fails and the next connection hides the offer.
TEST_F(FtpTransferTest, TlsWhenOfferedVerifiedWhenItCanNeverInClearAfterAnOffer) {
    FtpServer selfSigned(0, true), signedServer(0, true, true), plainServer;
    QString why;
    ASSERT_TRUE(selfSigned.start(&why)) << why.toStdString();
    ASSERT_TRUE(signedServer.start(&why)) << why.toStdString();
    ASSERT_TRUE(plainServer.start(&why)) << why.toStdString();
    writeFile("agenda/agenda.tmp", pattern(100000));
    const struct {
        const char *name;
        FtpServer *server;
        QString trusted;  // certificates trusted for the case (the system's when empty)
        bool tls, unverified;
    } cases[] = {
        {"TLS, certificate signed by a trusted authority", &signedServer, signedServer.authority(), true, false},
        {"TLS, the certificate itself trusted", &selfSigned, selfSigned.certificate(), true, false},
        {"TLS, self-signed certificate", &selfSigned, QString(), true, true},
        {"TLS, signed by an authority nobody trusts", &signedServer, QString(), true, true},
        {"TLS, another certificate trusted", &signedServer, selfSigned.certificate(), true, true},
        {"no TLS offered", &plainServer, QString(), false, false},
    };
    FtpTransfer t;
    for (const auto &c : cases) {
        QFile::remove(c.server->path("agenda.dat"));
        FtpTransfer::setTrustedCertificatesForTests(c.trusted);
        ASSERT_TRUE(t.startPut(writer(*c.server), dataPath("agenda/agenda.tmp"), "/", "agenda.dat"));
        const auto up = ended(t);
        EXPECT_EQ(up.outcome, FtpTransfer::Outcome::Ok) << c.name << ": " << up.error.toStdString();
        EXPECT_EQ(up.tls, c.tls) << c.name;
        EXPECT_EQ(up.tlsUnverified, c.unverified) << c.name;
        EXPECT_FALSE(up.tlsRefused) << c.name;
        EXPECT_EQ(c.server->read("agenda.dat"), pattern(100000)) << c.name;
        QFile::remove(dataPath("agenda/agendaTmp.dat"));
        ASSERT_TRUE(t.startGet(writer(*c.server), "/", "agenda.dat", dataPath("agenda/agendaTmp.dat")));
        const auto down = ended(t);
        EXPECT_EQ(down.outcome, FtpTransfer::Outcome::Ok) << c.name << ": " << down.error.toStdString();
        EXPECT_EQ(down.tls, c.tls) << c.name;
        EXPECT_EQ(down.tlsUnverified, c.unverified) << c.name;
        EXPECT_EQ(readFile("agenda/agendaTmp.dat"), pattern(100000)) << c.name;
    }
    FtpTransfer::setTrustedCertificatesForTests(QString());

    // "234" to AUTH TLS, then no TLS; the next connection refuses AUTH.
    MisbehavingFtpServer broken(MisbehavingFtpServer::Fault::BrokenTls, "agenda.dat", pattern(1000));
    ASSERT_TRUE(broken.start(&why)) << why.toStdString();
    QFile::remove(dataPath("agenda/agendaTmp.dat"));
    ASSERT_TRUE(t.startGet({broken.hostText(), "u", "secret", 10}, "/", "agenda.dat", dataPath("agenda/agendaTmp.dat")));
    const auto r = ended(t);
    EXPECT_EQ(r.outcome, FtpTransfer::Outcome::Error);
    EXPECT_TRUE(r.tlsRefused);
    EXPECT_TRUE(r.error.contains("connexion chiffrée (TLS) impossible")) << r.error.toStdString();
    EXPECT_FALSE(saysEnglish(r.error)) << r.error.toStdString();
    EXPECT_TRUE(broken.commands().contains("AUTH"));
    EXPECT_FALSE(broken.commands().contains("PASS")) << broken.commands().join(' ').toStdString();
    EXPECT_FALSE(QFile::exists(dataPath("agenda/agendaTmp.dat")));
}

// A download is whole only when its length is the size the server gives for the
// file; a server that stops sending, or sends too slowly to finish, is left;
// a remote file beyond the limit is refused. Nothing reaches the local file
// otherwise, and the reason is the user's words. A slow but real line finishes.
TEST_F(FtpTransferTest, ShortStalledSlowOrHugeDownloadsLeaveNoFile) {
    using Fault = MisbehavingFtpServer::Fault;
    const QByteArray content = pattern(274 * 2000);
    const QByteArray agenda = pattern(274 * 200);  // 54,800 bytes
    const struct {
        const char *name;
        Fault fault;
        QByteArray content;
        int rate;
        FtpTransfer::Outcome outcome;
        const char *said;
    } cases[] = {
        {"whole file", Fault::Honest, content, 0, FtpTransfer::Outcome::Ok, ""},
        {"SIZE refused, half the file, then 226", Fault::ShortAfterSizeRefused, content, 0,
         FtpTransfer::Outcome::Error, "fichier reçu incomplet : 274000 octets sur 548000"},
        {"629 MB announced", Fault::Huge, content, 0, FtpTransfer::Outcome::Error, "le fichier distant dépasse"},
        {"SIZE refused, half the file, then silence", Fault::Stall, content, 0, FtpTransfer::Outcome::Error,
         "le serveur a cessé d'envoyer le fichier : rien reçu depuis 2 s (274000 octets reçus)"},
        {"RETR answered, then silence", Fault::SilentAfterSize, agenda, 0, FtpTransfer::Outcome::Error,
         "le serveur a cessé d'envoyer le fichier : rien reçu depuis 2 s (0 octet reçu sur 54800)"},
        {"half the file, then silence", Fault::HalfThenSilentAfterSize, agenda, 0, FtpTransfer::Outcome::Error,
         "le serveur a cessé d'envoyer le fichier : rien reçu depuis 2 s (27400 octets reçus sur 54800)"},
        {"the true size, then 2 bytes a second", Fault::Drip, agenda, 2, FtpTransfer::Outcome::Error,
         "le serveur envoie trop lentement pour finir"},
        {"a slow line just above the floor", Fault::Drip, pattern(274 * 100), 5000, FtpTransfer::Outcome::Ok, ""},
    };
    for (const auto &c : cases) {
        MisbehavingFtpServer server(c.fault, "agenda.dat", c.content, c.rate);
        QString why;
        ASSERT_TRUE(server.start(&why)) << why.toStdString();
        const QString local = dataPath("agenda/agendaTmp.dat");
        // The program's floor of 4096 bytes a second, over short windows.
        const FtpAccount account = shortPace(server.hostText());
        ASSERT_EQ(account.minimumBytesPerSecond, 4096);
        qint64 elapsed = 0;
        const auto r = transfer(account, true, &elapsed);
        EXPECT_EQ(r.outcome, c.outcome) << c.name << ": " << r.error.toStdString();
        EXPECT_LT(elapsed, 15000) << c.name;
        EXPECT_TRUE(r.error.contains(QString::fromUtf8(c.said))) << c.name << ": " << r.error.toStdString();
        EXPECT_FALSE(saysEnglish(r.error)) << c.name << ": " << r.error.toStdString();
        if (c.outcome == FtpTransfer::Outcome::Ok) {
            EXPECT_EQ(readFile("agenda/agendaTmp.dat"), c.content) << c.name;
        } else {
            EXPECT_TRUE(r.fileRefused) << c.name;
            EXPECT_FALSE(QFile::exists(local)) << c.name;
        }
    }
}

// Uploads share the road: a server that takes the file 2 bytes a second ends
// the upload, before the file could take its name there.
TEST_F(FtpTransferTest, AnUploadToAServerThatTakesItTooSlowlyEnds) {
    MisbehavingFtpServer server(MisbehavingFtpServer::Fault::Drip, "agenda.dat", "ancien", 2);
    QString why;
    ASSERT_TRUE(server.start(&why)) << why.toStdString();
    // Larger than what the system's buffers take while the server reads nothing.
    writeFile("agenda/agenda.tmp", pattern(16 * 1024 * 1024));
    FtpTransfer t;
    const FtpAccount account = shortPace(server.hostText());
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(t.startPut(account, dataPath("agenda/agenda.tmp"), "/", "agenda.dat"));
    const auto r = ended(t);
    EXPECT_LT(clock.elapsed(), 15000);
    EXPECT_EQ(r.outcome, FtpTransfer::Outcome::Error);
    EXPECT_TRUE(r.error.contains("les données envoyées n'ont pas été acquittées par le serveur depuis") ||
                r.error.contains("le serveur reçoit trop lentement pour finir"))
        << r.error.toStdString();
    EXPECT_TRUE(r.error.contains("sur 16777216")) << r.error.toStdString();
    EXPECT_FALSE(saysEnglish(r.error)) << r.error.toStdString();
    EXPECT_TRUE(server.commands().contains("STOR"));
    EXPECT_FALSE(server.commands().contains("RNTO"));
}

// A server may take TLS on the login and refuse it on the file's own connection:
// the password stays encrypted, the file goes in clear, and the result says so,
// whatever the certificate. A server without TLS is said otherwise. Uploads and
// downloads alike; the flag is held against what the server saw on the file's
// connection. (Debian's libcurl starts the data connection's TLS before the
// transfer command and pyftpdlib drops it, so there the retry that keeps TLS on
// the login only is what carries the file: in clear, and said.)
TEST_F(FtpTransferTest, TheResultSaysWhenTheFileTravelsInClearAfterATlsLogin) {
    FtpServer clearSelfSigned(0, true, false, true), clearSigned(0, true, true, true), encrypted(0, true), plain;
    QString why;
    for (FtpServer *s : {&clearSelfSigned, &clearSigned, &encrypted, &plain})
        ASSERT_TRUE(s->start(&why)) << why.toStdString();
    writeFile("agenda/agenda.tmp", pattern(100000));
    enum { No, Yes, AsTheServerSaw };
    const struct {
        const char *name;
        FtpServer *server;
        QString trusted;
        bool tls, unverified;
        int inClear;
    } cases[] = {
        {"self-signed certificate, data connection refused TLS", &clearSelfSigned, QString(), true, true, Yes},
        {"trusted certificate, data connection refused TLS", &clearSigned, clearSigned.authority(), true, false, Yes},
        {"TLS offered on the data connection too", &encrypted, QString(), true, true, AsTheServerSaw},
        {"no TLS offered", &plain, QString(), false, false, No},
    };
    FtpTransfer t;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        FtpTransfer::setTrustedCertificatesForTests(c.trusted);
        // Whether the server saw the file's connection in clear, and the flag that must follow it.
        const auto check = [&](const FtpTransfer::Result &r, const QString &seen) {
            EXPECT_TRUE(seen.endsWith(" clear") || seen.endsWith(" private")) << seen.toStdString();
            const bool clear = seen.endsWith(" clear");
            if (c.inClear != AsTheServerSaw) {
                EXPECT_EQ(clear, c.tls ? c.inClear == Yes : true) << seen.toStdString();
            }
            EXPECT_EQ(r.fileInClear, c.tls && clear) << seen.toStdString();
            // In clear because the server refused "PROT P", or because it took it and
            // the encrypted connection failed: the result tells which.
            EXPECT_EQ(r.encryptedDataFailed, c.server == &encrypted && r.fileInClear) << seen.toStdString();
        };
        ASSERT_TRUE(t.startPut(writer(*c.server), dataPath("agenda/agenda.tmp"), "/", "agenda.dat"));
        const auto up = ended(t);
        EXPECT_EQ(up.outcome, FtpTransfer::Outcome::Ok) << up.error.toStdString();
        EXPECT_EQ(up.tls, c.tls);
        EXPECT_EQ(up.tlsUnverified, c.unverified);
        if (c.inClear != AsTheServerSaw) {
            EXPECT_EQ(up.fileInClear, c.inClear == Yes);
        }
        check(up, c.server->fileConnections().value(0));
        EXPECT_TRUE(c.server->fileConnections().value(0).startsWith("STOR agenda.dat.part "));
        EXPECT_EQ(c.server->read("agenda.dat"), pattern(100000));

        QFile::remove(dataPath("agenda/agendaTmp.dat"));
        ASSERT_TRUE(t.startGet(writer(*c.server), "/", "agenda.dat", dataPath("agenda/agendaTmp.dat")));
        const auto down = ended(t);
        EXPECT_EQ(down.outcome, FtpTransfer::Outcome::Ok) << down.error.toStdString();
        EXPECT_EQ(down.tls, c.tls);
        if (c.inClear != AsTheServerSaw) {
            EXPECT_EQ(down.fileInClear, c.inClear == Yes);
        }
        check(down, c.server->fileConnections().value(1));
        EXPECT_TRUE(c.server->fileConnections().value(1).startsWith("RETR agenda.dat "));
        EXPECT_EQ(readFile("agenda/agendaTmp.dat"), pattern(100000));
    }
    FtpTransfer::setTrustedCertificatesForTests(QString());
}

// What a server sends is bounded: the listing read when it gives no size, and a
// file of no known size under a limit. A server streaming without end (here a
// mebibyte a second, well above any pace floor) is left at the bound; the reason
// is the user's words and nothing reaches the local file.
TEST_F(FtpTransferTest, AServerStreamingWithoutEndIsLeftAtTheBound) {
    using Fault = MisbehavingFtpServer::Fault;
    const QByteArray agenda = pattern(274 * 10);
    const struct {
        const char *name;
        Fault fault;
        qint64 maxBytes;
        const char *said;
    } cases[] = {
        {"SIZE refused, the whole file, then a listing without end", Fault::EndlessListing, 256 << 20,
         "le serveur ne donne pas la taille de agenda.dat : sa liste de fichiers dépasse 65536 octets, fichier reçu "
         "non vérifiable"},
        {"SIZE refused, a file without end", Fault::Endless, 64 * 1024, "le fichier distant dépasse 65536 octets"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        MisbehavingFtpServer server(c.fault, "agenda.dat", agenda, 1 << 20);
        QString why;
        ASSERT_TRUE(server.start(&why)) << why.toStdString();
        qint64 elapsed = 0;
        const auto r = transfer({server.hostText(), "u", "p", 10}, true, &elapsed, 15000, c.maxBytes);
        EXPECT_LT(elapsed, 10000);
        EXPECT_EQ(r.outcome, FtpTransfer::Outcome::Error);
        EXPECT_EQ(r.error, QString::fromUtf8(c.said));
        EXPECT_TRUE(r.fileRefused);
        EXPECT_FALSE(QFile::exists(dataPath("agenda/agendaTmp.dat")));
        EXPECT_EQ(QDir(dataPath("agenda")).entryList(QDir::Files), QStringList{});
    }
}

// A server that refuses to rename onto an existing file: the old file is removed
// and the new one renamed on the same connection, however long the upload took
// (here longer than the pace window): the renaming has no data of its own to watch.
TEST_F(FtpTransferTest, TheRenameRetryAfterALongUploadIsNotJudgedByTheUploadsPace) {
    for (const int records : {20, 150}) {  // under the window, then about 4.6 s at 9,000 bytes a second
        MisbehavingFtpServer server(MisbehavingFtpServer::Fault::RenameRefusedOntoExisting, "agenda.dat", "ancien",
                                    9000);
        QString why;
        ASSERT_TRUE(server.start(&why)) << why.toStdString();
        writeFile("agenda/agenda.tmp", pattern(274 * records));
        FtpTransfer t;
        QElapsedTimer clock;
        clock.start();
        ASSERT_TRUE(t.startPut(shortPace(server.hostText()), dataPath("agenda/agenda.tmp"), "/", "agenda.dat"));
        const auto r = ended(t);
        EXPECT_EQ(r.outcome, FtpTransfer::Outcome::Ok) << records << ": " << r.error.toStdString();
        EXPECT_LT(clock.elapsed(), 15000);
        EXPECT_EQ(server.commands().filter(QRegularExpression("^(STOR|DELE|RNFR|RNTO)$")),
                  (QStringList{"STOR", "RNFR", "RNTO", "DELE", "RNFR", "RNTO"}))
            << records << ": " << server.commands().join(' ').toStdString();
    }
}

// An upload is counted by what has left this machine: a server that took part of
// it and then takes nothing more is seen at once, though the whole file went into
// the system's buffers, rather than after curl's minute of waiting for its answer.
// A throttled server that keeps taking it gets the whole file.
TEST_F(FtpTransferTest, AnUploadIsWatchedByWhatHasReallyLeft) {
    MisbehavingFtpServer stops(MisbehavingFtpServer::Fault::TakesSomeThenSilent, "agenda.dat", pattern(256 * 1024),
                               256 * 1024);
    QString why;
    ASSERT_TRUE(stops.start(&why)) << why.toStdString();
    writeFile("agenda/agenda.tmp", pattern(2 * 1024 * 1024));
    FtpTransfer t;
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(t.startPut(shortPace(stops.hostText()), dataPath("agenda/agenda.tmp"), "/", "agenda.dat"));
    auto r = ended(t, 90000);
    EXPECT_LT(clock.elapsed(), 15000);
    EXPECT_EQ(r.outcome, FtpTransfer::Outcome::Error);
    // All the system holds was taken at once; what was sent stays unacknowledged, and that is what is said.
    EXPECT_TRUE(r.error.contains("les données envoyées n'ont pas été acquittées par le serveur depuis 2 s"))
        << r.error.toStdString();
    EXPECT_TRUE(r.error.contains("sur 2097152")) << r.error.toStdString();
    EXPECT_FALSE(stops.commands().contains("RNTO"));

    // pyftpdlib at 64 Ko/s, a file of 10 s: the pace seen is the server's, above the floor.
    FtpServer slow(64 * 1024);
    ASSERT_TRUE(slow.start(&why)) << why.toStdString();
    const QByteArray agenda = pattern(640 * 1024);
    writeFile("agenda/agenda.tmp", agenda);
    FtpAccount account = shortPace(slow.hostText());
    account.user = FtpServer::kWriter;
    account.password = FtpServer::kWriterPassword;
    // The system acknowledges a throttled local server in steps of up to 64 KiB,
    // a second or two apart under load: the short window covers several of them.
    account.stallSeconds = 8;
    account.paceWindowSeconds = 8;
    ASSERT_TRUE(t.startPut(account, dataPath("agenda/agenda.tmp"), "/", "agenda.dat"));
    r = ended(t, 90000);
    EXPECT_EQ(r.outcome, FtpTransfer::Outcome::Ok) << r.error.toStdString();
    EXPECT_EQ(slow.read("agenda.dat"), agenda);
}

// Under the floor, a transfer that this pace ends within the horizon goes on; one
// that it would not end in time ends after one window, as the 2 bytes a second do.
TEST_F(FtpTransferTest, ASlowTransferThatEndsWithinTheHorizonEnds) {
    using Fault = MisbehavingFtpServer::Fault;
    const struct {
        const char *name;
        int rate;
        int records;
        bool get;
        FtpTransfer::Outcome outcome;
        const char *said;
    } cases[] = {
        {"4,000 bytes a second, 6 s", 4000, 90, true, FtpTransfer::Outcome::Ok, ""},
        {"1,000 bytes a second, 55 s", 1000, 200, true, FtpTransfer::Outcome::Error,
         "le serveur envoie trop lentement pour finir"},
        {"2 bytes a second", 2, 200, true, FtpTransfer::Outcome::Error, "le serveur envoie trop lentement pour finir"},
        {"an upload taken at 4,000 bytes a second, 6 s", 4000, 90, false, FtpTransfer::Outcome::Ok, ""},
    };
    for (const auto &c : cases) {
        const QByteArray agenda = pattern(274 * c.records);
        MisbehavingFtpServer server(c.get ? Fault::Drip : Fault::RenameRefusedOntoExisting, "agenda.dat", agenda, c.rate);
        QString why;
        ASSERT_TRUE(server.start(&why)) << why.toStdString();
        const QString local = dataPath("agenda/agendaTmp.dat");
        writeFile("agenda/agenda.tmp", agenda);
        qint64 elapsed = 0;
        const auto r = transfer(shortPace(server.hostText(), 10), c.get, &elapsed);
        EXPECT_EQ(r.outcome, c.outcome) << c.name << ": " << r.error.toStdString();
        EXPECT_TRUE(r.error.contains(QString::fromUtf8(c.said))) << c.name << ": " << r.error.toStdString();
        EXPECT_LT(elapsed, c.outcome == FtpTransfer::Outcome::Ok ? 12000 : 6000) << c.name;
        if (c.get) {
            EXPECT_EQ(QFile::exists(local), c.outcome == FtpTransfer::Outcome::Ok) << c.name;
        }
        if (c.get && c.outcome == FtpTransfer::Outcome::Ok) {
            EXPECT_EQ(readFile("agenda/agendaTmp.dat"), agenda) << c.name;
        }
    }
}

// Once the file's connection has closed, only the server's last answer remains,
// awaited as any answer: a whole file whose "226" comes late is taken, its size
// known from SIZE or, refused, from the listing.
TEST_F(FtpTransferTest, AWholeFileWhoseLastAnswerIsLateIsTaken) {
    using Fault = MisbehavingFtpServer::Fault;
    const QByteArray agenda = pattern(274 * 1500);
    for (const Fault fault : {Fault::LateReply, Fault::LateReplyAfterSize}) {
        MisbehavingFtpServer server(fault, "agenda.dat", agenda, 0, 5);
        QString why;
        ASSERT_TRUE(server.start(&why)) << why.toStdString();
        qint64 elapsed = 0;
        const auto r = transfer(shortPace(server.hostText()), true, &elapsed);
        EXPECT_EQ(r.outcome, FtpTransfer::Outcome::Ok) << int(fault) << ": " << r.error.toStdString();
        EXPECT_EQ(readFile("agenda/agendaTmp.dat"), agenda) << int(fault);
        EXPECT_EQ(server.commands().contains("LIST"), fault == Fault::LateReply);
    }
}

// Behind many firewalls EPSV gives a port nobody can reach and the client asks
// again with PASV on the same command. The watch goes on over the data connection
// opened after the failed one, and ends only when the one that carries the file
// closes: each road ends as it does with EPSV usable. Beside them: a sizeless
// download whose size comes from the listing, a late last answer, the upload's
// wait for its bytes to leave, the rename retry.
class FtpDataPorts : public FtpTransferTest, public ::testing::WithParamInterface<MisbehavingFtpServer::DataPorts> {};

INSTANTIATE_TEST_SUITE_P(FtpTransfer, FtpDataPorts,
                         ::testing::Values(MisbehavingFtpServer::DataPorts::Usable,
                                           MisbehavingFtpServer::DataPorts::EpsvUnreachable),
                         [](const auto &info) { return std::string(MisbehavingFtpServer::name(info.param)); });

TEST_P(FtpDataPorts, TheWatchHoldsOverTheDataConnectionThatCarriesTheFile) {
    using Fault = MisbehavingFtpServer::Fault;
    const bool fallback = GetParam() == MisbehavingFtpServer::DataPorts::EpsvUnreachable;
    const QByteArray agenda = pattern(274 * 200);  // 54,800 bytes
    const struct {
        const char *name;
        Fault fault;
        bool get;
        QByteArray content;  // the server's file, or how much it takes of an upload
        QByteArray sent;     // the upload
        int rate;
        int replyDelay;
        FtpTransfer::Outcome outcome;
        QString said;
    } cases[] = {
        {"the true size, then 2 bytes a second", Fault::Drip, true, agenda, {}, 2, 0, FtpTransfer::Outcome::Error,
         "le serveur envoie trop lentement pour finir : "},
        {"RETR answered, then silence", Fault::SilentAfterSize, true, agenda, {}, 0, 0, FtpTransfer::Outcome::Error,
         "le serveur a cessé d'envoyer le fichier : rien reçu depuis 2 s (0 octet reçu sur 54800)"},
        {"an upload the server stops reading", Fault::TakesSomeThenSilent, false, pattern(256 * 1024),
         pattern(2 * 1024 * 1024), 256 * 1024, 0, FtpTransfer::Outcome::Error,
         "les données envoyées n'ont pas été acquittées par le serveur depuis 2 s"},
        {"SIZE refused, the whole file, its last answer after 4 s, the size from the listing", Fault::LateReply,
         true, agenda, {}, 0, 4, FtpTransfer::Outcome::Ok, ""},
        {"SIZE refused, the whole file, then a listing at 100 bytes a second", Fault::EndlessListing, true, agenda,
         {}, 100, 0, FtpTransfer::Outcome::Error, "le serveur ne donne pas la taille de agenda.dat"},
        {"an upload taken at 9,000 bytes a second, longer than the window, renamed on the second try",
         Fault::RenameRefusedOntoExisting, false, "ancien", pattern(274 * 150), 9000, 0, FtpTransfer::Outcome::Ok,
         ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        MisbehavingFtpServer server(c.fault, "agenda.dat", c.content, c.rate, c.replyDelay);
        server.setDataPorts(GetParam());
        QString why;
        ASSERT_TRUE(server.start(&why)) << why.toStdString();
        const QString local = dataPath("agenda/agendaTmp.dat");
        writeFile("agenda/agenda.tmp", c.sent);
        qint64 elapsed = 0;
        const auto r = transfer(shortPace(server.hostText()), c.get, &elapsed, 40000);
        EXPECT_LT(elapsed, 20000);
        EXPECT_EQ(r.outcome, c.outcome) << r.error.toStdString();
        EXPECT_TRUE(r.error.contains(c.said)) << r.error.toStdString();
        EXPECT_FALSE(saysEnglish(r.error)) << r.error.toStdString();
        const QStringList commands = server.commands();
        // EPSV first; PASV after it only when its port could not be reached.
        const QStringList asked = commands.filter(QRegularExpression("^(EPSV|PASV)$"));
        ASSERT_FALSE(asked.isEmpty()) << commands.join(' ').toStdString();
        EXPECT_EQ(asked.first(), "EPSV");
        EXPECT_EQ(asked.value(1) == "PASV", fallback) << commands.join(' ').toStdString();
        if (c.get) {
            EXPECT_EQ(QFile::exists(local), c.outcome == FtpTransfer::Outcome::Ok);
            if (c.outcome == FtpTransfer::Outcome::Ok) {
                EXPECT_EQ(readFile("agenda/agendaTmp.dat"), c.content);
            }
        } else {
            EXPECT_EQ(commands.filter(QRegularExpression("^(STOR|DELE|RNFR|RNTO)$")),
                      c.outcome == FtpTransfer::Outcome::Ok
                          ? (QStringList{"STOR", "RNFR", "RNTO", "DELE", "RNFR", "RNTO"})
                          : QStringList{"STOR"})
                << commands.join(' ').toStdString();
        }
    }
}

// No data port reachable at all, EPSV's nor PASV's: the transfer ends at once,
// nothing written on either side.
TEST_F(FtpTransferTest, ADataConnectionRefusedOutrightEndsTheTransfer) {
    const QByteArray agenda = pattern(274 * 200);
    for (const bool get : {true, false}) {
        SCOPED_TRACE(get ? "download" : "upload");
        MisbehavingFtpServer server(MisbehavingFtpServer::Fault::Honest, "agenda.dat", agenda);
        server.setDataPorts(MisbehavingFtpServer::DataPorts::Unreachable);
        QString why;
        ASSERT_TRUE(server.start(&why)) << why.toStdString();
        writeFile("agenda/agenda.tmp", agenda);
        qint64 elapsed = 0;
        const auto r = transfer(shortPace(server.hostText()), get, &elapsed, 40000);
        EXPECT_LT(elapsed, 20000);
        EXPECT_EQ(r.outcome, FtpTransfer::Outcome::Error);
        EXPECT_FALSE(saysEnglish(r.error)) << r.error.toStdString();
        EXPECT_FALSE(r.error.isEmpty());
        EXPECT_FALSE(QFile::exists(dataPath("agenda/agendaTmp.dat")));
        const QStringList commands = server.commands();
        EXPECT_TRUE(commands.contains("EPSV") && commands.contains("PASV")) << commands.join(' ').toStdString();
        EXPECT_TRUE(commands.filter(QRegularExpression("^(RETR|STOR|RNFR|RNTO|DELE)$")).isEmpty())
            << commands.join(' ').toStdString();
    }
}
