#include "common/WindowHelpers.h"

#include "platform/Dialogs.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

namespace AlwaysOnTheTop {

void SetTopMost(QWidget *window, bool actif) {
    if (!window)
        return;
    QWidget *w = window->window();
    if (w->windowFlags().testFlag(Qt::WindowStaysOnTopHint) == actif)
        return;
    const Qt::WindowFlags drapeaux = actif ? (w->windowFlags() | Qt::WindowStaysOnTopHint)
                                           : (w->windowFlags() & ~Qt::WindowStaysOnTopHint);
    if (QWindow *natif = w->windowHandle()) {
        // The window exists on the desktop: tell it directly, so it neither
        // hides nor moves (setWindowFlags would recreate it).
        w->overrideWindowFlags(drapeaux);
        natif->setFlags(drapeaux);
        return;
    }
    // Not created yet: the flag is taken when it is first shown. Keep the
    // position and size it was given meanwhile.
    const QRect place = w->geometry();
    const bool placeFixee = w->testAttribute(Qt::WA_Moved);
    w->setWindowFlags(drapeaux);
    if (placeFixee)
        w->setGeometry(place);
    else
        w->resize(place.size());
}

}  // namespace AlwaysOnTheTop

void keepOnScreen(QWidget *window) {
    if (!window || !window->isWindow())
        return;
    // Before its first mapping the frame is not known yet: the client area stands for it.
    const QRect cadre = window->frameGeometry();
    QScreen *ecran = QGuiApplication::screenAt(cadre.center());
    if (!ecran)
        ecran = window->screen();
    if (!ecran)
        ecran = QGuiApplication::primaryScreen();
    if (!ecran)
        return;
    const QRect libre = ecran->availableGeometry();
    if (libre.contains(cadre))
        return;
    auto decalage = [](int debut, int fin, int libreDebut, int libreFin) {
        int d = 0;
        if (fin > libreFin)
            d = libreFin - fin;
        if (debut + d < libreDebut)
            d = libreDebut - debut;
        return d;
    };
    const QPoint d(decalage(cadre.left(), cadre.right(), libre.left(), libre.right()),
                   decalage(cadre.top(), cadre.bottom(), libre.top(), libre.bottom()));
    if (!d.isNull())
        window->move(window->pos() + d);  // pos() and move() both take the frame's corner
}

namespace Transparence {

int MakeTransparent(QWidget *window, int opacite) {
    if (opacite < 0 || opacite > 255)
        return 1;
    // Only a top-level window has an opacity of its own.
    if (!window || !window->isWindow())
        return 2;
    window->setWindowOpacity(opacite / 255.0);
    return 0;
}

}  // namespace Transparence

namespace modInputBoxPassWordApi {

QString InputBoxPassWord(const QString &prompt, const QString &caption) {
    return Dialogs::passwordBox(prompt, caption);
}

}  // namespace modInputBoxPassWordApi
