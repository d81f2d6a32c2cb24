/*
 * Tests the window helpers against real Qt widgets: keeping a window on top, setting its opacity,
 * asking for a password and moving a window back onto the screen. Most tests show a widget, wait
 * until it is exposed, record its geometry, call the helper and then compare the widget's state
 * with that record. Small QWidget subclasses count events, so a test can also notice side effects
 * that the final state would hide. The password test instead queues an answer in the fixture's
 * dialogs object and reads back what was asked.
 */
#include "common/WindowHelpers.h"
#include "support/TestEnv.h"

#include <QMouseEvent>
#include <QPushButton>
#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QWindow>
#include <QWidget>

using AlwaysOnTheTop::SetTopMost;
using Transparence::MakeTransparent;
using modInputBoxPassWordApi::InputBoxPassWord;

namespace {
class WindowHelpersTest : public CorvaneTest {};

// A window that counts the clicks it receives.
class Cible : public QWidget {
public:
    int clics = 0;
protected:
    void mousePressEvent(QMouseEvent *) override { ++clics; }
};

// A window that counts how often it is hidden and shown.
class Comptee : public QWidget {
public:
    // Kept apart from visibility because a window that is hidden and shown again ends up visible,
    // and isVisible() alone would miss it.
    int caches = 0;
    int montres = 0;
protected:
    void hideEvent(QHideEvent *) override { ++caches; }
    void showEvent(QShowEvent *) override { ++montres; }
};
}  // namespace

TEST_F(WindowHelpersTest, SetTopMostKeepsAVisibleWindowInPlace) {
    Comptee w;
    w.setGeometry(120, 80, 300, 200);
    w.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&w));
    // Read after exposure, not copied from setGeometry, since the desktop may have placed the
    // window elsewhere.
    const QRect avant = w.geometry();

    SetTopMost(&w, true);
    // The flag lives in two places, the widget and its QWindow. Both are checked, as one can
    // change without the other.
    EXPECT_TRUE(waitFor([&] { return w.windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint); }));
    EXPECT_TRUE(w.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(w.windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(w.geometry(), avant);

    SetTopMost(&w, true);  // again: nothing changes
    EXPECT_TRUE(w.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(w.geometry(), avant);

    SetTopMost(&w, false);
    EXPECT_TRUE(waitFor([&] { return !w.windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint); }));
    EXPECT_FALSE(w.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_FALSE(w.windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(w.geometry(), avant);
    // Never hidden and shown again: a window's show handlers run once.
    EXPECT_EQ(w.caches, 0);
    // The single show comes from w.show() above. QWidget::setWindowFlags hides a visible window,
    // so a helper built on it would need a second show and give 1 hide and 2 shows here.
    EXPECT_EQ(w.montres, 1);
}

TEST_F(WindowHelpersTest, SetTopMostOnAHiddenWindowTakesEffectWhenShown) {
    QWidget w;
    w.setGeometry(50, 60, 200, 100);
    w.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&w));
    const QRect avant = w.geometry();
    // Shown once before hiding, so the native window already exists when the flag changes.
    w.hide();

    SetTopMost(&w, true);
    EXPECT_FALSE(w.isVisible());  // stays hidden
    w.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&w));
    EXPECT_TRUE(w.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(w.windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(w.geometry(), avant);

    // Never shown, so there is no QWindow to inspect yet: until show() only the widget's own flags
    // can be checked.
    QWidget jamaisMontree;
    jamaisMontree.resize(240, 130);
    SetTopMost(&jamaisMontree, true);
    EXPECT_FALSE(jamaisMontree.isVisible());
    EXPECT_EQ(jamaisMontree.size(), QSize(240, 130));
    EXPECT_TRUE(jamaisMontree.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    // Moved between two flag changes: the position must survive switching off and on again, and
    // still hold at the first show.
    jamaisMontree.move(70, 90);
    SetTopMost(&jamaisMontree, false);
    SetTopMost(&jamaisMontree, true);
    jamaisMontree.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&jamaisMontree));
    EXPECT_EQ(jamaisMontree.geometry(), QRect(70, 90, 240, 130));
    EXPECT_TRUE(jamaisMontree.windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint));

    SetTopMost(nullptr, true);  // no window: nothing to do
}

TEST_F(WindowHelpersTest, MakeTransparentRangeAndOpacity) {
    QWidget w;
    w.setGeometry(10, 10, 100, 100);
    w.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&w));

    struct Cas {
        int opacite;
        // 0 when the value is applied, 1 when it lies outside 0 to 255.
        int statut;
        double attendue;
    } cas[] = {
        {128, 0, 128 / 255.0}, {256, 1, 128 / 255.0}, {-1, 1, 128 / 255.0}, {255, 0, 1.0},
        {0, 0, 0.0},           {32767, 1, 0.0},       {-32768, 1, 0.0},
    };
    // The order of the rows matters, as they share one window and a refused value leaves the
    // previous opacity. 256 and -1 still read 128/255, about 0.502, and 32767 still reads the 0
    // set just before it.
    for (const auto &c : cas) {
        EXPECT_EQ(MakeTransparent(&w, c.opacite), c.statut) << c.opacite;
        // The tolerance is below one step of 1/255, about 0.0039, so a neighbouring value fails.
        EXPECT_NEAR(w.windowOpacity(), c.attendue, 0.002) << c.opacite;
    }
    // The about box fades in by repeated calls with growing values.
    for (int o = 0; o <= 255; o += 15)
        EXPECT_EQ(MakeTransparent(&w, o), 0);
    // 255 is 17 times 15, so the loop ends exactly on opaque.
    EXPECT_NEAR(w.windowOpacity(), 255 / 255.0, 0.002);

    // Declared after its parent, so it is destroyed first and the parent never deletes a stack
    // object.
    QPushButton enfant(&w);
    EXPECT_EQ(MakeTransparent(&enfant, 100), 2);  // not a window of its own
    EXPECT_EQ(MakeTransparent(nullptr, 100), 2);
}

