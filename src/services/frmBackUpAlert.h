#pragma once
#include "common/Forms.h"

class QLabel;
class QPushButton;
class QTimer;

// The countdown shown during the hour before the scheduled backup. Unloaded when
// it ends; its next showing starts afresh.
class frmBackUpAlert : public Form {
    Q_OBJECT
public:
    frmBackUpAlert();
    void Form_Load() override;

    // Stops the countdown and unloads the window.
    void terminer();
    void Timer1_Timer();
    void cmdReduire_Click();
    void Image1_Click();

    QLabel *Label1;
    QLabel *LabInitTime;   // the scheduled time, "hh:mm:ss"
    QLabel *labTempsReste; // remaining "mm:ss"
    QPushButton *cmdReduire;
    QLabel *Image1;
    QTimer *Timer1;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
};
