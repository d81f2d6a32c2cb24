#pragma once
#include <QObject>
#include <QString>
#include <atomic>
#include <memory>
#include <thread>

// One FTP account as a transfer uses it. `host` is the text the user typed:
// a host name or address, optionally followed by ":port" (21 otherwise).
// User and password travel in the FTP login only, never in a URL.
struct FtpAccount {
    QString host;
    QString user;
    QString password;
    int timeoutSeconds = 60;  // connection and each server answer
    int stallSeconds = 15;    // the file's data silent this long: the server stopped sending (or taking) it
    // A transfer that moves fewer bytes than this a second over `paceWindowSeconds`,
    // and that this pace would not end within `paceHorizonSeconds` more (or of no
    // known size), cannot finish in reasonable time: it ends. A slow but real line
    // (tens of Ko/s) stays well above; a slow one that ends within two minutes ends.
    qint64 minimumBytesPerSecond = 4096;
    int paceWindowSeconds = 30;
    int paceHorizonSeconds = 120;
};

// One file between the local disk and the root of an FTP server, on libcurl,
// off the window's thread: start returns at once, stateChanged and finished
// arrive through the event loop. Explicit TLS is used when the server offers it
// and a server without it is used in plain FTP. A certificate that cannot be
// verified (self-signed, as on many home servers) keeps the session encrypted,
// unverified, and the result says so; a TLS that fails otherwise ends the
// transfer: the password never goes out in clear once the server offered TLS.
// Every reason a result gives is French, whatever the transfer library says.
// - GET writes the local file through the safe rewrite: it appears, whole, only
//   when the transfer succeeded, its length equal to the size the server gives
//   for the file (SIZE, else its listing); a failure leaves the former file as it was.
// - PUT sends to a temporary name beside the target and renames it over the
//   target once complete, so the server never holds half a file under that name.
// - cancel() stops the running transfer at once.
class FtpTransfer : public QObject {
    Q_OBJECT
public:
    enum class Outcome { Ok, Error, Cancelled };
    struct Result {
        Outcome outcome = Outcome::Error;
        QString error;       // why it failed (never holds the password)
        qint64 bytes = 0;    // bytes carried
        bool tls = false;    // the transfer ran over TLS
        bool tlsUnverified = false;  // over TLS whose certificate could not be verified
        bool tlsRefused = false;  // stopped: the TLS the server offered failed (never retried in clear)
        // The login went over TLS but the file's own connection did not: the server
        // refused to encrypt it (or the encrypted one failed), and the bytes of the
        // file travelled in clear.
        bool fileInClear = false;
        // With fileInClear: the server had taken "PROT P", and it is the encrypted data
        // connection that failed before the file went in clear.
        bool encryptedDataFailed = false;
        // With fileInClear: the server had taken "PROT P", and that try failed before
        // it opened any data connection (the next one went without "PROT P").
        bool failedBeforeData = false;
        // A download not taken: short, of no known size, beyond the limit, or the
        // server stopped sending it or sent it too slowly to finish.
        bool fileRefused = false;
        // With fileRefused: the server ended the file as whole, but gave no size to
        // check its length against.
        bool sizeUnchecked = false;
    };

    // The state codes of a transfer, as the transfer window logs them.
    enum State {
        ResolvingHost = 1,
        HostResolved = 2,
        Connecting = 3,
        Connected = 4,
        Disconnected = 10,
        Failed = 11,
        ResponseCompleted = 12,
    };

    explicit FtpTransfer(QObject *parent = nullptr);
    ~FtpTransfer() override;  // cancels a running transfer and waits for its thread

    // False (nothing started, `lastResult` tells why) while another transfer runs
    // or when the host or the remote name is refused.
    // `maxBytes` > 0: a remote file larger than that is refused.
    bool startGet(const FtpAccount &account, const QString &remotePath, const QString &remoteFile,
                  const QString &localFile, qint64 maxBytes = 0);
    bool startPut(const FtpAccount &account, const QString &localFile, const QString &remotePath,
                  const QString &remoteFile);
    void cancel();
    bool busy() const { return busy_; }
    Result lastResult() const { return last_; }

    // An empty text when `name` may name a file at the server's root; else why not
    // (empty, "/" or "\", "." or "..", control characters).
    static QString checkRemoteName(const QString &name);
    // Host and port from the typed text ("ftp.example.org", "127.0.0.1:2121",
    // "[::1]:21"; a leading "ftp://" is dropped). False for anything else.
    static bool parseHost(const QString &text, QString *host, int *port);
    // The temporary name an upload of `remoteFile` travels under.
    static QString uploadName(const QString &remoteFile) { return remoteFile + QStringLiteral(".part"); }
    // Tests: the certificates trusted for TLS (the system's when empty).
    static void setTrustedCertificatesForTests(const QString &pemFile);

Q_SIGNALS:
    void stateChanged(int code);
    void finished(FtpTransfer::Result result);

public:
    struct Job;  // one transfer's settings and state, shared with its thread

private:
    bool startJob(bool get, const FtpAccount &account, const QString &remotePath, const QString &remoteFile,
                  const QString &localFile, qint64 maxBytes);
    bool start(std::shared_ptr<Job> job);
    void finish(const Result &r);

    std::thread worker_;
    std::shared_ptr<Job> job_;
    bool busy_ = false;
    Result last_;
};
Q_DECLARE_METATYPE(FtpTransfer::Result)
