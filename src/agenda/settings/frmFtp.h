#pragma once
#include "common/Forms.h"

class QCheckBox;
class QLabel;
class QListWidget;
class QPushButton;

// "Corvane - Ftp": the log and the status line of the program's FTP transfers
// (FtpTransfers runs them), with "Stop !" while one of the mirror or the test
// runs. Made at any time, it shows everything logged so far. Closing it only hides it.
class frmFtp : public Form {
    Q_OBJECT
public:
    frmFtp();

    // Once, when the agenda starts: the window shows and hides when the mirror asks
    // (a transfer starts with the display switch on, an upload or download went well).
    static void followMirror();

    QCheckBox *chkShow;
    QPushButton *cmdStop;
    QListWidget *lstEv;
    QLabel *labStatusFtp;

    void cmdStop_Click();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void addLine(const QString &line);
    void chkShow_Click();
};
