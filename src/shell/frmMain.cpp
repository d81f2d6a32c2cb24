#include "shell/frmMain.h"

#include "agenda/core/frmAgenda.h"
#include "agenda/planner/frmHebdo.h"
#include "agenda/settings/FtpMirror.h"
#include "agenda/settings/frmParamAgenda.h"
#include "common/WindowHelpers.h"
#include "platform/Clock.h"
#include "platform/DataRoot.h"
#include "platform/Dialogs.h"
#include "platform/Launcher.h"
#include "platform/ProcessClock.h"
#include "platform/NotificationArea.h"
#include "platform/Program.h"
#include "platform/QuitRequest.h"
#include "platform/SafeFile.h"
#include "platform/SingleInstance.h"
#include "services/frmBackUp.h"
#include "shell/ShellPictures.h"
#include "shell/frmSplash.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QSysInfo>
#include <QTimer>
#include <cstdio>
#include <ctime>
#include <map>

namespace {

QString g_commandLine;

std::map<QString, std::function<void()>> &openers() {
    static std::map<QString, std::function<void()>> table;
    return table;
}

// Items that open a window built by another module: disabled until it registers.
const QStringList kOpenerItems = {"MenuTimeHide", "MenuAZ", "MenuMusicAlarm", "MenuFrequence", "MenuCalc"};

// The "winver" box where no system-information program is installed.
void showSystemInformation() {
    const QString text = QStringLiteral("Système : %1\nVersion : %2\nNoyau : %3 %4\nArchitecture : %5")
                             .arg(QSysInfo::prettyProductName(), QSysInfo::productVersion(),
                                  QSysInfo::kernelType(), QSysInfo::kernelVersion(),
                                  QSysInfo::currentCpuArchitecture());
    Dialogs::msgBox(text, Msg::Information, QStringLiteral("Corvane : Version du système"));
}

}  // namespace

frmMain::frmMain() {
    setWindowTitle("Corvane");
    // Fixed border, no title-bar buttons; the window is never shown.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setTwipsSize(3585, 2745);
    setFixedSize(size());

    Timer1 = new QTimer(this);
    Timer1->setInterval(2000);
    connect(Timer1, &QTimer::timeout, this, &frmMain::Timer1_Timer);
    TimerIcon = new QTimer(this);
    TimerIcon->setInterval(500);
    connect(TimerIcon, &QTimer::timeout, this, &frmMain::TimerIcon_Timer);
    // The FTP mirror's transfers animate the icon; its countdown blinks it.
    FtpMirror::setTrayHooks(
        [this](int state) {
            idIcon = qint16(state);
            TimerIcon->start();
        },
        [this](int opt) { ApplicIcone(qint16(opt)); });
    TimerSplash = new QTimer(this);
    TimerSplash->setInterval(50);
    connect(TimerSplash, &QTimer::timeout, this, &frmMain::TimerSplash_Timer);
    TimerMiseAJour = new QTimer(this);
    TimerMiseAJour->setInterval(60000);
    connect(TimerMiseAJour, &QTimer::timeout, this, &frmMain::TimerMiseAJour_Timer);

    buildMenu();
}

frmMain::~frmMain() { FtpMirror::setTrayHooks(nullptr, nullptr); }

void frmMain::setCommandLine(const QString &line) { g_commandLine = line; }
QString frmMain::commandLine() { return g_commandLine; }

// ---------------------------------------------------------------------------
// Start-up

