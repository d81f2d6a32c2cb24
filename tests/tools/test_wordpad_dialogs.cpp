#include "WordPadFixture.h"

#include "platform/DataRoot.h"
#include "support/FormWaits.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTextBlock>
#include <QAbstractTextDocumentLayout>
#include <QTextTable>
#include <QWindow>

namespace {

QTextTable *onlyTable(QTextDocument *doc) {
    QTextTable *found = nullptr;
    for (auto it = doc->rootFrame()->begin(); !it.atEnd(); ++it)
        if (auto *t = qobject_cast<QTextTable *>(it.currentFrame()))
            found = t;
    return found;
}

}  // namespace

TEST_F(WordPadTest, TableDialogChecksItsFieldsAndKeepsThem) {
    frmWPad &w = open();
    click("Tab");
    frmWordPadTab &tab = Forms::get<frmWordPadTab>();
    EXPECT_TRUE(tab.isVisible());
    EXPECT_FALSE(w.isEnabled());
    EXPECT_EQ(tab.windowTitle(), "Dravost : Insérer un tableau");
    EXPECT_EQ(tab.txtTab[0]->text(), "2");
    EXPECT_EQ(tab.txtTab[1]->text(), "3");
    EXPECT_EQ(tab.txtTab[2]->text(), "3,5");
    EXPECT_TRUE(tab.OptLarg[0]->isChecked());
    EXPECT_FALSE(tab.txtTab[2]->isVisible());
    EXPECT_FALSE(tab.labcm->isVisible());
    EXPECT_TRUE(tab.LabMess->isVisible());
    EXPECT_EQ(tab.LabMess->text(), "En fonction de la largeur\nde la fenêtre\nactuellement affichée");
    QTest::mouseClick(tab.OptLarg[1], Qt::LeftButton);
    EXPECT_TRUE(tab.txtTab[2]->isVisible());
    EXPECT_FALSE(tab.LabMess->isVisible());
    QTest::mouseClick(tab.OptLarg[0], Qt::LeftButton);
    EXPECT_FALSE(tab.txtTab[2]->isVisible());

    struct Case {
        const char *rows, *cols;
        QString box;
    } cases[] = {
        {"abc", "3", "Erreur dans vos paramètres\n\nAssurez-vous d'avoir entré des nombres corrects( 2,5 ou 2.5 ? )"},
        {"2.5", "3", "Erreur dans vos paramètres\n\nAssurez-vous d'avoir entré des nombres corrects( 2,5 ou 2.5 ? )"},
        {"0", "3", "Les nombres doivent être >0 "},
        {"2", "256", "Nombre de lignes ou de colonnes maxi : 255"},
    };
    for (const Case &c : cases) {
        dialogs->clear();
        tab.txtTab[0]->setText(c.rows);
        tab.txtTab[1]->setText(c.cols);
        QTest::mouseClick(tab.cmdOk, Qt::LeftButton);
        ASSERT_EQ(dialogs->shown.size(), 1u) << c.rows;
        EXPECT_EQ(dialogs->shown[0].text, c.box);
        EXPECT_EQ(dialogs->shown[0].caption, "Corvane");
        EXPECT_EQ(dialogs->shown[0].style, int(Msg::OkOnly));
        EXPECT_TRUE(tab.isVisible());
        EXPECT_FALSE(w.isEnabled());
    }
    EXPECT_EQ(onlyTable(box().document()), nullptr);

    // The close box: no table, the editor enabled, the values kept for next time.
    tab.txtTab[0]->setText("4");
    tab.close();
    EXPECT_FALSE(tab.isVisible());
    EXPECT_TRUE(w.isEnabled());
    EXPECT_EQ(onlyTable(box().document()), nullptr);
    w.MenuTab->trigger();
    EXPECT_TRUE(tab.isVisible());
    EXPECT_EQ(tab.txtTab[0]->text(), "4");
    EXPECT_EQ(tab.txtTab[1]->text(), "256");
    tab.close();
}

