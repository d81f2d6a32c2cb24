#pragma once
#include "agenda/engine/EvAgenda.h"
#include "common/Forms.h"

#include <QDate>
#include <QPointer>
#include <array>

class AlertScheduler;
class QButtonGroup;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

// The offer of an alert some time before an appointment just saved. A fresh
// dialog for every save; the editor and planner stay disabled while it exists.
class frmAlerteProg : public Form {
    Q_OBJECT
public:
    frmAlerteProg();
    ~frmAlerteProg() override;

    // Lead times of the nine options, in minutes.
    static const std::array<int, 9> kMinutesAvant;

    // Set from the appointment just written.
    QString evDate;     // "jj/mm/aaaa"
    QString evHeure;    // start time as stored
    QString evComment;  // "Rendez-vous <date> de <début> à <fin>" CR LF the appointment's comment
    void remplir(const EvAgenda &rdv);

    // What the new alert takes from the dialog (AddNewEvent from here).
    struct Choix {
        QString titre;        // labTitre
        QString commentaire;  // evComment
        QDate date;           // txtDate
        QString heure;        // txtHeure, as "hh:mm:ss"
    };
    Choix choix() const;

    // The proposal for option `index` (0..8) of an appointment at `date`, `heure`.
    struct Proposition {
        QString date;   // "jj/mm/aaaa"
        QString heure;  // "h:mm:ss" for the minute and hour options, `heure` as stored for the day options
    };
    static Proposition proposer(int index, const QString &date, const QString &heure);

    QPointer<AlertScheduler> scheduler;

    // Closes the dialog (once, whichever way).
    void fermer();
    void OptRappel_Click(int index);
    void cmdYes_Click();
    void cmdNo_Click();

    QLabel *labTitre;
    QLabel *Label3;
    std::array<QRadioButton *, 9> OptRappel{};
    QLabel *labMinutes;
    QLabel *labHeures;
    QLabel *Label4;
    QLabel *Label5;
    QLineEdit *txtDate;
    QLabel *Label6;
    QLineEdit *txtHeure;
    QPushButton *cmdYes;
    QPushButton *cmdNo;

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    // Widens and moves the controls so every text shows whole in the dialog's font.
    void fitTexts();

    QButtonGroup *groupe;
    bool ferme_ = false;
};
