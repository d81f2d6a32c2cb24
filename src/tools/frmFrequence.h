#pragma once
#include "common/Forms.h"

#include <array>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

// "Calcul de fréquence": a note to its frequency and back, played on the tone
// generator while the agenda's beep switch is on, once after each conversion or
// in a loop. Closing it discards it (and silences the loop at once); the next
// opening starts again from "A4" and 440 Hz.
class frmFrequence : public Form {
    Q_OBJECT
public:
    frmFrequence();
    void Form_Load() override;

    QLabel *labelNote;
    QLabel *labelFreq;
    QLineEdit *txtNote;
    QCheckBox *chkBemol;
    QPushButton *cmdFreqToNote;
    QPushButton *cmdNoteToFreq;
    QLineEdit *txtFreq;
    QLabel *Label2;
    QPushButton *cmdBeep;
    QPushButton *chkboucle;  // a check box shown as a button
    std::array<QPushButton *, 6> optNote;
    QTimer *Timer1;  // the loop, one tone a second

    // While true, typing in either box converts at once.
    bool conversionAuto = false;

    void noteVersFrequence();
    void frequenceVersNote();
    // The play action: 200 ms of the frequency shown, when the beep switch is on.
    void cmdBeep_Click();

    static constexpr int kPlayMs = 200;
    static constexpr int kLoopMs = 1000;

protected:
    void closeEvent(QCloseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    // The frequency shown, when the tone generator can sound it.
    bool playableFrequency(int *hz) const;
    void chkboucle_Toggled(bool on);
    void Timer1_Timer();
};
