/*
 * Each flash is a heap window driven by its own timer: flash() starts the count and returns at
 * once, and the ticks end in the close.
 */
#include "agenda/core/frmSplashAlert.h"

#include "agenda/settings/AgendaSettings.h"
#include "common/WindowHelpers.h"
#include "platform/Tone.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QTimer>

namespace {
// Goes up with each flash and never down, so it doesn't tell how many are still open.
int flashes = 0;
}

frmSplashAlert::frmSplashAlert() {
    setObjectName(QStringLiteral("frmSplashAlert"));
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    // The close() in Timer1_Timer thus frees the window, and the pointer flash() returns is valid
    // only until then.
    setAttribute(Qt::WA_DeleteOnClose);
    Label1 = new QLabel(QStringLiteral("splash si alerte"), this);
    Label1->setObjectName("Label1");
    setTwipsGeometry(Label1, 0, 0, 1335, 495);
    Timer1 = new QTimer(this);
    Timer1->setObjectName("Timer1");
    Timer1->setInterval(100);
    connect(Timer1, &QTimer::timeout, this, &frmSplashAlert::Timer1_Timer);
}

frmSplashAlert *frmSplashAlert::flash() {
    auto *f = new frmSplashAlert;
    ++flashes;
    f->compteur = 0;
    f->Timer1->start();
    const QScreen *screen = QGuiApplication::primaryScreen();
    const QRect ecran = screen ? screen->geometry() : QRect(0, 0, 800, 600);
    f->setGeometry(ecran.x() + tw(1), ecran.y() + tw(1), ecran.width(), ecran.height());
    AlwaysOnTheTop::SetTopMost(f, true);
    Transparence::MakeTransparent(f, 128);
    f->show();
    if (AgendaSettings::current().beepsEnabled)
        Tone::Beep(1760, 100);
    return f;
}

int frmSplashAlert::shownCount() { return flashes; }

void frmSplashAlert::Timer1_Timer() {
    // With compteur starting at 0, the fifth tick gives 5 > 4 and closes: 5 x 100 ms, about 500
    // ms.
    if (++compteur > 4) {
        Timer1->stop();
        close();
    }
}
