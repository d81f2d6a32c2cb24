#pragma once
#include <QString>

class QWidget;

namespace AlwaysOnTheTop {
// Puts the window above all normal windows (or takes it back down), keeping position and size.
void SetTopMost(QWidget *window, bool actif);
}

// Moves a top-level window, frame included, back inside the free area of its screen
// when it sticks out, keeping its size; a window that fits is left where it is.
// Too large to fit, its top-left corner goes to the area's top-left corner.
void keepOnScreen(QWidget *window);

namespace Transparence {
// 0 done, 1 opacity out of 0..255, 2 the desktop refused.
int MakeTransparent(QWidget *window, int opacite);
}

namespace modInputBoxPassWordApi {
// The input box with the typed characters masked: the text, or "CancelUserPassWord" on Cancel.
QString InputBoxPassWord(const QString &prompt, const QString &caption);
}