// The fields are numbers as the user writes them: with the user's decimal
// separator, which the width shows from the start.
TEST_F(WordPadTest, TableDialogReadsNumbersWithTheUsersSeparator) {
    const QString notNumber = QStringLiteral(
        "Erreur dans vos paramètres\n\nAssurez-vous d'avoir entré des nombres corrects( 2,5 ou 2.5 ? )");
    const QLocale fr(QLocale::French, QLocale::France), en(QLocale::English, QLocale::UnitedStates);
    const struct {
        QLocale locale;
        const char *rows, *width;  // nullptr: the width as the dialog shows it first
        int tableRows;             // 0: refused with the box
        int cellTwips;
    } cases[] = {
        {fr, "2", nullptr, 2, 1984},
        {fr, "2,5", "1", 2, 566},
        {fr, "3,5", "3,5", 4, 1984},
        {fr, "2.5", "1", 0, 0},
        {fr, "2", "3.5", 0, 0},
        {en, "2", nullptr, 2, 1984},
        {en, "2.5", "1", 2, 566},
        {en, "3.5", "3.5", 4, 1984},
        {en, "2,5", "1", 0, 0},
        {en, "2", "3,5", 0, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.locale.name().toStdString() + " " + c.rows + " / " + (c.width ? c.width : "(first)"));
        UserLocale::setForTests(c.locale);
        dialogs->clear();
        open();
        click("Tab");
        frmWordPadTab &tab = Forms::get<frmWordPadTab>();
        EXPECT_EQ(tab.txtTab[2]->text(), "3" + c.locale.decimalPoint() + "5");
        tab.txtTab[0]->setText(c.rows);
        tab.txtTab[1]->setText("1");
        QTest::mouseClick(tab.OptLarg[1], Qt::LeftButton);
        if (c.width)
            tab.txtTab[2]->setText(c.width);
        QTest::mouseClick(tab.cmdOk, Qt::LeftButton);
        QTextTable *t = onlyTable(box().document());
        if (c.tableRows == 0) {
            ASSERT_EQ(dialogs->shown.size(), 1u);
            EXPECT_EQ(dialogs->shown[0].text, notNumber);
            EXPECT_TRUE(tab.isVisible());
            EXPECT_EQ(t, nullptr);
        } else {
            EXPECT_TRUE(dialogs->shown.empty()) << (dialogs->shown.empty() ? "" : dialogs->shown[0].text.toStdString());
            EXPECT_FALSE(tab.isVisible());
            ASSERT_NE(t, nullptr);
            EXPECT_EQ(t->rows(), c.tableRows);
            EXPECT_DOUBLE_EQ(t->format().columnWidthConstraints().at(0).rawValue(), c.cellTwips / 15.0);
        }
        // A fresh editor and dialog for the next case.
        Forms::unload<frmWordPadTab>();
        Forms::unload<frmWPad>();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(WordPadTest, TableGoesAtTheCaretInPlaceOfTheSelection) {
    frmWPad &w = open();
    type("avantXXapres");
    select(5, 7);
    click("Tab");
    frmWordPadTab &tab = Forms::get<frmWordPadTab>();
    tab.txtTab[0]->setText("3");
    tab.txtTab[1]->setText("2");
    QTest::mouseClick(tab.OptLarg[1], Qt::LeftButton);
    tab.txtTab[2]->setText("3,5");
    QTest::mouseClick(tab.cmdOk, Qt::LeftButton);
    EXPECT_TRUE(dialogs->shown.empty());
    EXPECT_FALSE(tab.isVisible());
    EXPECT_TRUE(w.isEnabled());
    EXPECT_TRUE(w.docModifie());

    QTextTable *t = onlyTable(box().document());
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->rows(), 3);
    EXPECT_EQ(t->columns(), 2);
    EXPECT_EQ(t->format().border(), 1);
    EXPECT_EQ(t->format().borderBrush().color(), QColor(Qt::black));
    EXPECT_DOUBLE_EQ(t->format().columnWidthConstraints().at(0).rawValue(), 1984 / 15.0);
    EXPECT_FALSE(box().toPlainText().contains("XX"));
    EXPECT_FALSE(box().toPlainText().contains("&#"));
    EXPECT_TRUE(box().toPlainText().startsWith("avant"));
    EXPECT_TRUE(box().toPlainText().endsWith("apres"));

    // Saved: the table's rows, edges and black borders.
    ASSERT_TRUE(w.SaveFile(file("t.rtf")));
    const QByteArray rtf = read(file("t.rtf"));
    EXPECT_EQ(rtf.count("\\row"), 3);
    EXPECT_TRUE(rtf.contains("\\trql\\trgaph10\\trpaddl10\\trpaddr10\\trpaddfl3\\trpaddfr3"));
    EXPECT_TRUE(rtf.contains("\\clbrdrr\\brdrw1\\brdrs\\brdrcf1\\clbrdrb\\brdrw1\\brdrs\\brdrcf1 \\cellx3968"));
    EXPECT_TRUE(rtf.contains("{\\colortbl ;\\red0\\green0\\blue0;}"));

    // Automatic width: shares of the box's width.
    box().moveCursor(QTextCursor::End);
    click("Tab");
    tab.txtTab[0]->setText("1");
    tab.txtTab[1]->setText("3");
    QTest::mouseClick(tab.OptLarg[0], Qt::LeftButton);
    QTest::mouseClick(tab.cmdOk, Qt::LeftButton);
    // Measured with the room of the vertical scroll bar kept, shown or not yet.
    const int bar = box().verticalScrollBar()->isVisible() ? 0 : box().verticalScrollBar()->sizeHint().width();
    const int w3 = int((box().viewport()->width() - bar - 2 * box().document()->documentMargin()) * 15 - 150) / 3;
    QTextTable *last = nullptr;
    for (auto it = box().document()->rootFrame()->begin(); !it.atEnd(); ++it)
        if (auto *tt = qobject_cast<QTextTable *>(it.currentFrame()))
            last = tt;
    ASSERT_NE(last, t);
    EXPECT_DOUBLE_EQ(last->format().columnWidthConstraints().at(2).rawValue(), w3 / 15.0);
}

// After "Tableau" and "Ok", what the user types goes into the new table's first
// cell: the focus is back in the text, whichever table came before.
TEST_F(WordPadTest, TypingAfterTheTableDialogGoesInTheNewTablesFirstCell) {
    const struct {
        const char *how;      // "menu" (Tableau) or "key" (the toolbar's Tab)
        const char *before;   // the document's text, typed
        int caret;            // where the table goes
    } cases[] = {
        {"menu", "", 0},
        {"key", "", 0},
        {"menu", "avantapres", 5},
        {"menu", "fin", 3},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.how) + " \"" + c.before + "\"");
        frmWPad &w = open();
        type(QString::fromLatin1(c.before));
        select(c.caret, c.caret);
        if (QString::fromLatin1(c.how) == "menu")
            w.MenuTab->trigger();
        else
            click("Tab");
        frmWordPadTab &tab = Forms::get<frmWordPadTab>();
        ASSERT_TRUE(waitForKeys(tab));
        tab.txtTab[0]->setText("2");
        tab.txtTab[1]->setText("3");
        QTest::mouseClick(tab.cmdOk, Qt::LeftButton);
        ASSERT_FALSE(tab.isVisible());
        EXPECT_TRUE(waitForKeys(w));

        QWidget *focus = QApplication::focusWidget();
        ASSERT_EQ(focus, &box()) << (focus ? focus->objectName().toStdString() : "no focus");
        QTest::keyClicks(&box(), "dans la case");
        QTextTable *t = onlyTable(box().document());
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->rows(), 2);
        QTextCursor first = t->cellAt(0, 0).firstCursorPosition();
        first.setPosition(t->cellAt(0, 0).lastCursorPosition().position(), QTextCursor::KeepAnchor);
        EXPECT_EQ(first.selectedText(), "dans la case");
        EXPECT_TRUE(box().toPlainText().startsWith(QString::fromLatin1(c.before).left(c.caret)));
        EXPECT_TRUE(box().toPlainText().endsWith(QString::fromLatin1(c.before).mid(c.caret)));

        Forms::unload<frmWPad>();  // a fresh editor for the next line
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Closed without a table, the dialog gives the keyboard back to the text, at the caret.
TEST_F(WordPadTest, TypingAfterTheTableDialogIsClosedGoesAtTheCaret) {
    frmWPad &w = open();
    type("ab");
    select(1, 1);
    w.MenuTab->trigger();
    frmWordPadTab &tab = Forms::get<frmWordPadTab>();
    ASSERT_TRUE(waitForKeys(tab));
    QTest::keyClick(tab.txtTab[0], Qt::Key_Escape);
    ASSERT_FALSE(tab.isVisible());
    EXPECT_TRUE(waitForKeys(w));
    ASSERT_EQ(QApplication::focusWidget(), &box());
    QTest::keyClicks(&box(), "X");
    EXPECT_EQ(box().toPlainText(), "aXb");
    EXPECT_EQ(onlyTable(box().document()), nullptr);
}