void frmMain::Form_Load() {
    // 1. One instance per program folder.
    instance_ = std::make_unique<SingleInstance>(DataRoot::root());
    if (!instance_->acquire()) {
        refused_ = true;
        const QString pourquoi = instance_->errorString();
        instance_.reset();
        // A lock that could not be made is no second start: the box says what stops the program.
        if (pourquoi.isEmpty())
            Dialogs::msgBox(QStringLiteral("Corvane est déjà lancé !"), Msg::OkOnly,
                            QStringLiteral("Corvane : Lancements multiples"));
        else
            Dialogs::msgBox(QStringLiteral("Corvane ne peut pas démarrer : ") + pourquoi + u'.',
                            Msg::OkOnly | Msg::Critical, QStringLiteral("Corvane"));
        Program::end(0);
        return;
    }
    // The updater asks through this channel for a quit before it starts a setup.
    auto *quitChannel = new QuitRequest::Listener(instance_->lockPath(), this);
    connect(quitChannel, &QuitRequest::Listener::quitRequested, this, &frmMain::quitWithoutQuestion);
    quitChannel->listen();

    for (int state = 0; state < ShellPictures::kTrayStates; ++state)
        ImageList2.append(ShellPictures::trayPicture(state));
    Launcher::setSystemInfoHandler(showSystemInformation);
    wireKnownWindows();

    // 2. The icon.
    tray_ = NotificationArea::create(MenuIcon);
    connect(tray_.get(), &NotificationArea::mouseMessage, this, &frmMain::iconMouseMessage);
    firstAdd_ = true;
    ApplicIcone(0);
    if (qEnvironmentVariableIsSet("CORVANE_TRACE_STARTUP"))
        std::fprintf(stderr, "icon-added %lld\n", ProcessClock::msSinceStart());

    // 3.
    idIcon = 1;
    // 4. Beeps on when started without argument (a saved setting replaces it later).
    {
        frmParamAgenda &settingsWindow = Forms::get<frmParamAgenda>();
        AgendaSettings s = settingsWindow.settings();
        s.beepsEnabled = commandLine().isEmpty();
        settingsWindow.applySettings(s);
    }
    // 5. The about box fades in.
    MenuAbout_Click();
    // 6.
    putMenuBitmaps();
    // 7. The backup window exists hidden so that its scheduler runs.
    Forms::get<frmBackUp>().hide();
    // 8, 9.
    hide();
    Timer1->start();
}

void frmMain::Timer1_Timer() {
    // Creating the editor window hidden starts the agenda engine.
    Forms::get<frmAgenda>().hide();
    Timer1->stop();
    // The update check: once now, then at the first tick of each new day.
    VerifMiseAJour();
    TimerMiseAJour->start();
}

void frmMain::TimerMiseAJour_Timer() {
    if (Clock::today() != lastUpdateCheck_)
        VerifMiseAJour();
}

// ---------------------------------------------------------------------------
// Notification-area icon

QString frmMain::versionTip() {
    return QStringLiteral("Corvane V%1.%2.%3")
        .arg(CORVANE_VERSION_MAJOR)
        .arg(CORVANE_VERSION_MINOR)
        .arg(CORVANE_VERSION_REVISION);
}

QString frmMain::downloadTip(const QString &remoteName) {
    return QStringLiteral("Corvane : DownLoad en cours\rwww/") + remoteName + QStringLiteral(" -> agenda.dat");
}

QString frmMain::uploadTip(const QString &remoteName) {
    return QStringLiteral("Corvane : UpLoad en cours\ragenda.dat -> www/") + remoteName;
}

void frmMain::ApplicIcone(qint16 Opt) {
    if (!tray_)
        return;
    // Only states 0 to 8 have a picture; any other value keeps the current one.
    const bool known = Opt >= 0 && Opt < ImageList2.size();
    if (firstAdd_) {
        tip_ = NotificationArea::cutTip(versionTip());
        currentIcon_ = known ? ImageList2.at(Opt) : ImageList2.value(0);
        tray_->add(currentIcon_, tip_);
        firstAdd_ = false;
        return;
    }
    if (Opt == 0)
        tip_ = versionTip();
    else if (Opt >= 1 && Opt <= 4)
        tip_ = downloadTip(Forms::get<frmParamAgenda>().cmbFileRemote->currentText());
    else if (Opt >= 5 && Opt <= 8)
        tip_ = uploadTip(Forms::get<frmParamAgenda>().cmbFileRemote->currentText());
    tip_ = NotificationArea::cutTip(tip_);
    if (known)
        currentIcon_ = ImageList2.at(Opt);
    tray_->modify(currentIcon_, tip_);
}

void frmMain::TimerIcon_Timer() {
    ApplicIcone(idIcon);
    if (idIcon == 0)
        TimerIcon->stop();
    ++idIcon;
    if (idIcon == 5)
        idIcon = 1;
    if (idIcon == 9)
        idIcon = 5;
}

