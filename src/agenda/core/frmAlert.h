#pragma once
#include "agenda/engine/AlertRules.h"
#include "common/Forms.h"

#include <QPixmap>
#include <QPointer>
#include <array>

class AlertScheduler;
class BeepSequencer;
class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTextEdit;
class QTimer;

// Minutes counted since the alert's pause began.
extern int compteurPause;

// The alert window: one due event, the seven reminder choices with their proposed
// next date and time, beeps, pause and close. A fresh window for every alert.
class frmAlert : public Form {
    Q_OBJECT
public:
    frmAlert();
    ~frmAlert() override;
    // The initialisation of each showing: flash, pause tooltip, beep settings, topmost, sequencer.
    void Form_Load() override;

    // Everything the scheduler puts in the window, computed before anything is shown.
    struct Contenu {
        QString caption;       // "hh:mm:ss Evénement n°N déclenché."
        QString heure;         // txtHh
        QString jour;          // txtDay
        QString bandeau;       // labToday
        QString nom;           // txtName
        QPixmap image;         // Image1 (null: no picture)
        QString commentaire;   // rtbComment
        bool son = true;       // ChkSon
        int option = 7;        // OptionRap selected
    };
    static Contenu contenuPour(long numAlerte, const EvAgenda &ev, const QPixmap &image, const QDateTime &now);
    void remplir(const Contenu &c);

    // LitAlerte's source: the window's fields as the close left them.
    AlertRules::WindowValues valeurs() const;

    // The scheduler that the close hands the window to.
    QPointer<AlertScheduler> scheduler;

    bool ManualEdit = false;
    void SetManualEdit(bool flag);
    // Number of the selected reminder option, 0 when none.
    int optionChoisie() const;
    // Selects option n (1..7) as a click does; 0 unselects all seven.
    void choisirOption(int n);
    // Which pair of pictures the once button shows: 1 (images 1, 2) or 3 (after a manual edit).
    int imagesUneFois() const { return imagesUneFois_; }
    int pauseMinutes() const { return pauseMinutes_; }
    bool fermetureEnCours() const { return closing_; }
    // An alert pause is running (the beeps wait for its end).
    bool pauseRunning() const;

    void cmdClose_Click();
    void CmdPause_Click();
    void TimerPause_Timer();

    // Controls.
    QLabel *labToday;
    QCheckBox *ChkSon;
    QLabel *Image1;
    QLineEdit *txtName;
    QLabel *labCharReste;
    QLabel *LabPourDans;
    QTextEdit *rtbComment;
    std::array<QPushButton *, 8> OptionRap{};  // 1..7
    QLineEdit *txtHh;
    QLineEdit *txtDay;
    QLabel *LabJourSem;
    QPushButton *CmdPause;
    QPushButton *cmdClose;
    QPushButton *Command1;
    BeepSequencer *sequencer;  // Timer1
    QTimer *TimerEnd;
    QTimer *TimerPause;

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The width a button needs to show its caption whole.
    static int buttonWidthFor(QPushButton *b);
    void fitButtons();
    void OptionRap_Click(int n);
    void AjouteDuree(int seconds);
    void JourOuvre(int n);
    void txtDay_Change();
    void rtbComment_Change();
    void FocusOff();
    bool lireParametresBeep();

    QButtonGroup *groupe;
    int imagesUneFois_ = 1;
    int pauseMinutes_ = 10;
    bool closing_ = false;
    QString heureEvent_;  // the event's time of day, kept by the day options
    QPointer<QWidget> flash_;  // this alert's flash while it lasts: it goes with the alert
};
