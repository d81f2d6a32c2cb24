// Where the program's windows appear: a window shown partly off its screen
// comes back inside the free area, one that fits stays where it was put.
#include "support/FormWaits.h"
#include "support/TestEnv.h"

#include "common/Forms.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QWindow>

namespace {

class FormsTest : public CorvaneTest {};

class Essai : public Form {};

QRect libre() { return QGuiApplication::primaryScreen()->availableGeometry(); }

}  // namespace

TEST_F(FormsTest, AWindowShownPastTheBottomOfTheScreenComesBackInside) {
    const QRect l = libre();
    struct Cas {
        const char *quoi;
        QRect place;
    } cas[] = {
        {"bas à gauche, comme le rapport de sauvegarde", QRect(l.left() + 2, l.bottom() - 250, 460, 330)},
        {"bas à droite", QRect(l.right() - 300, l.bottom() - 200, 441, 321)},
        {"à droite", QRect(l.right() - 100, l.top() + 20, 300, 200)},
    };
    for (const auto &c : cas) {
        Essai f;
        f.setGeometry(c.place);
        // A place the program gave is checked as the window appears, not later.
        f.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&f)) << c.quoi;
        EXPECT_TRUE(l.contains(f.frameGeometry())) << c.quoi;
        EXPECT_EQ(f.size(), c.place.size()) << c.quoi;
        // Moved only as far as needed: it touches the edge it stuck out of.
        EXPECT_TRUE(f.frameGeometry().bottom() == l.bottom() || f.frameGeometry().right() == l.right()) << c.quoi;
    }
}

TEST_F(FormsTest, AWindowThatFitsIsNotMoved) {
    const QRect l = libre();
    Essai f;
    f.setGeometry(l.left() + 30, l.top() + 40, 200, 120);
    EXPECT_TRUE(showAndWaitPlacement(f, [&] { f.show(); }));
    EXPECT_EQ(f.geometry(), QRect(l.left() + 30, l.top() + 40, 200, 120));
    f.hide();
    EXPECT_TRUE(showAndWaitPlacement(f, [&] { f.show(); }));
    EXPECT_EQ(f.geometry(), QRect(l.left() + 30, l.top() + 40, 200, 120));
}

TEST_F(FormsTest, APlaceChosenByTheDesktopIsCheckedOnceTheWindowIsMapped) {
    const QRect l = libre();
    Essai f;
    f.resize(300, 200);
    EXPECT_TRUE(showAndWaitPlacement(f, [&] {
        f.show();
        // The desktop puts the window where it likes once it has mapped it.
        f.windowHandle()->setPosition(l.left() + 2, l.bottom() - 100);
    }));
    EXPECT_TRUE(l.contains(f.frameGeometry())) << f.frameGeometry().y();
    EXPECT_EQ(f.size(), QSize(300, 200));
}

TEST_F(FormsTest, APlaceALoadedDesktopGivesLateIsCheckedTooButNotTheUsersLaterMoves) {
    const QRect l = libre();
    // A busy desktop maps the window and places it after the first check has run.
    for (int retard : {Form::kDesktopPlacementDelayMs + 100, 1500}) {
        Essai f;
        f.resize(300, 200);
        EXPECT_TRUE(showAndWaitPlacement(f, [&] { f.show(); }));
        pumpEvents(retard - Form::kDesktopPlacementDelayMs);
        f.windowHandle()->setPosition(l.left() + 40, l.bottom() - 120);
        // Back once the move has settled; a loaded test machine may take longer.
        for (int waited = 0; waited < 3000 && f.frameGeometry().bottom() != l.bottom(); waited += 20)
            pumpEvents(20);
        EXPECT_TRUE(l.contains(f.frameGeometry())) << retard << " ms: " << f.frameGeometry().y();
        EXPECT_EQ(f.size(), QSize(300, 200)) << retard;
        EXPECT_EQ(f.frameGeometry().bottom(), l.bottom()) << retard;  // only as far as needed
        EXPECT_EQ(f.geometry().left(), l.left() + 40) << retard;
    }
    // Once the window has settled, a place partly off the screen is the user's choice.
    Essai f;
    f.resize(300, 200);
    EXPECT_TRUE(showAndWaitPlacement(f, [&] { f.show(); }));
    pumpEvents(Form::kDesktopPlacementLimitMs + 100);
    f.windowHandle()->setPosition(l.left() + 40, l.bottom() - 120);
    pumpEvents(Form::kDesktopPlacementDelayMs);
    EXPECT_EQ(f.geometry().top(), l.bottom() - 120);
}

TEST_F(FormsTest, AWindowTallerThanTheScreenShowsItsTitleBar) {
    const QRect l = libre();
    Essai f;
    f.setGeometry(l.left() + 20, l.top() + 60, 200, l.height() + 50);
    f.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&f));
    EXPECT_EQ(f.frameGeometry().top(), l.top());
    EXPECT_EQ(f.height(), l.height() + 50);
}