void frmMain::iconMouseMessage(int message) {
    switch (message) {
    case NotificationArea::LeftDown:
    case NotificationArea::LeftUp:
    case NotificationArea::RightDown:
        refreshOpenerItems();
        if (tray_)
            tray_->popup(MenuIcon);
        break;
    default:  // moves, right button up, double-clicks
        break;
    }
}

// ---------------------------------------------------------------------------
// Tray menu

QAction *frmMain::addItem(QMenu *menu, const char *name, const QString &caption) {
    QAction *a = menu->addAction(caption);
    a->setObjectName(QString::fromLatin1(name));
    return a;
}

void frmMain::buildMenu() {
    MenuIcon = new QMenu(QStringLiteral("Menu"), this);
    MenuIcon->setObjectName("MenuIcon");

    MenuWin = MenuIcon->addMenu(QStringLiteral("Windows"));
    MenuWin->setObjectName("MenuWin");
    MenuWin->menuAction()->setObjectName("MenuWin");
    MenuExcel = addItem(MenuWin, "MenuExcel", " Excel");
    MenuMSword = addItem(MenuWin, "MenuMSword", " MS Word");
    MenuNotePad = addItem(MenuWin, "MenuNotePad", " Bloc Note");
    MenuWordPad = addItem(MenuWin, "MenuWordPad", " Word Pad");
    MenuOutils = MenuWin->addMenu(QStringLiteral("Outils"));
    MenuOutils->setObjectName("MenuOutils");
    MenuOutils->menuAction()->setObjectName("MenuOutils");
    MenuDos = addItem(MenuOutils, "MenuDos", " Commande DOS");
    MenuChar = addItem(MenuOutils, "MenuChar", " Table de Caractères");
    MenuWinVer = addItem(MenuOutils, "MenuWinVer", " Version de Windows");
    MenuRegEdit = addItem(MenuOutils, "MenuRegEdit", " RegEdit");
    MenuCtrlPanel = addItem(MenuOutils, "MenuCtrlPanel", " Panneau de Configuration");
    MenuExplorer = addItem(MenuOutils, "MenuExplorer", " Explorer");

    MenuCorvane = MenuIcon->addMenu(QStringLiteral("Corvane"));
    MenuCorvane->setObjectName("MenuCorvane");
    MenuCorvane->menuAction()->setObjectName("MenuCorvane");
    MenuTimeHide = addItem(MenuCorvane, "MenuTimeHide", " Zaza Veza");
    MenuAZ = addItem(MenuCorvane, "MenuAZ", " Calcul formules Excel");
    MenuMusicAlarm = addItem(MenuCorvane, "MenuMusicAlarm", " Roroz Avadu");
    MenuAbout = addItem(MenuCorvane, "MenuAbout", " A propos de Corvane");
    MenuFrequence = addItem(MenuCorvane, "MenuFrequence", " Sons et  frequences");
    MenuCalc = addItem(MenuCorvane, "MenuCalc", " Calculatrice");

    MenuQuit = addItem(MenuIcon, "MenuQuit", " Quitter Corvane");
    MenuAide = addItem(MenuIcon, "MenuAide", " Aide Halvenir");
    MenuBackUp = addItem(MenuIcon, "MenuBackUp", " Back Up (sauvegardes)");
    MenuAgenda = addItem(MenuIcon, "MenuAgenda", " Agenda");
    MenuEnlev = addItem(MenuIcon, "MenuEnlev", " ");

    connect(MenuExcel, &QAction::triggered, this, &frmMain::MenuExcel_Click);
    connect(MenuMSword, &QAction::triggered, this, &frmMain::MenuMSword_Click);
    connect(MenuNotePad, &QAction::triggered, this, [] { Launcher::startProgram("notepad"); });
    connect(MenuWordPad, &QAction::triggered, this, &frmMain::MenuWordPad_Click);
    connect(MenuDos, &QAction::triggered, this, [] { Launcher::startProgram("cmd.exe"); });
    connect(MenuChar, &QAction::triggered, this, [] { Launcher::startProgram("charmap"); });
    connect(MenuWinVer, &QAction::triggered, this, [] { Launcher::startProgram("winver"); });
    connect(MenuRegEdit, &QAction::triggered, this, [] { Launcher::startProgram("regedit"); });
    connect(MenuCtrlPanel, &QAction::triggered, this, [] { Launcher::startProgram("control"); });
    connect(MenuExplorer, &QAction::triggered, this, [] { Launcher::startProgram("explorer"); });
    for (QAction *a : {MenuTimeHide, MenuAZ, MenuMusicAlarm, MenuFrequence, MenuCalc}) {
        const QString name = a->objectName();
        connect(a, &QAction::triggered, this, [name] { runOpener(name); });
    }
    connect(MenuAbout, &QAction::triggered, this, &frmMain::MenuAbout_Click);
    connect(MenuQuit, &QAction::triggered, this, &frmMain::MenuQuit_Click);
    connect(MenuAide, &QAction::triggered, this, &frmMain::MenuAide_Click);
    connect(MenuBackUp, &QAction::triggered, this, &frmMain::MenuBackUp_Click);
    connect(MenuAgenda, &QAction::triggered, this, &frmMain::MenuAgenda_Click);
    // MenuEnlev: choosing it only closes the menu.

    connect(MenuIcon, &QMenu::aboutToShow, this, &frmMain::refreshOpenerItems);
    refreshOpenerItems();
}

