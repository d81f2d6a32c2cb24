#pragma once
#include "agenda/settings/AgendaSettings.h"
#include "common/Forms.h"

#include <QString>
#include <array>
#include <functional>
#include <optional>
#include <vector>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QSlider;
class QTabBar;
class QTimer;

// The agenda settings window: it fills an AgendaSettings from its controls and
// publishes it (AgendaSettings::current()) at each change; other windows read that
// value, never its controls. Closing it checks the beep fields, saves every agenda
// setting in the registry and only hides it.
class frmParamAgenda : public Form {
    Q_OBJECT
public:
    frmParamAgenda();
    ~frmParamAgenda() override;
    void Form_Load() override;

    static constexpr int kDays = AgendaSettings::kDays;
    static constexpr int kTempos = AgendaSettings::kTempos;
    static constexpr int kFreqs = AgendaSettings::kFreqs;

    // The settings its controls hold now (the help bubbles from the editor's switch).
    AgendaSettings settings() const;
    // Puts `s` into the controls (and the editor's switch), then publishes it.
    void applySettings(const AgendaSettings &s);
    // The settings in the registry: read into the controls (clicks held), and
    // the controls' settings written (Agenda\Settings\).
    void readRegistre();
    void writeRegistre();

    QString currentSkin;  // name of the chosen skin

    // --- Public procedures.
    // Enables or disables the agenda windows as a group, then the clicks
    // (through AgendaSession, which every agenda window follows).
    void EnabledAllForms(bool Flags);
    // Shows the archiving age on the two captions.
    void SliderClean_Change();
    // Same as a click on "Ok": checks, saves and hides, or stays open on bad beep fields.
    void closeSettings();
    // Number of the tab whose frame is shown (1 to 6).
    int currentTab() const { return ongletCourant; }
    // A restore of a backup is under way (the FTP switch's handler waits for its end).
    bool restoreRunning() const { return restaurationEnCours; }

    // --- Hooks for the windows of later modules (registered by them, never required).
    // The note and frequency tool behind "Assistant"; the button stays disabled without it.
    static void setFrequencyToolOpener(std::function<void()> opener);
    // The archive browser behind "Voir Archives", given the archive file's path
    // (empty when there is none); the button stays disabled without it.
    static void setArchiveBrowserOpener(std::function<void(const QString &)> opener);
    // True while an alert pause runs: the beep test stays silent meanwhile.
    static void setAlertPauseProbe(std::function<bool()> probe);
    // Run at the end of the skins' set-up (the remembered FTP password's picture).
    static void setPasswordImageInit(std::function<void()> init);
    // Back to no hooks at all (tests).
    static void resetHooks();

    // The skin objects and their colours, in the order of CmbObject.
    struct ObjectColours { QString name; int fontColour; int backColour; };
    static std::vector<ObjectColours> defaultObjectColours();

    // Writes the default skin's files (the two background pictures and
    // couleurs.txt) into `path`; false when one of them could not be written whole.
    bool creeSkinDefaut(const QString &path);

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The "Ftp" tab's handlers live beside the mirror's procedures.
    friend class FtpSettingsTab;

    // --- Tabs.
    QTabBar *TabStrip;
    std::array<QGroupBox *, 6> Frame{};  // one frame a tab
    QPushButton *cmdOk;

    // Tab 1: working days, Monday to Sunday.
    std::array<QCheckBox *, kDays> ChkJour{};

    // Tab 2: beeps.
    QCheckBox *chkBeepEnab;                  // "Activer les Beeps", the program-wide beep switch
    std::array<QLineEdit *, kTempos> txtTempo{};  // loop (s), note length (ms), gap (ms), delay (s)
    std::array<QLineEdit *, kFreqs> txtFreq{};    // Hz, 0 = silent note
    std::array<QLabel *, kTempos> labTempo{};
    QPushButton *CmdFreq;                    // "Assistant": the note and frequency tool
    QPushButton *chkEcoute;                  // "Ecouter": push-style switch of the beep test
    QPushButton *CmdDefault;                 // "Par Défaut"
    QTimer *timerBeep;

    // Tab 3: skins (laid out; the tab does not react yet).
    QComboBox *CmbSkin;
    QPushButton *CmdNewSkin;
    QPushButton *CmdImage;
    std::array<QRadioButton *, 2> OptForm{};
    QComboBox *CmbObject;
    std::array<QLineEdit *, 2> TextColor{};
    std::array<QLabel *, 2> Picture{};

    // Tab 4: restore of backups of the data file.
    QListWidget *FileList;
    QPushButton *cmdRestore;
    QPushButton *cmdOpen;
    QPushButton *cmdRefresh;

    // Tab 5: FTP mirror.
    QCheckBox *chkFtp;
    QPushButton *cmdView;
    QPushButton *cmdTest;
    QPushButton *cmdValidFtp;                // visible while FTP edits wait for validation
    QLabel *labHost;
    QLineEdit *txtHost;
    QLabel *Label13;
    QLineEdit *txtPort;
    QLabel *labUser;
    QLineEdit *txtUser;
    QCheckBox *chkMp;
    QLineEdit *txtMp;
    QLabel *labRemote;
    QComboBox *cmbFileRemote;                // the remote agendas
    QPushButton *cmdAddItemFtp;
    QPushButton *cmdDelItemFtp;
    QLabel *Label12;
    QPushButton *cmdUpload;
    QLabel *Label11;

    // Tab 6: pause and automatic archiving.
    QLineEdit *txtPause;                     // minutes of an alert pause, 1 to 30
    QSlider *SliderClean;                    // archiving age, in months
    QLabel *Label15;
    QLabel *Label16;
    QPushButton *cmdArchives;                // "Voir Archives"

    // What this window takes from AgendaSession: its enabled state, its caption.
    void followSession();
    void publishSettings();
    void buildTabs();
    void buildWorkingDaysTab();
    void buildBeepsTab();
    void buildSkinsTab();
    void buildRestoreTab();
    void buildFtpTab();
    void buildOtherTab();
    void applyHooks();

    void TabStrip_Click(int index);
    void chkEcoute_Click(bool checked);
    void CmdDefault_Click();
    void CmdFreq_Click();
    void cmdArchives_Click();
    void cmdOpen_Click();
    void cmdRefresh_Click();
    void FileList_Click();
    void cmdRestore_Click();
    void timerBeep_Timer();

    void verifPause();
    bool verifBeeps();
    void donneFocus(QWidget *control);
    void initCouleursObjets();
    void initSkins();
    void chargeSkin(const QString &path);
    bool ecritCouleurs(const QString &path);
    bool saveBackgroundPicture(const QSize &windowSize, const QBrush &background, const QString &file);
    void listBackups();

    int ongletCourant = 1;
    bool restaurationEnCours = false;
    std::vector<ObjectColours> couleursObjets;

    // Beep test: start (first tick sets up the sequence), playing at the gap, pause between sequences.
    enum class BeepPhase { Start, Playing, Pause };
    BeepPhase beepPhase = BeepPhase::Start;
    int indexNote = 0;
    int gapInUse = 0;
};
