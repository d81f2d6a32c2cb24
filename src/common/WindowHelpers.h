#pragma once
#include <QString>

class QWidget;

namespace AlwaysOnTheTop {
// Puts the window above all normal windows (or takes it back down), keeping position and size.
void SetTopMost(QWidget *window, bool actif);
}

namespace Transparence {
// 0 done, 1 opacity out of 0..255, 2 the desktop refused.
int MakeTransparent(QWidget *window, int opacite);
}

namespace modInputBoxPassWordApi {
// The input box with the typed characters masked: the text, or "CancelUserPassWord" on Cancel.
QString InputBoxPassWord(const QString &prompt, const QString &caption);
}
