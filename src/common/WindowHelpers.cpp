#include "common/WindowHelpers.h"

#include "platform/Dialogs.h"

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