// Every opening of the table dialog takes the keyboard with the caret in its
// first field, as the first does, whatever had the focus when it last closed (Ok
// clicked, an option, Escape): it takes the digits typed and Return presses Ok.
TEST_F(WordPadTest, EachOpeningOfTheTableDialogTakesTheKeys) {
    frmWPad &w = open();
    type("ab");
    enum Leave { OkByMouse, OptionsThenEscape, Escape, Typed };
    const struct {
        const char *how;  // the toolbar's "Tab" or the menu's "Tableau"
        Leave leave;
    } rounds[] = {{"Tab", OkByMouse}, {"Tab", OptionsThenEscape}, {"menu", Escape}, {"Tab", Typed}, {"menu", Typed}};
    for (const auto &r : rounds) {
        SCOPED_TRACE(std::string(r.how) + " then " + std::to_string(int(r.leave)));
        box().moveCursor(QTextCursor::End);
        if (std::string(r.how) == "menu")
            w.MenuTab->trigger();
        else
            click("Tab");
        frmWordPadTab &tab = Forms::get<frmWordPadTab>();
        ASSERT_TRUE(waitForKeys(tab));
        EXPECT_EQ(QApplication::focusWidget(), tab.txtTab[0]);
        // Keys go to the window, which hands them to its focus, as the keyboard's do.
        switch (r.leave) {
        case OkByMouse:
            QTest::mouseClick(tab.cmdOk, Qt::LeftButton);
            break;
        case OptionsThenEscape:
            QTest::mouseClick(tab.OptLarg[1], Qt::LeftButton);
            QTest::mouseClick(tab.OptLarg[0], Qt::LeftButton);
            QTest::keyClick(tab.windowHandle(), Qt::Key_Escape);
            break;
        case Escape:
            QTest::keyClick(tab.windowHandle(), Qt::Key_Escape);
            break;
        case Typed:
            QTest::keyClick(tab.windowHandle(), Qt::Key_Backspace);
            QTest::keyClick(tab.windowHandle(), Qt::Key_4);
            EXPECT_EQ(tab.txtTab[0]->text(), "4");
            QTest::keyClick(tab.windowHandle(), Qt::Key_Return);
            break;
        }
        EXPECT_TRUE(dialogs->shown.empty());
        ASSERT_FALSE(tab.isVisible());
        ASSERT_TRUE(waitForKeys(w));
    }
    std::vector<int> rows;
    for (auto it = box().document()->rootFrame()->begin(); !it.atEnd(); ++it)
        if (auto *t = qobject_cast<QTextTable *>(it.currentFrame()))
            rows.push_back(t->rows());
    EXPECT_EQ(rows, (std::vector<int>{2, 4, 4}));
}

