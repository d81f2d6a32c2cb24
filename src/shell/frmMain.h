#pragma once
#include "common/Forms.h"

#include <QDateTime>
#include <QIcon>
#include <QMap>
#include <QPixmap>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class NotificationArea;
class QAction;
class QMenu;
class QTimer;
class SingleInstance;

// The hidden start-up window: single instance, notification-area icon, tray menu
// and launcher, about-box fade, quit, and the daily update check.
class frmMain : public Form {
    Q_OBJECT
public:
    frmMain();
    ~frmMain() override;
    void Form_Load() override;

    static void setCommandLine(const QString &line);
    static QString commandLine();
    bool refusedAsSecondInstance() const { return refused_; }
    // The services after the icon (settings, about box, menu pictures, backup
    // scheduler, agenda timer) have started: once the icon is on screen.
    bool servicesStarted() const { return servicesStarted_; }

    // State the next TimerIcon tick shows: 0 normal, 1-4 download, 5-8 upload.
    qint16 idIcon = 0;
    // Shows icon state Opt (0 to 8); the first call adds the icon.
    void ApplicIcone(qint16 Opt);

    // Tooltips of the icon states.
    static QString versionTip();                             // "Corvane V1.0.1"
    static QString downloadTip(const QString &remoteName);  // with a CR before "www/"
    static QString uploadTip(const QString &remoteName);

    QTimer *Timer1;       // 2 s after start, once: loads the agenda
    QTimer *TimerIcon;    // 500 ms: icon animation
    QTimer *TimerSplash;  // 50 ms: about-box fade
    QTimer *TimerMiseAJour;  // 60 s: the update check of a new day

    QList<QIcon> ImageList2;          // the nine tray pictures
    QMap<QString, QPixmap> ImageList1;  // menu bitmaps by key

    // The tray menu and its items (object names are the item names).
    QMenu *MenuIcon;
    QMenu *MenuWin;
    QAction *MenuExcel, *MenuMSword, *MenuNotePad, *MenuWordPad;
    QMenu *MenuOutils;
    QAction *MenuDos, *MenuChar, *MenuWinVer, *MenuRegEdit, *MenuCtrlPanel, *MenuExplorer;
    QMenu *MenuCorvane;
    QAction *MenuTimeHide, *MenuAZ, *MenuMusicAlarm, *MenuAbout, *MenuFrequence, *MenuCalc;
    QAction *MenuQuit, *MenuAide, *MenuBackUp, *MenuAgenda, *MenuEnlev;

    // Windows built by other modules register how the menu opens them, by item
    // name ("MenuTimeHide", "MenuAZ", "MenuMusicAlarm", "MenuFrequence", "MenuCalc",
    // and "MenuWordPad" for the built-in editor of the WordPad question's No).
    // An item whose window has no opener stays disabled. A null opener removes it.
    static void setOpener(const QString &itemName, std::function<void()> opener);
    static bool hasOpener(const QString &itemName);
    // Gives an opener to each of those windows present in the program.
    static void wireKnownWindows();

    // Once a day, starts the updater with its four TAB-separated fields: called
    // once after start (Timer1) and at the first TimerMiseAJour tick of each new day.
    void VerifMiseAJour();
    static QString updaterArguments(int revision, const QString &programFileName);

    // The icon's current tooltip as it reaches the notification area (cut to 63).
    QString currentTip() const { return tip_; }
    int splashOpacity() const { return opacite_; }

public Q_SLOTS:
    void Timer1_Timer();
    void TimerIcon_Timer();
    void TimerSplash_Timer();
    void TimerMiseAJour_Timer();
    // The quit without its question: the updater's request before a setup, the end
    // after an archive import. `decided` hears, once the windows with unsaved work
    // have asked, whether the program goes on to end.
    void quitWithoutQuestion(const std::function<void(bool quitting)> &decided = {});
    // A mouse notification from the icon (0x200 to 0x205).
    void iconMouseMessage(int message);

private Q_SLOTS:
    void MenuExcel_Click();
    void MenuMSword_Click();
    void MenuWordPad_Click();
    void MenuAbout_Click();
    void MenuQuit_Click();
    void MenuAide_Click();
    void MenuBackUp_Click();
    void MenuAgenda_Click();

private:
    // The tray menu, built from one table of rows (frmMain.cpp).
    struct MenuRow;
    static const std::vector<MenuRow> &menuRows();
    QMenu *menuNamed(const char *name) const;
    void buildMenu();
    void MenuBitmap(QMenu *subMenu, int position, const QString &key);
    void putMenuBitmaps();
    void refreshOpenerItems();
    static void openShipped(const QString &relative);
    static void runOpener(const QString &itemName);

    bool refused_ = false;
    bool endingAfterUpload_ = false;  // the quit waits for an upload to end
    bool servicesStarted_ = false;
    void startServices();
    bool firstAdd_ = false;
    QString tip_;
    QIcon currentIcon_;
    std::unique_ptr<SingleInstance> instance_;
    std::unique_ptr<NotificationArea> tray_;
    // About-box fade: opacity and start of the fade.
    qint16 opacite_ = 8;
    QDateTime splashStart_;
    QDate lastUpdateCheck_;  // day of the last update check in this run
};
