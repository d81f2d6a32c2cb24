#include "common/WindowHelpers.h"

#include "platform/Dialogs.h"

#include <QWidget>

namespace AlwaysOnTheTop {

void SetTopMost(QWidget *window, bool actif) {
    if (!window)
        return;
    QWidget *w = window->window();
    if (w->windowFlags().testFlag(Qt::WindowStaysOnTopHint) == actif)
        return;
    // Changing a window's flags hides it and may forget where it stood: keep
    // position, size and state, and show it again only if it was shown.
    const bool visible = w->isVisible();
    const QRect place = w->geometry();
    const Qt::WindowStates etat = w->windowState();
    const bool placeFixee = w->testAttribute(Qt::WA_Moved) || visible;
    w->setWindowFlag(Qt::WindowStaysOnTopHint, actif);
    if (placeFixee)
        w->setGeometry(place);
    else
        w->resize(place.size());
    w->setWindowState(etat);
    if (visible)
        w->show();
}

}  // namespace AlwaysOnTheTop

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