// A second table's first cell, not the first table's, takes what is typed.
TEST_F(WordPadTest, TypingAfterASecondTableGoesInTheSecond) {
    frmWPad &w = open();
    type("un");
    frmWordPadTab &tab = Forms::get<frmWordPadTab>();
    for (const char *text : {"premier", "second"}) {
        w.MenuTab->trigger();
        ASSERT_TRUE(waitForKeys(tab));
        tab.txtTab[0]->setText("1");
        tab.txtTab[1]->setText("2");
        QTest::mouseClick(tab.cmdOk, Qt::LeftButton);
        ASSERT_TRUE(waitForKeys(w));
        ASSERT_EQ(QApplication::focusWidget(), &box());
        QTest::keyClicks(&box(), text);
        box().moveCursor(QTextCursor::End);
    }
    std::vector<QTextTable *> tables;
    for (auto it = box().document()->rootFrame()->begin(); !it.atEnd(); ++it)
        if (auto *t = qobject_cast<QTextTable *>(it.currentFrame()))
            tables.push_back(t);
    ASSERT_EQ(tables.size(), 2u);
    const auto cellText = [](QTextTable *t) {
        QTextCursor c = t->cellAt(0, 0).firstCursorPosition();
        c.setPosition(t->cellAt(0, 0).lastCursorPosition().position(), QTextCursor::KeepAnchor);
        return c.selectedText();
    };
    EXPECT_EQ(cellText(tables[0]), "premier");
    EXPECT_EQ(cellText(tables[1]), "second");
}

