#include "updater/Form1.h"

#include "platform/DataRoot.h"
#include "platform/Dialogs.h"
#include "platform/Launcher.h"
#include "platform/Program.h"
#include "platform/QuitRequest.h"
#include "platform/SingleInstance.h"
#include "updater/engine/EndSignals.h"
#include "updater/engine/HttpTransfer.h"
#include "updater/engine/PageAnalysis.h"
#include "updater/engine/ProcessWatch.h"
#include "updater/engine/ProgramEnder.h"
#include "updater/engine/SetupSignature.h"
#include "updater/engine/UpdaterSettings.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QThread>
#include <QTimer>
#include <QUrl>

namespace {

QString g_commandLine;
UpdaterPlaces g_places;
std::function<NoticeMotion::Screen()> g_screenForTests;
bool g_canSlideForTests = true;

// The background picture's size, which is the window's.
constexpr int kPictureWidth = 250;
constexpr int kPictureHeight = 143;

}  // namespace

UpdaterPlaces UpdaterPlaces::fromEnvironment() {
    UpdaterPlaces p;
    p.programFolder = DataRoot::root();
    p.installFolder = QCoreApplication::applicationDirPath();
    p.quitChannel = QuitRequest::channelFor(SingleInstance(DataRoot::root()).lockPath());
    p.url = UpdaterSettings::urlMisesAJour();
    p.publicKey = UpdaterSettings::publicKey();
    return p;
}

void Form1::configure(const QString &commandLine, const UpdaterPlaces &places) {
    g_commandLine = commandLine;
    g_places = places;
}

void Form1::setScreenForTests(std::function<NoticeMotion::Screen()> screen, bool canSlide) {
    g_screenForTests = std::move(screen);
    g_canSlideForTests = canSlide;
}

