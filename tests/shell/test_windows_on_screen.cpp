// The windows a user found partly below the screen on a busy desktop open whole
// inside its free area, at their own size: the desktop places them late, near
// the bottom-left corner, and each comes back inside.
#include "ShellFixture.h"

#include "services/frmBackUp.h"
#include "services/message.h"
#include "tools/frmAZ.h"
#include "tools/frmWordPadImportImage.h"

#include <QAction>
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

#include <functional>

namespace {

QRect libre() { return QGuiApplication::primaryScreen()->availableGeometry(); }

Form &shown(Form &w) {
    w.show();
    return w;
}

}  // namespace

TEST_F(ShellTest, TheWindowsFoundBelowTheScreenOpenWholeInsideItsFreeArea) {
    frmMain &m = start();
    struct Cas {
        const char *quoi;
        std::function<Form &()> ouvrir;  // as its menu item or button does
    } cas[] = {
        {"Dravost : Insérer un champ Image", []() -> Form & { return shown(Forms::get<frmWordPadImportImage>()); }},
        {"Calcul formules Excel", []() -> Form & { return shown(Forms::get<frmAZ>()); }},
        {"back_up, première ouverture",
         [&m]() -> Form & {
             m.findChild<QAction *>(QStringLiteral("MenuBackUp"))->trigger();
             return Forms::get<frmBackUp>();
         }},
        {"rapport de sauvegarde", []() -> Form & { return shown(Forms::get<message>()); }},
    };
    const QRect l = libre();
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.quoi);
        Form *w = &c.ouvrir();
        ASSERT_TRUE(w->isVisible());
        const QSize taille = w->size();
        // The desktop, busy, puts the window where it found room, past the bottom,
        // after the window's first look at its place.
        pumpEvents(Form::kDesktopPlacementDelayMs + 100);
        w->windowHandle()->setPosition(l.left() + 2, l.bottom() - taille.height() / 3);
        // It comes back once the move has settled; a loaded test machine may take longer.
        auto settled = [&] {
            const QRect f = w->frameGeometry();
            return f.height() <= l.height() ? f.bottom() == l.bottom() : f.top() == l.top();
        };
        for (int waited = 0; waited < 3000 && !settled(); waited += 20)
            pumpEvents(20);
        const QRect cadre = w->frameGeometry();
        EXPECT_EQ(w->size(), taille);
        EXPECT_EQ(w->geometry().left(), l.left() + 2);
        if (cadre.height() <= l.height()) {
            EXPECT_TRUE(l.contains(cadre)) << cadre.top() << ".." << cadre.bottom();
            EXPECT_EQ(cadre.bottom(), l.bottom());  // only as far as needed
        } else {
            EXPECT_EQ(cadre.top(), l.top());  // its title bar on the screen
        }
        w->hide();
    }
}
