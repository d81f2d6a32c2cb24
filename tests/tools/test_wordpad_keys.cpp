#include "WordPadFixture.h"

#include "platform/DataRoot.h"
#include "platform/Program.h"

#include <QDir>
#include <QListWidget>
#include <QMenu>
#include <QTextTable>
#include <QWindow>

// Keys are sent where the keyboard sends them: to the widget that has the focus.
namespace {

QWidget *keys() { return QApplication::focusWidget(); }

// What the tray's opener does: the single editor, created on first use, shown, brought
// forward and made the active window. (The tray itself starts the agenda, whose alerts
// would take the keys.)
frmWPad &showFromTray() {
    frmWPad &w = Forms::get<frmWPad>();
    w.show();
    w.raise();
    w.activateWindow();
    return w;
}

std::string nameOf(QWidget *w) { return w ? w->objectName().toStdString() : "(nothing)"; }

// One notch of the wheel towards the user, the pointer resting on the middle of `w`.
void wheelDown(QWidget *w) {
    const QPointF at(w->width() / 2.0, w->height() / 2.0);
    QWheelEvent e(at, w->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                  false);
    QApplication::sendEvent(w, &e);
}

// Counts the times a window is made the active one.
struct Activations : QObject {
    explicit Activations(QWidget &window) { window.installEventFilter(this); }
    bool eventFilter(QObject *, QEvent *e) override {
        if (e->type() == QEvent::WindowActivate)
            ++count;
        return false;
    }
    int count = 0;
};

}  // namespace

// Whenever the editor opens or shows a document, letters typed at once land in the text
// and the arrows move the caret: the font list, first in the window, neither takes them
// nor sets another font at the caret. Before each road the font list has the keys, as
// a click on it gives them (a new window has no such click).
TEST_F(WordPadTest, TypedKeysGoToTheTextWheneverADocumentIsShown) {
    const QString opened = file("ouvert.rtf");
    write(opened, "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs24 Texte ouvert\\par}");
    enum Road { NewWindow, ShownAgain, OpenByKey, OpenByButton, OpenCancelled, NewByKey, NewByMenu };
    const struct {
        const char *what;
        Road road;
        const char *expected;  // after "abc", Down, Page Down, Ctrl+End, "d"
    } roads[] = {
        {"a new window from the tray", NewWindow, "abcd"},
        {"shown again from the tray", ShownAgain, "abcd"},
        {"Ouvrir by Ctrl+O", OpenByKey, "abcTexte ouvertd"},
        {"Ouvrir by its toolbar key", OpenByButton, "abcTexte ouvertd"},
        {"Ouvrir cancelled", OpenCancelled, "abcd"},
        {"Nouveau by Ctrl+N", NewByKey, "abcd"},
        {"Nouveau by the menu", NewByMenu, "abcd"},
    };
    for (const auto &r : roads) {
        SCOPED_TRACE(r.what);
        dialogs->clear();
        frmWPad &w = showFromTray();
        ASSERT_TRUE(waitForKeys(w));
        if (r.road != NewWindow) {
            w.cmbFonts->setFocus(Qt::MouseFocusReason);
            ASSERT_EQ(keys(), w.cmbFonts);
        }
        switch (r.road) {
        case NewWindow:
            break;
        case ShownAgain:
            ASSERT_EQ(&showFromTray(), &w);
            break;
        case OpenByKey:
            dialogs->answerText(opened);
            QTest::keyClick(keys(), Qt::Key_O, Qt::ControlModifier);
            break;
        case OpenByButton:
            dialogs->answerText(opened);
            click("Open");
            break;
        case OpenCancelled:
            dialogs->answerCancel();
            QTest::keyClick(keys(), Qt::Key_O, Qt::ControlModifier);
            break;
        case NewByKey:
            QTest::keyClick(keys(), Qt::Key_N, Qt::ControlModifier);
            break;
        case NewByMenu:
            w.MenuNew->trigger();
            break;
        }
        ASSERT_TRUE(waitForKeys(w));
        const int font = w.cmbFonts->currentIndex();
        const QStringList families = box().currentCharFormat().fontFamilies().toStringList();
        ASSERT_EQ(keys(), &box()) << nameOf(keys());
        QTest::keyClicks(keys(), "abc");
        QTest::keyClick(keys(), Qt::Key_Down);
        QTest::keyClick(keys(), Qt::Key_PageDown);
        QTest::keyClick(keys(), Qt::Key_End, Qt::ControlModifier);
        QTest::keyClicks(keys(), "d");
        EXPECT_EQ(box().toPlainText(), QString::fromUtf8(r.expected));
        EXPECT_EQ(w.cmbFonts->currentIndex(), font);
        EXPECT_EQ(box().currentCharFormat().fontFamilies().toStringList(), families);
        EXPECT_EQ(keys(), &box()) << nameOf(keys());

        dialogs->answer(Msg::No);
        w.close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_FALSE(Forms::exists<frmWPad>());
    }
}

