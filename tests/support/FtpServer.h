#pragma once
#include "agenda/engine/FtpPreferences.h"

#include <QByteArray>
#include <QProcess>
#include <QStringList>
#include <QString>
#include <QTemporaryDir>
#include <memory>

// A real FTP server for the tests: pyftpdlib on 127.0.0.1, on a free port, its
// root a fresh temporary folder. Three accounts: kWriter may write, kReader only
// read, kOpen may write and has no password (the empty one). `bytesPerSecond` > 0 throttles the data connections, so that a test can
// stop the server in the middle of a transfer.
class FtpServer {
public:
    static constexpr const char *kWriter = "ecrivain";
    static constexpr const char *kWriterPassword = "mot-de-passe-w";
    static constexpr const char *kReader = "lecteur";
    static constexpr const char *kReaderPassword = "mot-de-passe-r";
    static constexpr const char *kOpen = "sans-mot-de-passe";

    // `offerTls`: the server also offers explicit TLS (AUTH TLS) with a certificate
    // for 127.0.0.1 (certificate()); plain FTP stays allowed. The certificate is
    // self-signed, or with `signedByAuthority` signed by a test authority of its
    // own (authority()) that a test may trust. With `clearDataOnly` the server takes
    // TLS on the login and commands but refuses it on the data connection ("PROT P").
    explicit FtpServer(int bytesPerSecond = 0, bool offerTls = false, bool signedByAuthority = false,
                       bool clearDataOnly = false);
    // Before start(), with TLS: the server takes "PROT P", then gives no address for
    // the data connection (PASV and EPSV answered 425) in a session that took it.
    void refuseAddressForPrivateData() { noPrivateDataAddress_ = true; }
    QString certificate() const { return tls_ ? scriptDir_.path() + "/cert.crt" : QString(); }
    QString authority() const { return authority_ ? scriptDir_.path() + "/ca.crt" : QString(); }
    ~FtpServer();

    // False, with the reason, when python3 with pyftpdlib is missing or the server does not start.
    bool start(QString *error = nullptr);
    // Ends the server at once (connections cut where they are).
    void stop();
    bool running() const;

    int port() const { return port_; }
    QString hostText() const { return QStringLiteral("127.0.0.1:%1").arg(port_); }
    QString root() const { return dir_.path(); }
    // A file at the server's root.
    QString path(const QString &name) const { return root() + "/" + name; }
    QByteArray read(const QString &name) const;
    void write(const QString &name, const QByteArray &bytes) const;
    bool exists(const QString &name) const;
    qint64 size(const QString &name) const;
    // Each file sent or received so far, as the server saw its data connection:
    // "RETR agenda.dat clear", "STOR agenda.dat.part private"...
    QStringList fileConnections() const;

    // The python interpreter that has pyftpdlib (empty when none).
    static QString python();

private:
    int rate_;
    bool tls_ = false;
    bool authority_ = false;
    bool clearDataOnly_ = false;
    bool noPrivateDataAddress_ = false;
    int port_ = 0;
    QTemporaryDir dir_;
    QTemporaryDir scriptDir_;
    std::unique_ptr<QProcess> process_;
};

// A server that accepts connections and never says a word.
class SilentServer {
public:
    SilentServer();
    ~SilentServer();
    int port() const;
    QString hostText() const { return QStringLiteral("127.0.0.1:%1").arg(port()); }

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

// A small FTP server of our own that misbehaves on purpose (plain FTP, any login,
// one file `name` at its root):
// - ShortAfterSizeRefused: SIZE refused, RETR sends the first half then "226";
//   the listing gives the true size.
// - Stall: SIZE refused, RETR sends the first half and then stays silent.
// - Huge: SIZE answers 629 MB and RETR streams zeros until the client leaves.
// - Honest: answers SIZE and sends the whole file.
// - CutAfterSize: answers SIZE, RETR sends the first half and closes the data connection.
// - SilentAfterSize: answers SIZE, answers RETR and sends nothing.
// - HalfThenSilentAfterSize: answers SIZE, RETR sends the first half and then stays silent.
// - Drip: answers SIZE and sends the whole file at `bytesPerSecond`, in even slices;
//   takes an upload (STOR) at that pace too.
// - BrokenTls: the first connection answers AUTH TLS with "234" and then no TLS;
//   the next ones refuse AUTH (as someone hiding the offer would).
// - Endless: SIZE refused, RETR streams without end at `bytesPerSecond`.
// - EndlessListing: SIZE refused, RETR sends the whole file, and LIST gives the
//   file's line then streams lines without end at `bytesPerSecond`.
// - LateReply: SIZE refused, RETR sends the whole file and closes its connection,
//   then answers "226" only after `replyDelay` seconds; the listing gives the size.
// - LateReplyAfterSize: the same, SIZE answered.
// - RenameRefusedOntoExisting: takes an upload at `bytesPerSecond` and answers RNTO
//   onto an existing file with 553 (DELE removes it; `name` exists from the start).
// - TakesSomeThenSilent: takes an upload at `bytesPerSecond` until it has as many
//   bytes as `content`, then reads nothing more and never answers.
// Uploads are taken and thrown away. Every command it gets is kept in order (commands()).
// Its data connections, whatever the fault (setDataPorts() before start()):
// - Usable: EPSV and PASV both give a port it listens on.
// - EpsvUnreachable: EPSV gives a port nobody listens on, as behind a firewall that
//   lets only PASV through; PASV gives a usable one.
// - Unreachable: both give a port nobody listens on.
class MisbehavingFtpServer {
public:
    enum class DataPorts { Usable, EpsvUnreachable, Unreachable };
    enum class Fault {
        ShortAfterSizeRefused,
        Stall,
        Huge,
        Honest,
        CutAfterSize,
        SilentAfterSize,
        HalfThenSilentAfterSize,
        Drip,
        BrokenTls,
        Endless,
        EndlessListing,
        LateReply,
        LateReplyAfterSize,
        RenameRefusedOntoExisting,
        TakesSomeThenSilent
    };
    MisbehavingFtpServer(Fault fault, const QString &name, const QByteArray &content, int bytesPerSecond = 0,
                         int replyDelay = 0);
    ~MisbehavingFtpServer();
    void setDataPorts(DataPorts ports) { dataPorts_ = ports; }
    // A name for each (test cases run once per kind are named by it).
    static const char *name(DataPorts ports) {
        return ports == DataPorts::Usable ? "EpsvUsable" : ports == DataPorts::EpsvUnreachable ? "EpsvUnreachable" : "Unreachable";
    }
    bool start(QString *error = nullptr);
    int port() const { return port_; }
    QString hostText() const { return QStringLiteral("127.0.0.1:%1").arg(port_); }
    // The commands received so far, their verbs only ("USER", "PASS", "RETR"...).
    QStringList commands() const;
    static constexpr qint64 kHugeSize = 659554304;

private:
    Fault fault_;
    QString name_;
    QByteArray content_;
    int rate_ = 0;
    int replyDelay_ = 0;
    DataPorts dataPorts_ = DataPorts::Usable;
    int port_ = 0;
    QTemporaryDir dir_;
    std::unique_ptr<QProcess> process_;
};

// The mirror on, on the writer's account at `host` (a test server's hostText()),
// with `names` as the remote agendas (the first in use) and the transfer window
// not opening by itself. A test changes what it needs before writing them.
inline FtpPreferences mirrorOn(const QString &host, const QStringList &names) {
    FtpPreferences p;
    p.chkFtp = 1;
    p.host = host;
    p.user = FtpServer::kWriter;
    p.names = names;
    p.chkShow = 0;
    return p;
}
