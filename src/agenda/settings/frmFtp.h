#pragma once
#include "agenda/engine/FtpTransfer.h"
#include "common/Forms.h"

#include <QString>
#include <functional>

class QCheckBox;
class QLabel;
class QListWidget;
class QPushButton;

// "Corvane - Ftp": every FTP transfer of the program runs through this window.
// It logs each transfer, shows its status, offers "Stop !" while one runs, and
// runs the connection test. Its transfers run off the window's thread; while
// one runs the window and every timer stay alive, and one transfer at a time
// runs (a second waits for the first). Closing it only hides it.
class frmFtp : public Form {
    Q_OBJECT
public:
    frmFtp();

    // How the last transfer ended: "Erreur", "Cancel", "DownLoad Ok", "UpLoad Ok",
    // or the test's "Test réussi !" / "Test échoué !". Empty while a transfer starts.
    QString LastStatusFtp;

    // The connection test: TestFtp.txt sent as /test_Corvane.txt, fetched back as
    // TestFtpDownLoad.txt and compared.
    void test();
    // One log line: date and time (short forms), a blank and It; or a blank and It alone.
    void ajouteList(const QString &It, bool NotTimeDate = false);
    // One file from the server's root to LocalPath + LocalFile. With `agendaRecords`
    // the file must hold a whole number (at least one) of 274-byte records, else
    // "Erreur" (and the downloaded file is removed); `maxBytes` > 0 refuses a larger
    // remote file. Returns LastStatusFtp.
    QString DownLoadFtp(const QString &RemotePath, const QString &RemoteFile, const QString &LocalPath,
                        const QString &LocalFile, bool agendaRecords = false, qint64 maxBytes = 0);
    QString UpLoadFtp(const QString &RemotePath, const QString &RemoteFile, const QString &LocalPath,
                      const QString &LocalFile);
    // Waits until no transfer runs (the program's events go on meanwhile).
    void CloseFtpConnection();
    bool transferRunning() const { return Inet1->busy(); }

    // compareFichiers: the bytes of `first` against `second` at the same positions;
    // at the first difference, true only when both bytes are 5 or less; a `second`
    // that ends first is a difference.
    static bool compareFichiers(const QByteArray &first, const QByteArray &second);

    // Where the account comes from: the mirror's settings (the test: the FTP tab as typed) unless set.
    struct Account {
        QString host;
        QString user;
        bool remember = false;  // chkMp ticked: no prompt, the remembered password (or none)
        QString typedPassword;  // a password typed in the box and not validated yet (or empty)
    };
    static void setAccountSource(std::function<Account()> source);
    // Run when the user changes chkShow while the agenda accepts clicks (the preferences are rewritten).
    static void setShowChoiceWriter(std::function<void(bool)> writer);
    // Tests: seconds before a silent server counts as failed (60 otherwise).
    static void setTimeoutForTests(int seconds);
    static void resetHooks();

    QCheckBox *chkShow;
    QPushButton *cmdStop;
    QListWidget *lstEv;
    QLabel *labStatusFtp;
    FtpTransfer *Inet1;

    void cmdStop_Click();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    // `asTyped`: the connection test, which tries a password just typed on the tab.
    bool OpenFtpConnection(FtpAccount *account, bool asTyped = false);
    // Runs one transfer to its end; the outcome of that transfer only.
    FtpTransfer::Result runTransfer(const std::function<bool()> &start);
    // One transfer with its own connection: "Cancel" without a connection or when
    // stopped, "Erreur" when it failed or `finishedWhole` says no, else `doneText`.
    QString transferOnce(const std::function<bool(const FtpAccount &)> &start, const QString &doneText,
                         const std::function<bool()> &finishedWhole);
    void Inet1_StateChanged(int code);
    void setStatus(const QString &text);
    void chkShow_Click();

    bool stopPressed_ = false;
};