TEST_F(WordPadTest, PictureDialogPreviewsAndInserts) {
    const QString work = DataRoot::root();
    QDir().mkpath(work + "/images/vacances");
    write(work + "/images/vacances/grande.jpg", picture("JPEG", 400, 300));
    write(work + "/petite.bmp", picture("BMP", 10, 20));
    write(work + "/faux.gif", "pas une image");
    write(work + "/ignoree.png", picture("PNG", 5, 5));

    frmWPad &w = open();
    type("ab");
    select(1, 1);
    QApplication::clipboard()->setText("presse-papiers de l'utilisateur");
    click("Img");
    frmWordPadImportImage &img = Forms::get<frmWordPadImportImage>();
    EXPECT_TRUE(img.isVisible());
    EXPECT_TRUE(w.isEnabled());
    EXPECT_EQ(img.windowTitle(), "Dravost : Insérer un champ Image");
    EXPECT_EQ(img.dirPath(), work);
    EXPECT_EQ(img.labImgPath->text(), "Formats .jpg .jpeg .gif ou .bmp\nLes images doivent être dans votre répertoire de travail");
    EXPECT_EQ(img.cmdRepWork->toolTip(), work);
    EXPECT_FALSE(img.cmdOk->isEnabled());
    QStringList files;
    for (int i = 0; i < img.File1->count(); ++i)
        files << img.File1->item(i)->text();
    EXPECT_EQ(files, (QStringList{"faux.gif", "petite.bmp"}));

    // A small picture in the working folder itself.
    img.File1->setCurrentRow(1);
    EXPECT_EQ(img.LabInfoSize->text(), "Taille 10 x 20");
    EXPECT_EQ(img.labImgPath->text(), "img->//petite.bmp");
    EXPECT_EQ(img.cmdOk->toolTip(), "Insère l'image sélectionnée :img->//petite.bmp");
    EXPECT_TRUE(img.cmdOk->isEnabled());
    EXPECT_TRUE(img.Image1->isVisibleTo(&img));
    EXPECT_EQ(img.Image1->geometry(), QRect(Form::tw(1432), Form::tw(3217), Form::tw(150), Form::tw(300)));

    // Not a picture: said so, Ok disabled, the size label as it was.
    img.File1->setCurrentRow(0);
    EXPECT_EQ(img.labImgPath->text(), "Format d'image non pris en charge");
    EXPECT_FALSE(img.cmdOk->isEnabled());
    EXPECT_FALSE(img.Image1->isVisibleTo(&img));
    EXPECT_EQ(img.LabInfoSize->text(), "Taille 10 x 20");

    // A large one below: reduced, the path from the working folder.
    img.setDirPath(work + "/images/vacances");
    EXPECT_EQ(img.cmdOk->toolTip(), "Copie la sélection dans le répertoire :" + work + "\\ImagesCopiees");
    img.File1->setCurrentRow(0);
    EXPECT_EQ(img.LabInfoSize->text(), "Taille 400 x 300 (affichée réduite)");
    EXPECT_EQ(img.labImgPath->text(), "img->/images/vacances/grande.jpg");
    EXPECT_EQ(img.Image1->size(), QSize(Form::tw(2580), Form::tw(1935)));

    // Inserted at the caret, twice; the clipboard is left alone; the dialog stays.
    QTest::mouseClick(img.cmdOk, Qt::LeftButton);
    QTest::mouseClick(img.cmdOk, Qt::LeftButton);
    EXPECT_TRUE(img.isVisible());
    EXPECT_EQ(box().toPlainText(), QString("a") + QChar(0xFFFC) + QChar(0xFFFC) + "b");
    EXPECT_EQ(QApplication::clipboard()->text(), "presse-papiers de l'utilisateur");
    QTextCursor at(box().document());
    at.setPosition(2);
    EXPECT_EQ(at.charFormat().property(Rtf::kPictureBytesProperty).toByteArray(),
              read(work + "/images/vacances/grande.jpg"));

    // Back to the working folder.
    QTest::mouseClick(img.cmdRepWork, Qt::LeftButton);
    EXPECT_EQ(img.dirPath(), work);
    EXPECT_FALSE(img.cmdOk->isEnabled());

    // Kept when closed and shown again; Ok disabled while no editor is open.
    img.File1->setCurrentRow(1);
    img.close();
    EXPECT_FALSE(img.isVisible());
    w.MenuImage->trigger();
    EXPECT_EQ(img.File1->currentItem()->text(), "petite.bmp");
    EXPECT_EQ(img.LabInfoSize->text(), "Taille 10 x 20");
    EXPECT_TRUE(img.cmdOk->isEnabled());
    dialogs->answer(Msg::No);
    w.close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(img.isVisible());
    img.show();
    EXPECT_FALSE(img.cmdOk->isEnabled());
}

