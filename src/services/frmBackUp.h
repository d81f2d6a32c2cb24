#pragma once
#include "services/engine/BackupSettings.h"
#include "services/engine/BackupWalk.h"
#include "common/Forms.h"

#include <QDate>
#include <QElapsedTimer>
#include <array>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QSlider;
class QTimer;

// The scheduled directory backup: thirty tasks sharing one time of day and a set
// of weekdays, the copy engine's progress, and the scheduler on Timer1. Loaded
// hidden at start so the scheduler runs; VALIDER saves and hides, Quitter unloads.
class frmBackUp : public Form {
    Q_OBJECT
public:
    static constexpr int kNbTaches = backup::kNbTaches;

    frmBackUp();
    ~frmBackUp() override;
    void Form_Load() override;

    // Public procedures, called by the window itself.
    void finArchive();
    void finArchiveNextTache();
    void archive();
    void suiteArchive();
    bool cmp_createFiles(const QString &pathSour, const QString &pathDest);
    void chrono();
    bool cmp_createDir(const QString &pathSour, const QString &pathDest);
    bool testDir(int Ind);

    // Event handlers.
    void cmbTache_Click();
    void chkT_Click(int index);
    void CmdSource_Click(int index);
    void CmdDestination_Click(int index);
    void cmdAide_Click();
    void cmdValid_Click();
    void cmdQuit_Click();
    void cmdCopy_Click();
    void cmdPause_Click();
    void Timer1_Timer();
    void txtHeure_Change();
    void Slider1_Click();

    // Selects task i in cmbTache and runs the task choice.
    void choisirTache(int i);
    // The active state, kept as the task button's tooltip.
    bool tacheActive(int i) const;
    // A task is being walked (Timer1 below 500 ms).
    bool copieEnCours() const;

    // Controls.
    QGroupBox *Frame1;
    QComboBox *cmbTache;
    std::array<QGroupBox *, kNbTaches> f_fich{};
    std::array<QLineEdit *, kNbTaches> txtSource{};
    std::array<QLineEdit *, kNbTaches> txtDestination{};
    std::array<QPushButton *, kNbTaches> CmdSource{};
    std::array<QPushButton *, kNbTaches> CmdDestination{};
    std::array<QCheckBox *, kNbTaches> chk_dir_hid{};
    std::array<QCheckBox *, kNbTaches> chk_dir_read_only{};
    std::array<QCheckBox *, kNbTaches> chk_file_hid{};
    std::array<QCheckBox *, kNbTaches> chk_file_sys{};
    std::array<QLabel *, kNbTaches> Label1{};
    std::array<QLabel *, kNbTaches> Label2{};
    std::array<QLabel *, kNbTaches> Label7{};
    QGroupBox *Frame2;
    std::array<QPushButton *, kNbTaches> chkT{};
    QGroupBox *f_heure;
    QLabel *jourSem1;
    std::array<QCheckBox *, 7> jour{};
    QLabel *Label3, *Label4, *Label5, *Label6;
    QLineEdit *txtHeure;
    QPushButton *cmdOk;
    QLabel *l_time;
    QCheckBox *chkShow;
    QCheckBox *ChkTilde;
    QPushButton *cmdAide;
    QPushButton *cmdValid;
    QPushButton *cmdCopy;
    QSlider *Slider1;
    QPushButton *cmdPause;
    QPushButton *cmdQuit;
    QLabel *info;
    QLabel *Label9;
    QLabel *labNbreFileCopy;
    QProgressBar *ProgressBar1;
    QProgressBar *ProgressBar2;
    QLabel *lTpsTache;
    QLabel *lTpsTot;
    QLabel *l_mess;
    QLabel *Label10;
    QTimer *Timer1;
    QTimer *Timer2;

    // State.
    qint16 tacheCourante = 0;  // task shown
    qint16 tacheChoisie = 29;  // task the user chose
    // Task being copied, and in a scheduled run the next one to start. Kept apart
    // from the task shown, so that clicks and hovering never change what runs.
    qint16 tacheCopiee = 0;
    bool demarrerParcours = false;
    bool lancerTacheSuivante = false;
    bool sauvegardeProgrammee = false;
    bool alerteAffichee = false;
    bool sauvegardeDeclenchee = false;
    bool heureValide = false;
    double debutTache = 0;
    double debutSauvegarde = 0;
    double dureeEstimee = 0;
    std::array<qint32, kNbTaches> maxProgress{};
    std::array<float, kNbTaches> maxTime{};

    backup::BackupWalk walk;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void buildControls();
    void buildTaskFrame(int i);
    void finDeLaSauvegarde();
    void activerControlesTache(int t, bool actif);
    bool refuserImbrication(int t);
    void colorerBouton(int i, const QColor &fond, const QColor &texte);
    // Shows task i's frame alone and names it on DEMARRER (tacheCourante).
    void afficherTache(int i);
    // The pointer over a task button or the rest of Frame2: shows task i, keeping tacheChoisie.
    void survolerTache(int i);
    // Shows task i in the list and its frame, once at a time; `choisie` makes it tacheChoisie too.
    void montrerTache(int i, bool choisie);
    double dureeDepuis(double debut) const;
    void afficherProgression();
    // Time the walk runs on in one tick before the window takes its breath.
    static constexpr int kTrancheMs = 40;

    // A task choice runs once at a time: the frames it hides and shows under the pointer
    // make Qt send the pointer's enter again, from inside the choice.
    bool choixTache_ = false;
    bool copieProgrammee_ = false;  // the copy under way belongs to the scheduled run
    bool enEtape_ = false;          // a tick is running (the walk pumps messages)
    bool enPause_ = false;          // the PAUSE box is open
    QString dossierAffiche_;        // folder the walk is in, shown between slices
    QDate jourDesDrapeaux_;         // day the scheduler's flags belong to
    QElapsedTimer pompe_;           // last message pump during a step
};
