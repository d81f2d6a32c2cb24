#pragma once
#include "agenda/engine/FtpTransfer.h"
#include "agenda/settings/FtpMirror.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <deque>
#include <functional>

// Every FTP transfer of the program: the mirror's, the settings tab's and the
// connection test. Transfers run off the main thread and are never waited for:
// each call returns at once and what follows a transfer runs when it has ended.
// One transfer at a time runs (a second waits for the first, and starts once
// what follows the first is done). No window: the transfer window shows the log
// and the status line it reports, and its "Stop !" calls stop().
class FtpTransfers : public QObject {
    Q_OBJECT
public:
    static FtpTransfers &shared();

    using Status = FtpMirror::Status;
    // What follows a transfer, run once it has ended: how it ended and what the
    // transfer itself said (its error, TLS refused, a file not taken).
    using Continuation = std::function<void(Status status, const FtpTransfer::Result &result)>;

    // How the last transfer ended, as the status line shows it: "Erreur", "Cancel",
    // "DownLoad Ok", "UpLoad Ok", or the test's "Test réussi !" / "Test échoué !".
    QString LastStatusFtp;

    // Where the account comes from: the mirror's settings (the test: the FTP tab as typed) unless set.
    struct Account {
        QString host;
        QString user;
        bool remember = false;  // chkMp ticked: the remembered password, the empty one when none is in memory
        QString typedPassword;  // a password typed in the box and not validated yet (or empty)
    };

    // The connection test: TestFtp.txt sent as /test_Corvane.txt, fetched back as
    // TestFtpDownLoad.txt and compared; `then` hears whether the two are the same.
    // `typed` gives the account as the FTP tab shows it, read when the test starts.
    void test(std::function<Account()> typed, std::function<void(bool passed)> then = {});
    // One log line: date and time (short forms), a blank and It; or a blank and It alone.
    void ajouteList(const QString &It, bool NotTimeDate = false);
    // One file from the server's root to LocalPath + LocalFile. With `agendaRecords`
    // the file must hold a whole number (at least one) of 274-byte records, else
    // "Erreur" (and the downloaded file is removed); `maxBytes` > 0 refuses a larger
    // remote file. Returns at once: the transfer starts when no other runs, and
    // `then` runs when it has ended, LastStatusFtp already set.
    void DownLoadFtp(const QString &RemotePath, const QString &RemoteFile, const QString &LocalPath,
                     const QString &LocalFile, Continuation then, bool agendaRecords = false, qint64 maxBytes = 0);
    void UpLoadFtp(const QString &RemotePath, const QString &RemoteFile, const QString &LocalPath,
                   const QString &LocalFile, Continuation then);
    // What follows a download refused the file it brought (no agenda, not put in
    // place): the status says the transfer failed, as LastStatusFtp does.
    void refuseDownloadedFile();
    // A transfer runs, waits for its turn, or what follows its end is running.
    bool transferRunning() const { return running_ || following_ || !queue_.empty(); }
    // The user's stop: the running transfer ends as "Cancel".
    void stop();

    // What a transfer window shows, made now or later: the log so far, the status line, "Stop !".
    const QStringList &lines() const { return lines_; }
    const QString &statusText() const { return status_; }
    bool stopOffered() const { return stopOffered_; }
    // "Stop !" is offered while a transfer of the mirror or the test runs.
    void setStopOffered(bool offered);

    // compareFichiers: the bytes of `first` against `second` at the same positions;
    // at the first difference, true only when both bytes are 5 or less; a `second`
    // that ends first is a difference.
    static bool compareFichiers(const QByteArray &first, const QByteArray &second);

    static void setAccountSource(std::function<Account()> source);
    // Tests: seconds before a silent server counts as failed (60 otherwise).
    static void setTimeoutForTests(int seconds);
    // Tests: how long the file's data may stay silent, and the pace below which a
    // transfer ends (bytes a second over a window) unless it would end within the
    // horizon, instead of 15 s, 4096, 30 s and 120 s.
    static void setPaceForTests(int stallSeconds, qint64 minimumBytesPerSecond, int windowSeconds,
                                int horizonSeconds = 120);
    // Tests: the hooks above and the state below.
    static void resetHooks();
    // Tests: no transfer, no log, no status, as the program starts.
    static void resetForTests();

    FtpTransfer *Inet1;

Q_SIGNALS:
    // A log line as the list shows it (dated unless asked otherwise).
    void lineAdded(const QString &line);
    // The status line's new text ("ftp close ok", "DownLoad Ok", "Cancel", ...).
    void statusChanged(const QString &text);
    void stopOfferedChanged(bool offered);

private:
    FtpTransfers();
    // One transfer waiting for its turn: how it gets its account (false: the
    // password prompt was cancelled), how it starts, and what follows its end.
    struct Job {
        std::function<bool(FtpAccount *)> open;
        std::function<bool(const FtpAccount &)> start;
        Continuation done;
    };
    // `typed`: the connection test, which tries a password just typed on the tab.
    bool OpenFtpConnection(FtpAccount *account, const std::function<Account()> &typed = {});
    // The connection is closed once a transfer has ended: the status line says so.
    void CloseFtpConnection();
    // Queues `job`; one that the end of another transfer asks for goes first, so a
    // chain of transfers (the test) keeps its turn.
    void enqueue(Job job);
    void startSoon();
    void startNext();
    void transferEnded(const FtpTransfer::Result &result);
    void compareTestFiles(bool sentOk, const QString &testFile, const QString &backFile,
                          const std::function<void(bool)> &then);
    // The status for `status`: "Cancel", "Erreur" or `doneText`.
    void showOutcome(Status status, const QString &doneText);
    void Inet1_StateChanged(int code);
    void setStatus(const QString &text);
    void makeWorker();

    std::deque<Job> queue_;
    Job current_;
    bool running_ = false;
    bool following_ = false;    // what follows a transfer's end is running
    std::size_t chainAt_ = 0;   // where the next transfer asked by that follow-up goes
    bool startPlanned_ = false;
    bool stopPressed_ = false;
    QStringList lines_;
    QString status_;
    bool stopOffered_ = false;
};
