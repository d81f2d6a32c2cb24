#include "shell/frmMain.h"

#include "agenda/core/frmAgenda.h"
#include "agenda/engine/AgendaEngine.h"
#include "agenda/planner/frmHebdo.h"
#include "agenda/settings/FtpMirror.h"
#include "agenda/settings/frmClean.h"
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
#include "platform/RegularFile.h"
#include "platform/SafeFile.h"
#include "platform/SingleInstance.h"
#include "services/frmBackUp.h"
#include "shell/ShellPictures.h"
#include "shell/frmSplash.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QPointer>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QSysInfo>
#include <QTimer>
#include <cstdio>
#include <ctime>
#include <map>

namespace {

QString g_commandLine;

// The data folders where the program writes whole files. A kill during a write
// leaves the checked writer's temporary file there (up to the agenda's size), or
// beside the file a link there leads to; the next start, holding the folder's
// lock, takes them away. A cleaning's dated copy killed before it took its name
// gets it first.
void sweepWriteLeftovers() {
    AgendaEngine::nameWaitingCopies();
    QStringList folders;
    for (const char *f : {"", "/agenda", "/agenda/sauvegardes", "/agenda/images", "/agenda/tmp-agenda", "/agenda/skins",
                          "/tmp-agenda", "/css"})
        folders << DataRoot::root() + QLatin1String(f);
    const QString skins = DataRoot::root() + QStringLiteral("/agenda/skins");
    for (const QString &skin : QDir(skins).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks | QDir::Hidden))
        folders << skins + u'/' + skin;
    for (const QString &folder : folders)
        SafeFile::sweepTemporaries(folder);
}

std::map<QString, std::function<void()>> &openers() {
    static std::map<QString, std::function<void()>> table;
    return table;
}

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
    sweepWriteLeftovers();
    // The updater asks through this channel for a quit before it starts a setup,
    // and waits for the answer.
    auto *quitChannel = new QuitRequest::Listener(instance_->lockPath(), this);
    connect(quitChannel, &QuitRequest::Listener::quitRequested, this, [this, quitChannel] {
        quitWithoutQuestion([quitChannel](bool quitting) { quitChannel->answer(quitting); });
    });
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
    // The rest waits for the icon to be on screen, so that nothing delays it.
    tray_->whenShown([self = QPointer<frmMain>(this)] {
        if (self)
            self->startServices();
    });
}