Form1::Form1() : motion_(kPictureWidth * 15, kPictureHeight * 15) {
    // No border, no taskbar button, above the other windows.
    setWindowFlags(Qt::FramelessWindowHint | Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFixedSize(kPictureWidth, kPictureHeight);
    setCursor(Qt::PointingHandCursor);

    labMess = new QLabel(this);
    labMess->setObjectName("labMess");
    labMess->setAlignment(Qt::AlignCenter);
    // The label's size is fixed: a long line wraps rather than being cut.
    labMess->setWordWrap(true);
    labMess->setAttribute(Qt::WA_TranslucentBackground);
    // The label's click is the window's click.
    labMess->setAttribute(Qt::WA_TransparentForMouseEvents);
    QFont f = labMess->font();
    f.setPointSizeF(7);
    labMess->setFont(f);
    setTwipsGeometry(labMess, 1080, 120, 1812, 1212);

    Timer1 = new QTimer(this);
    Timer1->setInterval(500);
    connect(Timer1, &QTimer::timeout, this, &Form1::Timer1_Timer);
    TimerSplash = new QTimer(this);
    TimerSplash->setInterval(NoticeMotion::Waiting);
    connect(TimerSplash, &QTimer::timeout, this, &Form1::TimerSplash_Timer);
}

Form1::~Form1() {
    // The page's thread is told to give up and waited for; it goes with the window.
    abortPage_ = true;
    if (browser_)
        browser_->wait();
}

void Form1::Form_Load() {
    places_ = g_places;
    compteurAttente = 0;
    urlMisesAJour = places_.url;

    args_ = UpdaterArgs::parse(g_commandLine);
    if (!args_) {
        Dialogs::msgBox(QStringLiteral("Ce programme ne peut pas s'exécuter sans arguments.\r\n\r\n"
                                       "Il recherche automatiquement des mises à jour sur la base de données "
                                       "Halvenir.\n\nIl est lancé par une application Halvenir comme\n"
                                       "Mirelta, Dravost, Corvane, Sorbanne..."),
                        Msg::Information, QStringLiteral("Updater : lancement manuel"));
        endProgram();
        return;
    }
    fields = args_->fields;
    SetupSignature::removeOldCopies(places_.programFolder, QDateTime::currentDateTime().addDays(-1));
    // What a run killed in the middle of its download left.
    HttpTransfer::removeAbandonedDownloads(places_.programFolder, fields.at(0));
    titreMiseAJour = args_->titreMiseAJour();
    setWindowTitle(titreMiseAJour);
    hide();

    // The page loads on a thread of its own while Timer1 counts on this one.
    pageLoaded = false;
    const QString address = urlMisesAJour + QStringLiteral("kw_addons.htm");
    browser_.reset(QThread::create([this, address] {
        const HttpTransfer::Page page = HttpTransfer::fetchPage(address, &abortPage_);
        if (page.completed)
            page_ = page.body;
    }));
    connect(browser_.get(), &QThread::finished, this, &Form1::WebBrowser1_DocumentComplete);
    browser_->start();
    Timer1->start();
}

void Form1::WebBrowser1_DocumentComplete() {
    if (!abortPage_)
        pageLoaded = true;
}

void Form1::Timer1_Timer() {
    ++compteurAttente;
    if (compteurAttente < 15)
        return;
    if (pageLoaded) {
        Timer1->stop();
        AnalysePage();
        return;
    }
    if (compteurAttente > 90) {
        Timer1->stop();
        abortPage_ = true;
        Dialogs::msgBox(QStringLiteral("Impossible de charger la page contenant la mise à jour."), Msg::Information,
                        QStringLiteral("updater : ") + fields.at(2));
        endProgram();
    }
}

void Form1::AnalysePage() {
    // 1-3. The first link to a setup with our prefix.
    const PageAnalysis found = PageAnalysis::analyse(bodyHtml(page_), fields.at(0), args_->installedRevision);
    // A listing that could not be fetched (offline, refused, cut) is an empty
    // page: this box, which names a missing connection as one cause, says so.
    if (found.outcome == PageAnalysis::LinkNotFound) {
        Dialogs::msgBox(QStringLiteral("Impossible de trouver la page des mises à jour de ") + fields.at(2) +
                            QStringLiteral(" !\n\nVous n'êtes peut-être pas connecté(e)\n"
                                           "ou la page kw_Addons n'est pas disponible ou n'est plus conforme\n\n"
                                           "Paramètres passés: \nsetup name=") +
                            fields.at(0) + QStringLiteral(" révision=") + fields.at(1) +
                            QStringLiteral(" projectName=") + fields.at(2) + QStringLiteral(" processExeName=") +
                            fields.at(3) + QStringLiteral("\nfichier distant=\nDl AppPach="),
                        Msg::OkOnly, titreMiseAJour);
        endProgram();
        return;
    }
    // 4-6. Nothing newer: a silent end.
    if (found.outcome == PageAnalysis::NotNewer) {
        endProgram();
        return;
    }
    // 7-9.
    cheminSetup = places_.programFolder + QLatin1Char('/') + found.fichierDistant;
    labMess->setText(QStringLiteral("Une nouvelle version de\n") + fields.at(2) + QStringLiteral("  (révision ") +
                     found.revisionDigits + QStringLiteral(")\nest disponible !\n\nCliquez ici pour l'installer."));

    // 10. A setup already here from an earlier run is kept (it is checked again
    // before use); its signature is fetched when it is missing.
    const QString remote = urlMisesAJour + QString::fromLatin1(QUrl::toPercentEncoding(found.fichierDistant));
    const QString signature = SetupSignature::signaturePath(cheminSetup);
    bool present = QFileInfo::exists(cheminSetup);
    {
        // Ended meanwhile (the session closes): the transfer is abandoned first.
        EndSignalsDeferred endSignals;
        HttpTransfer::Limits signatureLimits = places_.download;
        signatureLimits.largestBytes = 1024;  // 64 bytes
        if (!present)
            present = HttpTransfer::downloadFile(remote, cheminSetup, places_.download, endSignals.requested());
        if (present && !QFileInfo::exists(signature))
            present =
                HttpTransfer::downloadFile(remote + QStringLiteral(".sig"), signature, signatureLimits,
                                           endSignals.requested());
        if (!present)
            SetupSignature::discard(cheminSetup);
    }
    if (!present) {
        // A failed download ends the run quietly; tomorrow's check tries again.
        endProgram();
        return;
    }
    // 11.
    TimerSplash->setInterval(NoticeMotion::Waiting);
    TimerSplash->start();
}

NoticeMotion::Screen Form1::screen() const {
    if (g_screenForTests)
        return g_screenForTests();
    const QScreen *s = QGuiApplication::primaryScreen();
    const QRect r = s ? s->geometry() : QRect(0, 0, 1024, 768);
    return {r.width() * 15, r.height() * 15};
}

void Form1::place() {
    QPoint origin;
    if (!g_screenForTests)
        if (const QScreen *s = QGuiApplication::primaryScreen())
            origin = s->geometry().topLeft();
    move(origin + QPoint(motion_.left() / 15, motion_.top() / 15));
}

void Form1::TimerSplash_Timer() {
    if (motion_.state() == NoticeMotion::Waiting) {
        if (!QFileInfo::exists(cheminSetup)) {
            endProgram();
            return;
        }
        if (!SetupSignature::verifyFile(cheminSetup, places_.publicKey)) {
            SetupSignature::discard(cheminSetup);
            endProgram();
            return;
        }
        const bool canSlide =
            g_screenForTests ? g_canSlideForTests : QGuiApplication::platformName() != QLatin1String("wayland");
        motion_.show(screen(), canSlide);
        place();
        show();
        raise();
        TimerSplash->setInterval(motion_.interval());
        return;
    }
    const bool over = motion_.tick(screen());
    place();
    TimerSplash->setInterval(motion_.interval());
    if (over) {
        TimerSplash->stop();
        hide();
        slidOut_ = true;
        endWhenHandoverOver();
    }
}

void Form1::mousePressEvent(QMouseEvent *event) {
    if (event->button() == Qt::LeftButton)
        Form_Click();
}

void Form1::Form_Click() {
    // A second click does nothing: the setup starts once.
    if (!motion_.visible() || clicked_ || ended_)
        return;
    clicked_ = true;
    // 1. The copy that will run is checked; a setup that fails is deleted and nothing is ended.
    privateCopy_ = SetupSignature::verifiedPrivateCopy(cheminSetup, places_.publicKey, places_.programFolder);
    if (privateCopy_.isEmpty()) {
        SetupSignature::discard(cheminSetup);
    } else {
        // 2-3. The main program is asked to quit; the setup starts once it has gone.
        const QString program = places_.installFolder + QLatin1Char('/') + args_->programFileName();
        ender_ = new ProgramEnder(places_.quitChannel, program, places_.quitWaitMs, this);
        connect(ender_, &ProgramEnder::finished, this, [this](ProgramEnder::Outcome o) { handoverDone(o); });
        ender_->start();
    }
    // 4.
    motion_.click();
    TimerSplash->setInterval(motion_.interval());
}

void Form1::handoverDone(int outcome) {
    if (outcome == ProgramEnder::KeptRunning) {
        // The user kept the main program: no setup now. The checked setup stays
        // in the program's folder for the next check; its private copy goes.
        SetupSignature::removePrivateCopy(privateCopy_);
        privateCopy_.clear();
    } else {
        LanceSetup(privateCopy_);
    }
    endWhenHandoverOver();
}

// The notice gone, the updater ends once the main program has answered and the
// setup it started has finished with its private copy.
void Form1::endWhenHandoverOver() {
    if (slidOut_ && (!ender_ || ender_->isFinished()) && !setup_)
        endProgram();
}

void Form1::watchSetup() {
    if (setup_ && !setup_->hasEnded())
        return;
    setupWatch_->stop();
    setup_.reset();
    SetupSignature::removePrivateCopy(privateCopy_);
    privateCopy_.clear();
    endWhenHandoverOver();
}

void Form1::LanceSetup(const QString &chemin) {
    qint64 pid = 0;
    if (!Launcher::startExecutable(chemin, {}, QFileInfo(chemin).absolutePath(), &pid))
        pid = 0;
    // The private copy is the setup's own file (a script reads itself): it goes
    // once the setup has ended.
    setup_ = std::make_unique<ProcessWatch>(static_cast<pid_t>(pid));
    if (!setupWatch_) {
        setupWatch_ = new QTimer(this);
        setupWatch_->setInterval(500);
        connect(setupWatch_, &QTimer::timeout, this, &Form1::watchSetup);
    }
    setupWatch_->start();
    watchSetup();
}

void Form1::endProgram() {
    if (ended_)
        return;
    ended_ = true;
    Timer1->stop();
    TimerSplash->stop();
    abortPage_ = true;
    hide();
    Program::end(0);
}

void Form1::paintEvent(QPaintEvent *) {
    // The background picture: a framed panel with a download mark on its left.
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 0, height());
    g.setColorAt(0, QColor(0xf4, 0xf8, 0xfd));
    g.setColorAt(1, QColor(0xc9, 0xdc, 0xf2));
    p.fillRect(rect(), g);
    p.setPen(QPen(QColor(0x3a, 0x6e, 0xa5), 2));
    p.drawRect(QRectF(rect()).adjusted(1, 1, -1, -1));

    const QRectF mark(14, 44, 48, 48);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x3a, 0x8a, 0x3a));
    p.drawEllipse(mark);
    QPainterPath arrow;
    const QPointF c = mark.center();
    arrow.moveTo(c.x() - 6, c.y() - 15);
    arrow.lineTo(c.x() + 6, c.y() - 15);
    arrow.lineTo(c.x() + 6, c.y());
    arrow.lineTo(c.x() + 14, c.y());
    arrow.lineTo(c.x(), c.y() + 15);
    arrow.lineTo(c.x() - 14, c.y());
    arrow.lineTo(c.x() - 6, c.y());
    arrow.closeSubpath();
    p.setBrush(Qt::white);
    p.drawPath(arrow);
}