TEST_F(WindowHelpersTest, FullyTransparentWindowStaysInPlaceAndTakesInput) {
    Cible w;
    w.setGeometry(40, 40, 200, 150);
    w.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&w));
    const QRect avant = w.geometry();
    EXPECT_EQ(MakeTransparent(&w, 0), 0);
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(w.geometry(), avant);
    // Through the window itself, as the desktop delivers a click.
    ASSERT_NE(w.windowHandle(), nullptr);
    QMouseEvent appui(QEvent::MouseButtonPress, QPointF(20, 20), QPointF(20, 20), w.mapToGlobal(QPointF(20, 20)),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    // sendEvent delivers before returning, so the count can be read at once.
    QApplication::sendEvent(w.windowHandle(), &appui);
    EXPECT_EQ(w.clics, 1);
}

TEST_F(WindowHelpersTest, InputBoxPassWordMasksAndTellsCancelFromEmpty) {
    // The answer must be queued before the call that consumes it.
    dialogs->answerText("secret");
    EXPECT_EQ(InputBoxPassWord("Mot de passe FTP :", "Connexion FTP"), "secret");
    ASSERT_EQ(dialogs->shown.size(), 1u);
    EXPECT_EQ(dialogs->shown[0].kind, ShownDialog::Password);
    EXPECT_EQ(dialogs->shown[0].text, "Mot de passe FTP :");
    EXPECT_EQ(dialogs->shown[0].caption, "Connexion FTP");
    EXPECT_EQ(dialogs->shown[0].proposed, "");

    dialogs->answerCancel();
    // Cancelling returns this fixed text, which keeps it distinct from an empty password, returned
    // as "".
    EXPECT_EQ(InputBoxPassWord("p", "c"), "CancelUserPassWord");
    dialogs->answerText("");
    EXPECT_EQ(InputBoxPassWord("p", "c"), "");
}

TEST_F(WindowHelpersTest, KeepOnScreenBringsBackAWindowThatSticksOutAndLeavesOneThatFits) {
    // QRect::right() is left + width - 1, so a window 200 wide touches the right edge when its
    // left is right() - 199; likewise bottom() - 99 for a height of 100. A window taller than the
    // area cannot fit, and its top edge wins.
    const QRect libre = QGuiApplication::primaryScreen()->availableGeometry();
    struct Cas {
        const char *quoi;
        QRect avant;
        QPoint apres;  // top-left corner once checked
    } cas[] = {
        {"tient", QRect(libre.left() + 40, libre.top() + 30, 200, 100), QPoint(libre.left() + 40, libre.top() + 30)},
        {"coin bas-droit exact", QRect(libre.right() - 199, libre.bottom() - 99, 200, 100),
         QPoint(libre.right() - 199, libre.bottom() - 99)},
        {"dépasse en bas", QRect(libre.left() + 2, libre.bottom() - 60, 200, 100),
         QPoint(libre.left() + 2, libre.bottom() - 99)},
        {"dépasse à droite", QRect(libre.right() - 50, libre.top() + 10, 200, 100),
         QPoint(libre.right() - 199, libre.top() + 10)},
        {"dépasse en haut à gauche", QRect(libre.left() - 30, libre.top() - 20, 200, 100), libre.topLeft()},
        {"plus haute que l'écran", QRect(libre.left() + 10, libre.top() + 50, 200, libre.height() + 40),
         QPoint(libre.left() + 10, libre.top())},
    };
    for (const auto &c : cas) {
        // A fresh widget that is never shown has no frame yet, so frameGeometry() equals
        // geometry() and exact corners can be compared.
        QWidget w;
        w.setGeometry(c.avant);
        keepOnScreen(&w);
        EXPECT_EQ(w.frameGeometry().topLeft(), c.apres) << c.quoi;
        EXPECT_EQ(w.size(), c.avant.size()) << c.quoi;
    }
    // Once shown, with whatever frame the desktop gives.
    QWidget montree;
    // The last row would be at bottom() + 119, so the window must move up.
    montree.setGeometry(libre.left() + 2, libre.bottom() - 80, 300, 200);
    montree.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&montree));
    keepOnScreen(&montree);
    // The frame's size depends on the desktop, so the test asks for containment rather than an
    // exact corner.
    EXPECT_TRUE(libre.contains(montree.frameGeometry())) << montree.frameGeometry().y();
    EXPECT_EQ(montree.size(), QSize(300, 200));

    QWidget parent;
    QWidget enfant(&parent);
    enfant.setGeometry(5000, 5000, 10, 10);
    keepOnScreen(&enfant);  // not a window: stays where its parent put it
    EXPECT_EQ(enfant.pos(), QPoint(5000, 5000));
    keepOnScreen(nullptr);
}