// Tab moves between the font lists and into the text; the toolbar's keys never take the
// keyboard (hidden while the window is resized, the toolbar would send them on to the font
// list); the wheel turned over a list that has not the keys changes nothing.
TEST_F(WordPadTest, TheFontListsTakeTheKeysOnlyWhenAsked) {
    frmWPad &w = open();
    QTest::mouseClick(box().viewport(), Qt::LeftButton);
    w.cmbFonts->setFocus(Qt::MouseFocusReason);
    QTest::keyClick(keys(), Qt::Key_Tab);
    EXPECT_EQ(keys(), w.cmbFontSize) << nameOf(keys());
    QTest::keyClick(keys(), Qt::Key_Tab);
    EXPECT_EQ(keys(), &box()) << nameOf(keys());
    // Backwards from the font list: past the toolbar, round to the text.
    w.cmbFonts->setFocus(Qt::MouseFocusReason);
    QTest::keyClick(keys(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(keys(), &box()) << nameOf(keys());
    for (QToolButton *b : w.Toolbar1->findChildren<QToolButton *>())
        EXPECT_EQ(b->focusPolicy(), Qt::NoFocus) << b->objectName().toStdString();

    QTest::keyClicks(keys(), "ab");
    for (QComboBox *list : {w.cmbFonts, w.cmbFontSize}) {
        SCOPED_TRACE(list->objectName().toStdString());
        const QTextCharFormat typed = box().currentCharFormat();
        const int at = list->currentIndex();
        wheelDown(list);
        EXPECT_EQ(list->currentIndex(), at);
        EXPECT_EQ(keys(), &box()) << nameOf(keys());
        EXPECT_EQ(box().currentCharFormat().fontFamilies().toStringList(), typed.fontFamilies().toStringList());
        EXPECT_EQ(box().currentCharFormat().fontPointSize(), typed.fontPointSize());
        // Clicked, the list answers the wheel: the next entry is set at the caret.
        list->setFocus(Qt::MouseFocusReason);
        wheelDown(list);
        EXPECT_EQ(list->currentIndex(), at + 1);
        EXPECT_EQ(keys(), &box()) << nameOf(keys());
    }
    EXPECT_EQ(box().currentCharFormat().fontFamilies().toStringList(), QStringList{w.cmbFonts->currentText()});
    EXPECT_EQ(box().currentCharFormat().fontPointSize(), w.cmbFontSize->currentText().toDouble());
}

// A click on the editor, greyed behind the table dialog, makes the desktop activate the
// editor; the dialog takes the keys back at once, in the field that had them, and the
// hand-over runs once per click: the dialog is activated once, the editor not again.
TEST_F(WordPadTest, TheTableDialogTakesTheKeysBackAfterAClickOnTheGreyedEditor) {
    frmWPad &w = open();
    QTest::mouseClick(box().viewport(), Qt::LeftButton);
    QTest::keyClicks(keys(), "ab");
    click("Tab");
    frmWordPadTab &tab = Forms::get<frmWordPadTab>();
    ASSERT_TRUE(waitForKeys(tab));
    ASSERT_EQ(keys(), tab.txtTab[0]);
    const struct {
        int field;          // the field that has the keys before the click
        const char *typed;  // then typed over its text
    } clicks[] = {{0, "4"}, {1, "5"}, {1, "2"}, {0, "3"}};
    for (const auto &c : clicks) {
        SCOPED_TRACE(c.field);
        QTest::mouseClick(tab.txtTab[c.field], Qt::LeftButton);
        ASSERT_EQ(keys(), tab.txtTab[c.field]) << nameOf(keys());
        Activations editorActivations(w), dialogActivations(tab);
        // The click on the greyed text, and the desktop's answer to it.
        QTest::mouseClick(box().viewport(), Qt::LeftButton);
        w.activateWindow();
        EXPECT_TRUE(waitFor([&] { return editorActivations.count > 0; }));
        ASSERT_TRUE(waitForKeys(tab));
        EXPECT_EQ(keys(), tab.txtTab[c.field]) << nameOf(keys());
        QTest::qWait(100);
        EXPECT_EQ(editorActivations.count, 1);
        EXPECT_EQ(dialogActivations.count, 1);
        QTest::keyClick(keys(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(keys(), c.typed);
    }
    EXPECT_EQ(tab.txtTab[0]->text(), "3");
    EXPECT_EQ(tab.txtTab[1]->text(), "2");
    EXPECT_FALSE(w.isEnabled());
    QTest::keyClick(keys(), Qt::Key_Return);
    ASSERT_FALSE(tab.isVisible());
    ASSERT_TRUE(waitForKeys(w));
    EXPECT_EQ(keys(), &box()) << nameOf(keys());
    QTextTable *t = box().textCursor().currentTable();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->rows(), 3);
    EXPECT_EQ(t->columns(), 2);
}

// Each opening of the picture dialog starts with the keys in its first field, the folder
// list, at the current folder: the arrows move in it at once, whatever had the keys when
// the dialog was last closed.
TEST_F(WordPadTest, EachOpeningOfThePictureDialogTakesTheKeysInItsFirstField) {
    const QString work = DataRoot::root();
    QDir().mkpath(work + "/images");
    frmWPad &w = open();
    frmWordPadImportImage *img = nullptr;
    enum Leave { Escape, FromTxtDest, FromFiles, EditorClicked };
    const struct {
        const char *how;  // the toolbar's "Img" or the menu's "Image"
        Leave leave;
    } rounds[] = {{"Img", Escape}, {"menu", FromTxtDest}, {"Img", FromFiles}, {"menu", EditorClicked}, {"Img", Escape}};
    for (const auto &r : rounds) {
        SCOPED_TRACE(std::string(r.how) + " then " + std::to_string(int(r.leave)));
        if (std::string(r.how) == "menu")
            w.MenuImage->trigger();
        else
            click("Img");
        img = &Forms::get<frmWordPadImportImage>();
        ASSERT_TRUE(waitForKeys(*img));
        ASSERT_EQ(keys(), img->Dir1) << nameOf(keys());
        const int row = img->Dir1->currentRow();
        ASSERT_GE(row, 0);
        QTest::keyClick(keys(), Qt::Key_Up);
        EXPECT_EQ(img->Dir1->currentRow(), row - 1);
        QTest::keyClick(keys(), Qt::Key_Down);
        EXPECT_EQ(img->Dir1->currentRow(), row);
        switch (r.leave) {
        case Escape:
            break;
        case FromTxtDest:
            QTest::mouseClick(img->TxtDest, Qt::LeftButton);
            break;
        case FromFiles:
            QTest::mouseClick(img->File1->viewport(), Qt::LeftButton);
            break;
        case EditorClicked:
            // The editor, left enabled, takes the keys when clicked; the dialog stays.
            QTest::mouseClick(box().viewport(), Qt::LeftButton);
            w.activateWindow();
            ASSERT_TRUE(waitForKeys(w));
            img->activateWindow();
            ASSERT_TRUE(waitForKeys(*img));
            img->TxtDest->setFocus(Qt::MouseFocusReason);
            break;
        }
        QTest::keyClick(keys(), Qt::Key_Escape);
        ASSERT_FALSE(img->isVisible());
        // The desktop gives the keys back to the editor under the dialog.
        w.activateWindow();
        ASSERT_TRUE(waitForKeys(w));
    }
}

// The question asked when the editor closes, or the program quits or the session ends,
// bears the editor's own title, which names the document; Nouveau and Ouvrir ask under
// theirs.
TEST_F(WordPadTest, TheCloseQuestionBearsTheEditorsTitle) {
    const QString saved = file("garde.rtf");
    const QString opened = file("ouvert.rtf");
    write(opened, "{\\rtf1\\ansi Ouvert\\par}");
    enum Doc { Untitled, Saved, Opened };
    enum Way { Close, Quit, SessionEnd };
    const struct {
        Doc doc;
        Way way;
        QString caption;
    } cases[] = {
        {Untitled, Close, "Dravost: Assitant - DocumentSansTitre.rtf"},
        {Untitled, Quit, "Dravost: Assitant - DocumentSansTitre.rtf"},
        {Untitled, SessionEnd, "Dravost: Assitant - DocumentSansTitre.rtf"},
        {Saved, Close, "Dravost : Assistant - " + saved},
        {Saved, Quit, "Dravost : Assistant - " + saved},
        {Opened, Close, "Dravost : Assistant - " + opened},
        {Opened, SessionEnd, "Dravost : Assistant - " + opened},
    };
    struct Request : Program::SessionEndRequest {
        bool allowsInteraction() override { return true; }
        void cancel() override { cancelled = true; }
        void release() override {}
        bool cancelled = false;
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.caption.toStdString() + " " + std::to_string(int(c.way)));
        frmWPad &w = open();
        QTest::mouseClick(box().viewport(), Qt::LeftButton);
        if (c.doc == Saved) {
            QTest::keyClicks(keys(), "x");
            ASSERT_TRUE(w.SaveFile(saved));
        } else if (c.doc == Opened) {
            dialogs->answerText(opened);
            w.MenuOpen->trigger();
        }
        QTest::keyClicks(keys(), "change");
        ASSERT_TRUE(w.docModifie());
        ASSERT_EQ(w.windowTitle(), c.caption);
        dialogs->clear();
        dialogs->answer(Msg::Cancel);
        Request session;
        bool leaves = true;
        switch (c.way) {
        case Close: leaves = w.close(); break;
        case Quit: leaves = Program::mayEnd(); break;
        case SessionEnd:
            Program::answerSessionEnd(session);
            leaves = !session.cancelled;
            break;
        }
        EXPECT_FALSE(leaves);
        ASSERT_EQ(dialogs->shown.size(), 1u);
        EXPECT_EQ(dialogs->shown[0].caption, c.caption);
        EXPECT_EQ(dialogs->shown[0].text, "Voulez-vous d'avoir enregistrer les changements ?");
        EXPECT_EQ(dialogs->shown[0].style, int(Msg::YesNoCancel));
        ASSERT_TRUE(Forms::exists<frmWPad>());

        // Nouveau asks under its own title.
        dialogs->clear();
        dialogs->answer(Msg::Cancel);
        w.MenuNew->trigger();
        ASSERT_EQ(dialogs->shown.size(), 1u);
        EXPECT_EQ(dialogs->shown[0].caption, "Dravost : Nouveau document");

        dialogs->answer(Msg::No);
        EXPECT_TRUE(w.close());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_FALSE(Forms::exists<frmWPad>());
    }
}

// A close asked while the question is already open (the program quitting meanwhile, the
// session ending, a second close) asks nothing more; a quit then is refused, and the
// question already open decides, once.
TEST_F(WordPadTest, ACloseAskedWhileTheQuestionIsOpenAsksNothingMore) {
    enum First { CloseFirst, NewFirst, QuitFirst };
    enum Then { CloseAgain, Quit };
    const struct {
        const char *what;
        First first;
        Then then;
        Msg::Answer answer;  // to the one question
        bool editorStays;
    } cases[] = {
        {"close, then a quit, answered No", CloseFirst, Quit, Msg::No, false},
        {"close, then a second close, answered Cancel", CloseFirst, CloseAgain, Msg::Cancel, true},
        {"Nouveau, then a quit, answered Cancel", NewFirst, Quit, Msg::Cancel, true},
        {"quit, then a close, answered No", QuitFirst, CloseAgain, Msg::No, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        dialogs->clear();
        frmWPad &w = open();
        QTest::mouseClick(box().viewport(), Qt::LeftButton);
        QTest::keyClicks(keys(), "brouillon");
        int nested = 0;
        bool nestedLeaves = true;
        dialogs->onShow = [&](const ShownDialog &) {
            if (nested++)
                return;
            nestedLeaves = c.then == Quit ? Program::mayEnd() : w.close();
        };
        dialogs->answer(c.answer);
        bool leaves = false;
        switch (c.first) {
        case CloseFirst: leaves = w.close(); break;
        case NewFirst: w.MenuNew->trigger(); break;
        case QuitFirst: leaves = Program::mayEnd(); break;
        }
        dialogs->onShow = nullptr;
        EXPECT_EQ(dialogs->shown.size(), 1u);
        if (c.then == Quit) {
            EXPECT_FALSE(nestedLeaves);
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(Forms::exists<frmWPad>(), c.editorStays);
        if (c.first != NewFirst) {
            EXPECT_EQ(leaves, !c.editorStays);
        }
        if (Forms::exists<frmWPad>()) {
            EXPECT_EQ(box().toPlainText(), "brouillon");
            dialogs->answer(Msg::No);
            w.close();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
}