void frmMain::MenuBitmap(QMenu *subMenu, int position, const QString &key) {
    const QList<QAction *> items = subMenu->actions();
    if (position < 0 || position >= items.size())
        return;
    items.at(position)->setIcon(QIcon(ImageList1.value(key)));
}

void frmMain::putMenuBitmaps() {
    for (const QString &key : ShellPictures::menuKeys())
        ImageList1.insert(key, ShellPictures::menuBitmap(key));
    MenuBitmap(MenuIcon, 2, "close");
    MenuBitmap(MenuIcon, 3, "aide");
    MenuBitmap(MenuIcon, 4, "backup");
    MenuBitmap(MenuIcon, 5, "agenda");
    const QStringList corvane = {"timehide", "az", "alarm", "info", "freq", "calc"};
    for (int i = 0; i < corvane.size(); ++i)
        MenuBitmap(MenuCorvane, i, corvane.at(i));
    const QStringList windows = {"excel", "word", "notepad", "wordpad"};
    for (int i = 0; i < windows.size(); ++i)
        MenuBitmap(MenuWin, i, windows.at(i));
    MenuBitmap(MenuOutils, 0, "cmd");
    MenuBitmap(MenuOutils, 3, "regedit");
    MenuBitmap(MenuOutils, 5, "explorer");
}

void frmMain::setOpener(const QString &itemName, std::function<void()> opener) {
    if (opener)
        openers()[itemName] = std::move(opener);
    else
        openers().erase(itemName);
    if (frmMain *main = Forms::find<frmMain>())
        main->refreshOpenerItems();
}

bool frmMain::hasOpener(const QString &itemName) { return openers().count(itemName) > 0; }

void frmMain::refreshOpenerItems() {
    for (QAction *a : {MenuTimeHide, MenuAZ, MenuMusicAlarm, MenuFrequence, MenuCalc})
        a->setEnabled(hasOpener(a->objectName()));
}

void frmMain::runOpener(const QString &itemName) {
    auto it = openers().find(itemName);
    if (it == openers().end())
        return;
    // The windows' own errors stay theirs; the menu carries on (Zaza Veza's are ignored).
    const std::function<void()> open = it->second;
    try {
        open();
    } catch (...) {
    }
}

void frmMain::openShipped(const QString &relative) {
    // A missing document opens nothing, silently.
    const QString path = DataRoot::shipped(relative);
    if (QFileInfo::exists(path))
        Launcher::openDocument(path);
}

void frmMain::MenuExcel_Click() { openShipped("modeles_word_excel\\modele_defaut.xls"); }

void frmMain::MenuMSword_Click() {
    // The word processor associated with the template stands for the automation object.
    openShipped("modeles_word_excel\\modele_defaut.doc");
}

void frmMain::MenuAide_Click() { openShipped("aide\\index.htm"); }