TEST_F(WordPadTest, AVolumeThatCannotBeReadIsSaidSoAndTheFolderStays) {
    open();
    click("Img");
    frmWordPadImportImage &img = Forms::get<frmWordPadImportImage>();
    const QString before = img.dirPath();
    img.Drive1->addItem("/volume-absent", "/volume-absent");
    img.Drive1->setCurrentIndex(img.Drive1->count() - 1);
    ASSERT_EQ(dialogs->shown.size(), 1u);
    EXPECT_EQ(dialogs->shown[0].caption, "Dravost : Importer une Image");
    EXPECT_EQ(dialogs->shown[0].text, "Ce périphérique n'est pas accessible");
    EXPECT_EQ(img.dirPath(), before);
    EXPECT_NE(img.Drive1->currentData().toString(), "/volume-absent");
    EXPECT_FALSE(img.cmdOk->isEnabled());
}

// An automatic-width table long enough to bring the vertical scroll bar in still
// fits the box across: no horizontal scrolling, its right edge inside the text.
TEST_F(WordPadTest, AutomaticWidthTableFitsOnceTheScrollBarShows) {
    frmWPad &w = open();
    ASSERT_FALSE(box().verticalScrollBar()->isVisible());
    click("Tab");
    frmWordPadTab &tab = Forms::get<frmWordPadTab>();
    tab.txtTab[0]->setText("60");
    tab.txtTab[1]->setText("4");
    QTest::mouseClick(tab.OptLarg[0], Qt::LeftButton);
    QTest::mouseClick(tab.cmdOk, Qt::LeftButton);
    ASSERT_TRUE(w.isEnabled());
    QTextTable *t = onlyTable(box().document());
    ASSERT_NE(t, nullptr);
    EXPECT_TRUE(waitFor([&] { return box().verticalScrollBar()->isVisible(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(box().horizontalScrollBar()->maximum(), 0);
    const QRectF edge = box().document()->documentLayout()->frameBoundingRect(t);
    EXPECT_LE(edge.right(), box().viewport()->width() - box().document()->documentMargin())
        << edge.right() << " in " << box().viewport()->width();
}

// Escape closes each dialog as its close box does, wherever the focus is in it.
TEST_F(WordPadTest, EscapeClosesTheTableAndPictureDialogs) {
    frmWPad &w = open();
    click("Tab");
    frmWordPadTab &tab = Forms::get<frmWordPadTab>();
    ASSERT_TRUE(waitForKeys(tab));
    tab.txtTab[0]->setFocus();
    tab.txtTab[0]->setText("5");
    QTest::keyClick(tab.txtTab[0], Qt::Key_Escape);
    EXPECT_FALSE(tab.isVisible());
    EXPECT_TRUE(w.isEnabled());
    EXPECT_EQ(onlyTable(box().document()), nullptr);
    EXPECT_EQ(tab.txtTab[0]->text(), "5");

    click("Img");
    frmWordPadImportImage &img = Forms::get<frmWordPadImportImage>();
    ASSERT_TRUE(waitForKeys(img));
    for (QWidget *focus : std::initializer_list<QWidget *>{img.File1, img.TxtDest}) {
        if (!img.isVisible()) {
            w.MenuImage->trigger();
            ASSERT_TRUE(waitForKeys(img));
        }
        focus->setFocus();
        QTest::keyClick(focus, Qt::Key_Escape);
        EXPECT_FALSE(img.isVisible()) << focus->objectName().toStdString();
    }
    EXPECT_TRUE(Forms::exists<frmWordPadImportImage>());
}

// The size label shows its whole text, in the dialog, whatever the picture's size.
TEST_F(WordPadTest, PictureSizeLabelIsShownWhole) {
    const QString work = DataRoot::root();
    const QSize sizes[] = {{10, 20}, {400, 300}, {12000, 90}, {90, 9000}};
    for (const QSize &s : sizes)
        write(work + QStringLiteral("/p%1x%2.bmp").arg(s.width()).arg(s.height()),
              picture("BMP", s.width(), s.height()));
    open();
    click("Img");
    frmWordPadImportImage &img = Forms::get<frmWordPadImportImage>();
    ASSERT_EQ(img.File1->count(), int(std::size(sizes)));
    for (int i = 0; i < img.File1->count(); ++i) {
        img.File1->setCurrentRow(i);
        QLabel *label = img.LabInfoSize;
        ASSERT_TRUE(label->text().startsWith("Taille ")) << img.File1->item(i)->text().toStdString();
        const QRect needed = label->fontMetrics().boundingRect(
            QRect(0, 0, label->width(), 10000), int(label->alignment()) | (label->wordWrap() ? Qt::TextWordWrap : 0),
            label->text());
        EXPECT_LE(needed.width(), label->contentsRect().width()) << label->text().toStdString();
        EXPECT_LE(needed.height(), label->contentsRect().height()) << label->text().toStdString();
        EXPECT_TRUE(img.rect().contains(label->geometry())) << label->text().toStdString();
        EXPECT_FALSE(label->geometry().intersects(img.Image1->geometry())) << label->text().toStdString();
    }
}

// The table and picture dialogs are the editor's windows on the desktop, as its file,
// colour and font boxes are: each stays above the editor, a click on the greyed editor
// changing nothing; so again at the next opening, and with the next editor. Each opening
// still gives the dialog the keys, its owner having had them.
TEST_F(WordPadTest, TableAndPictureDialogsBelongToTheEditor) {
    for (int editor = 1; editor <= 2; ++editor) {
        SCOPED_TRACE(editor);
        frmWPad &w = open();
        for (int opening = 1; opening <= 2; ++opening) {
            SCOPED_TRACE(opening);
            click("Tab");
            frmWordPadTab &tab = Forms::get<frmWordPadTab>();
            ASSERT_TRUE(waitForKeys(tab));
            EXPECT_EQ(QApplication::activeWindow(), &tab);
            EXPECT_EQ(tab.windowHandle()->transientParent(), w.windowHandle());
            EXPECT_TRUE(tab.isEnabled());
            QTest::mouseClick(box().viewport(), Qt::LeftButton);
            EXPECT_FALSE(w.isEnabled());
            EXPECT_TRUE(tab.isVisible());
            EXPECT_EQ(tab.windowHandle()->transientParent(), w.windowHandle());
            tab.close();
            EXPECT_TRUE(w.isEnabled());

            click("Img");
            frmWordPadImportImage &img = Forms::get<frmWordPadImportImage>();
            ASSERT_TRUE(waitForKeys(img));
            EXPECT_EQ(QApplication::activeWindow(), &img);
            EXPECT_EQ(img.windowHandle()->transientParent(), w.windowHandle());
            // Desktops keep a window above its owner only when it is a dialog window.
            EXPECT_EQ(tab.windowHandle()->type(), Qt::Dialog);
            EXPECT_EQ(img.windowHandle()->type(), Qt::Dialog);
            // The picture dialog is not greyed with the editor behind the table dialog.
            click("Tab");
            EXPECT_TRUE(img.isEnabled());
            tab.close();
            img.close();
        }
        w.close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_FALSE(Forms::exists<frmWPad>());
        // The dialogs outlive the editor, with their fields.
        EXPECT_TRUE(Forms::exists<frmWordPadTab>());
        EXPECT_TRUE(Forms::exists<frmWordPadImportImage>());
    }
}
