#pragma once
#include "common/Forms.h"

class QLabel;
class QTimer;

// The flash of an alert: a half-transparent window over the whole screen for about
// half a second, with a short high beep. It runs and destroys itself.
class frmSplashAlert : public Form {
    Q_OBJECT
public:
    frmSplashAlert();
    // Creates and shows one flash; nothing waits for it.
    static frmSplashAlert *flash();
    // Flashes shown since the program started (tests).
    static int shownCount();

    QLabel *Label1;
    QTimer *Timer1;
    int compteur = 0;

private:
    void Timer1_Timer();
};