void frmMain::MenuWordPad_Click() {
    const Msg::Answer answer = Dialogs::msgBox(
        QStringLiteral("Voulez-vous ouvrir WordPad avec l'appli système ?\nCliquez sur Non pour ouvrir "
                       "trovWordPad (intégré à Corvane)"),
        Msg::YesNoCancel, QStringLiteral("Corvane : Ouvrir WordPad"));
    if (answer == Msg::Yes)
        Launcher::startProgram("write");
    else if (answer == Msg::No)
        runOpener("MenuWordPad");
}

void frmMain::MenuBackUp_Click() {
    frmBackUp &w = Forms::get<frmBackUp>();
    w.show();
    w.raise();
    w.activateWindow();
}

void frmMain::MenuAgenda_Click() {
    frmHebdo &w = Forms::get<frmHebdo>();
    w.show();
    w.raise();
    w.activateWindow();
}

// ---------------------------------------------------------------------------
// About box fade

void frmMain::MenuAbout_Click() {
    opacite_ = 8;
    splashStart_ = Clock::now();
    TimerSplash->start();
}

void frmMain::TimerSplash_Timer() {
    if (splashStart_.msecsTo(Clock::now()) > 10000) {
        Forms::unload<frmSplash>();
        TimerSplash->stop();
        return;
    }
    // A box clicked away during this fade stays closed: only a fresh start (8) creates it.
    if (opacite_ == 8 || Forms::exists<frmSplash>()) {
        frmSplash &box = Forms::get<frmSplash>();
        Transparence::MakeTransparent(&box, opacite_);
        if (opacite_ == 8)
            box.show();
    }
    opacite_ += 5;
}

// ---------------------------------------------------------------------------
// Quit

void frmMain::MenuQuit_Click() {
    const QString text = QStringLiteral(
        "Toutes les applications Corvane vont être arrêtées si vous quittez !\r"
        "Zaza Veza, Roroz Avadu, Agenda et Back Up ne seront plus actifs.\r"
        "Vous pourrez relancer avec démarrer\\programme\\halvenir\\Corvane.\r"
        "\r"
        "Etes-vous sûr(e) de vouloir quitter Corvane ?");
    if (Dialogs::msgBox(text, Msg::YesNo | Msg::Exclamation | Msg::DefaultButton2, QStringLiteral("Corvane")) !=
        Msg::Yes)
        return;
    quitWithoutQuestion();
}

void frmMain::quitWithoutQuestion() {
    // No "are you sure" here, but a window holding unsaved work (the text editor)
    // still asks about it: saving, losing or staying is the user's choice.
    if (!Program::mayEnd())
        return;
    // Changes still waiting for their upload go to the server first ("Stop !" cancels).
    AgendaFtp::uploadBeforeQuit();
    if (tray_)
        tray_->remove();
    Forms::get<frmHebdo>().MouseEvent1.release();
    Program::end(0);
}

// ---------------------------------------------------------------------------
// Update check

QString frmMain::updaterArguments(int revision, const QString &programFileName) {
    return QStringLiteral("setup_corvane\t%1\tCorvane\t%2").arg(revision).arg(programFileName);
}

void frmMain::VerifMiseAJour() {
    const QString datePath = DataRoot::path("LastDateCheckUpdate.txt");
    const QString today = Clock::today().toString("MM-dd-yyyy");
    lastUpdateCheck_ = Clock::today();

    QString lastCheck;
    QFile previous(datePath);
    if (previous.exists()) {
        if (!previous.open(QIODevice::ReadOnly))
            return;
        QStringDecoder decode("windows-1252");
        lastCheck = QString(decode(previous.readLine()));
        while (lastCheck.endsWith('\n') || lastCheck.endsWith('\r'))
            lastCheck.chop(1);
        previous.close();
    }
    if (lastCheck == today)
        return;

    // Written before the updater starts, so a failed start is not retried today.
    QStringEncoder encode("windows-1252");
    const QByteArray lines = encode(today + "\r\n" + QStringLiteral("mois - jour - année") + "\r\n" +
                                    QStringLiteral("(Date de Dernière vérification de la mise à jour)") + "\r\n");
    if (!SafeFile::writeWhole(datePath, lines))
        return;

    const QFileInfo program(DataRoot::executablePath());
    Launcher::startExecutable(program.absolutePath() + "/updater",
                              {updaterArguments(CORVANE_VERSION_REVISION, program.fileName())});
}