void frmMain::startServices() {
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
    servicesStarted_ = true;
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
        tip_ = downloadTip(FtpMirror::instance().selectedName());
    else if (Opt >= 5 && Opt <= 8)
        tip_ = uploadTip(FtpMirror::instance().selectedName());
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

// One row per entry of the tray menu, in the menu's order: a sub-menu (`subMenu`
// set) or an item (`item` set), the menu it goes in, its picture, and what it does.
// An item without `onClick` opens a window another module registers (`opener`),
// or only closes the menu.
struct frmMain::MenuRow {
    const char *menu;
    const char *name;
    const char *caption;
    QMenu *frmMain::*subMenu = nullptr;
    QAction *frmMain::*item = nullptr;
    const char *bitmap = nullptr;
    void (*onClick)(frmMain &) = nullptr;
    bool opener = false;
};

const std::vector<frmMain::MenuRow> &frmMain::menuRows() {
    using M = frmMain;
    static const std::vector<MenuRow> rows = {
        {"MenuIcon", "MenuWin", "Windows", &M::MenuWin},
        {"MenuWin", "MenuExcel", " Excel", nullptr, &M::MenuExcel, "excel", [](M &m) { m.MenuExcel_Click(); }},
        {"MenuWin", "MenuMSword", " MS Word", nullptr, &M::MenuMSword, "word", [](M &m) { m.MenuMSword_Click(); }},
        {"MenuWin", "MenuNotePad", " Bloc Note", nullptr, &M::MenuNotePad, "notepad",
         [](M &) { Launcher::startProgram("notepad"); }},
        {"MenuWin", "MenuWordPad", " Word Pad", nullptr, &M::MenuWordPad, "wordpad",
         [](M &m) { m.MenuWordPad_Click(); }},
        {"MenuWin", "MenuOutils", "Outils", &M::MenuOutils},
        {"MenuOutils", "MenuDos", " Commande DOS", nullptr, &M::MenuDos, "cmd",
         [](M &) { Launcher::startProgram("cmd.exe"); }},
        {"MenuOutils", "MenuChar", " Table de Caractères", nullptr, &M::MenuChar, nullptr,
         [](M &) { Launcher::startProgram("charmap"); }},
        {"MenuOutils", "MenuWinVer", " Version de Windows", nullptr, &M::MenuWinVer, nullptr,
         [](M &) { Launcher::startProgram("winver"); }},
        {"MenuOutils", "MenuRegEdit", " RegEdit", nullptr, &M::MenuRegEdit, "regedit",
         [](M &) { Launcher::startProgram("regedit"); }},
        {"MenuOutils", "MenuCtrlPanel", " Panneau de Configuration", nullptr, &M::MenuCtrlPanel, nullptr,
         [](M &) { Launcher::startProgram("control"); }},
        {"MenuOutils", "MenuExplorer", " Explorer", nullptr, &M::MenuExplorer, "explorer",
         [](M &) { Launcher::startProgram("explorer"); }},
        {"MenuIcon", "MenuCorvane", "Corvane", &M::MenuCorvane},
        {"MenuCorvane", "MenuTimeHide", " Zaza Veza", nullptr, &M::MenuTimeHide, "timehide", nullptr, true},
        {"MenuCorvane", "MenuAZ", " Calcul formules Excel", nullptr, &M::MenuAZ, "az", nullptr, true},
        {"MenuCorvane", "MenuMusicAlarm", " Roroz Avadu", nullptr, &M::MenuMusicAlarm, "alarm", nullptr, true},
        {"MenuCorvane", "MenuAbout", " A propos de Corvane", nullptr, &M::MenuAbout, "info",
         [](M &m) { m.MenuAbout_Click(); }},
        {"MenuCorvane", "MenuFrequence", " Sons et  frequences", nullptr, &M::MenuFrequence, "freq", nullptr, true},
        {"MenuCorvane", "MenuCalc", " Calculatrice", nullptr, &M::MenuCalc, "calc", nullptr, true},
        {"MenuIcon", "MenuQuit", " Quitter Corvane", nullptr, &M::MenuQuit, "close", [](M &m) { m.MenuQuit_Click(); }},
        {"MenuIcon", "MenuAide", " Aide Halvenir", nullptr, &M::MenuAide, "aide", [](M &m) { m.MenuAide_Click(); }},
        {"MenuIcon", "MenuBackUp", " Back Up (sauvegardes)", nullptr, &M::MenuBackUp, "backup",
         [](M &m) { m.MenuBackUp_Click(); }},
        {"MenuIcon", "MenuAgenda", " Agenda", nullptr, &M::MenuAgenda, "agenda", [](M &m) { m.MenuAgenda_Click(); }},
        // Choosing it only closes the menu.
        {"MenuIcon", "MenuEnlev", " ", nullptr, &M::MenuEnlev},
    };
    return rows;
}

QMenu *frmMain::menuNamed(const char *name) const {
    if (qstrcmp(name, "MenuIcon") == 0)
        return MenuIcon;
    for (const MenuRow &r : menuRows())
        if (r.subMenu && qstrcmp(r.name, name) == 0)
            return this->*r.subMenu;
    return nullptr;
}

void frmMain::buildMenu() {
    MenuIcon = new QMenu(QStringLiteral("Menu"), this);
    MenuIcon->setObjectName("MenuIcon");
    for (const MenuRow &r : menuRows()) {
        QMenu *menu = menuNamed(r.menu);
        const QString name = QString::fromLatin1(r.name);
        if (r.subMenu) {
            QMenu *sub = menu->addMenu(QString::fromUtf8(r.caption));
            sub->setObjectName(name);
            sub->menuAction()->setObjectName(name);
            this->*r.subMenu = sub;
            continue;
        }
        QAction *a = menu->addAction(QString::fromUtf8(r.caption));
        a->setObjectName(name);
        this->*r.item = a;
        if (r.onClick)
            connect(a, &QAction::triggered, this, [this, click = r.onClick] { click(*this); });
        else if (r.opener)
            connect(a, &QAction::triggered, this, [name] { runOpener(name); });
    }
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
    std::map<QMenu *, int> positions;
    for (const MenuRow &r : menuRows()) {
        QMenu *menu = menuNamed(r.menu);
        const int position = positions[menu]++;
        if (r.bitmap)
            MenuBitmap(menu, position, QString::fromLatin1(r.bitmap));
    }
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
    for (const MenuRow &r : menuRows())
        if (r.opener)
            (this->*r.item)->setEnabled(hasOpener(QString::fromLatin1(r.name)));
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
        if (opacite_ == 8) {
            box.show();
            // The cleaning reminder the start-up has just opened stays above the about box.
            if (frmClean *reminder = Forms::find<frmClean>(); reminder && reminder->isVisible())
                reminder->raise();
        }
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

void frmMain::quitWithoutQuestion(const std::function<void(bool quitting)> &decided) {
    // No "are you sure" here, but a window holding unsaved work (the text editor)
    // still asks about it: saving, losing or staying is the user's choice.
    const bool quitting = Program::mayEnd();
    if (decided)
        decided(quitting);
    if (!quitting)
        return;
    // Already ending: the upload it waits for ends it.
    if (endingAfterUpload_)
        return;
    endingAfterUpload_ = true;
    // Changes still waiting for their upload go to the server first ("Stop !"
    // cancels); the program ends when that upload has ended.
    AgendaFtp::uploadBeforeQuit([self = QPointer<frmMain>(this)] {
        if (!self)
            return;
        self->endingAfterUpload_ = false;
        if (self->tray_)
            self->tray_->remove();
        Forms::get<frmHebdo>().MouseEvent1.release();
        Program::end(0);
    });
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
        if (!RegularFile::openForReading(previous))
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
