/*
 * Counts down to the time held as text in LabInitTime and shows what is left in a label and in the
 * window title. Form_Load starts a one-second timer; each tick computes the remainder from the
 * clock, not from a counter, so a late tick causes no drift. Once the time has passed, terminer
 * stops the timer and unloads the window.
 */
#include "services/frmBackUpAlert.h"

#include "common/fonctionsTrov.h"
#include "platform/Clock.h"
#include "services/frmBackUp.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QStyle>
#include <QTimer>

#include <cmath>

frmBackUpAlert::frmBackUpAlert() {
    setWindowTitle(QStringLiteral("BackUp"));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFixedSize(200, 150);
    Label1 = new QLabel(this);
    Label1->setGeometry(56, 6, 140, 36);
    LabInitTime = new QLabel(QStringLiteral("17:00:01"), this);
    LabInitTime->setGeometry(56, 44, 100, 18);
    labTempsReste = new QLabel(QStringLiteral("59:59"), this);
    labTempsReste->setGeometry(20, 68, 160, 36);
    labTempsReste->setAlignment(Qt::AlignCenter);
    labTempsReste->setFrameShape(QFrame::Box);
    labTempsReste->setAutoFillBackground(true);
    labTempsReste->setStyleSheet(QStringLiteral("background-color: #C0FFFF; font-size: 18pt;"));
    cmdReduire = new QPushButton(QStringLiteral("Reduire"), this);
    cmdReduire->setGeometry(60, 114, 80, 28);
    Image1 = new QLabel(this);
    Image1->setGeometry(8, 8, 40, 40);
    Image1->setPixmap(QApplication::style()->standardIcon(QStyle::SP_DriveHDIcon).pixmap(32, 32));
    // QLabel has no clicked signal, so eventFilter watches this picture and turns a mouse release
    // on it into Image1_Click.
    Image1->installEventFilter(this);
    Timer1 = new QTimer(this);
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, [this] { Timer1_Timer(); });
    connect(cmdReduire, &QPushButton::clicked, this, [this] { cmdReduire_Click(); });
}

void frmBackUpAlert::Form_Load() {
    Label1->setText(QStringLiteral("Déclenchement des\nsauvegardes dans :"));
    Timer1->start();
}

void frmBackUpAlert::Timer1_Timer() {
    const qint64 r = fonctionsTrov::HeureEnSec(LabInitTime->text()) - qint64(std::floor(Clock::secondsSinceMidnight()));
    // Zero is still shown: with 17:00:01 set, the tick at 17:00:01 gives 0 and the one at 17:00:02
    // gives -1, which ends the countdown. Without the return, the negative remainder would go on
    // to be formatted.
    if (r < 0) {
        terminer();
        return;
    }
    qint64 s = r;
    // The last five characters drop the hours: 1800 seconds left give 30:00.
    const QString reste = fonctionsTrov::SecEnHeure(s, false).right(5);
    labTempsReste->setText(reste);
    setWindowTitle(reste + QStringLiteral(" BackUp "));
}

void frmBackUpAlert::cmdReduire_Click() { showMinimized(); }

void frmBackUpAlert::Image1_Click() { Forms::get<frmBackUp>().show(); }

void frmBackUpAlert::terminer() {
    Timer1->stop();
    Forms::unload<frmBackUpAlert>();
}

bool frmBackUpAlert::eventFilter(QObject *watched, QEvent *event) {
    if (watched == Image1 && event->type() == QEvent::MouseButtonRelease)
        Image1_Click();
    return Form::eventFilter(watched, event);
}

void frmBackUpAlert::closeEvent(QCloseEvent *event) {
    // No close box: the countdown closes itself (a close asked by the program's end passes).
    if (event->spontaneous())
        event->ignore();
    else
        Form::closeEvent(event);
}
