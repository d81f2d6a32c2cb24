#pragma once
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

// The agenda settings window: the agenda's live settings store. Other windows
// read its controls directly; closing it checks the beep fields, saves every
// agenda setting in the registry and only hides it.
class frmParamAgenda : public Form {
    Q_OBJECT
public:
    frmParamAgenda();
    void Form_Load() override;

    // --- Design values, also the defaults when the registry holds nothing.
    static constexpr int kDays = 7;
    static constexpr int kTempos = 4;
    static constexpr int kFreqs = 5;
    static const std::array<const char *, kTempos> kDefaultTempo;  // "30", "50", "80", "15"
    static const std::array<const char *, kFreqs> kDefaultFreq;    // "2093", "2637", "3136", "0", "0"
    static constexpr const char *kDefaultPause = "10";
    static constexpr int kCleanMin = 10, kCleanMax = 24, kDefaultClean = 18;

    // Bounds that the closing check holds the beep fields to (and the registry read too).
    static constexpr int kFreqMax = 30000;
    static constexpr int kTempoMin = 2, kTempoMax = 1800, kSecondsMax = 60;
    static constexpr int kPauseMin = 1, kPauseMax = 30;

    // A text read as a whole number the way the settings boxes are read: blanks
    // trimmed, decimal point of the user's settings (or "."), halves to the even
    // neighbour, within -32768..32767. Nothing when it does not convert.
    static std::optional<int> wholeNumber(const QString &text);
    // The allowed range of a timing box: loop and delay in seconds, note length and gap in ms.
    static int tempoMax(int index) { return (index == 0 || index == 3) ? kSecondsMax : kTempoMax; }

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
    QString currentSkin;                     // name of the chosen skin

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

    // --- Public procedures.
    // Enables or disables the agenda windows as a group, then frmAgenda.clicEnab.
    void EnabledAllForms(bool Flags);
    // Shows the archiving age on the two captions.
    void SliderClean_Change();
    // Same as a click on "Ok": checks, saves and hides, or stays open on bad beep fields.
    void closeSettings();
    // Number of the tab whose frame is shown (1 to 6).
    int currentTab() const { return ongletCourant; }

    // --- Hooks for the windows of later modules (registered by them, never required).
    // Places of EnabledAllForms' order that belong to other modules.
    enum class GroupSlot { Import, Export, Alert, AlerteProg };
    // `window` returns the window to switch, or null to leave it (a window that
    // must not be created by the switch returns null while it does not exist).
    static void setGroupWindow(GroupSlot slot, std::function<QWidget *()> window);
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

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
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
    void creeSkinDefaut(const QString &path);
    bool ecritCouleurs(const QString &path);
    void saveBackgroundPicture(QWidget *window, const QString &file);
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
