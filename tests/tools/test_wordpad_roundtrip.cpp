/*
 * A document is built through the toolbar and its dialogs, saved, reopened and saved under another
 * name, and the two files are compared byte for byte. Anything lost or reordered in reading or
 * writing shows up as a difference.
 */
#include "WordPadFixture.h"

#include "platform/DataRoot.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTextTable>

// A document made through the window: bold, colour, highlight, a 3 x 2 table and a
// picture; saved, reopened and saved again, it gives the same bytes.
TEST_F(WordPadTest, SavedReopenedAndSavedAgainToTheSameBytes) {
    // The picture must be in place before its dialog opens, as the test takes the first entry of
    // the file list.
    write(DataRoot::root() + "/photo.jpg", picture("JPEG", 64, 48));
    frmWPad &w = open();
    type("Titre ");
    select(0, 5);
    click("Bold");
    box().moveCursor(QTextCursor::End);
    type("rouge surligne été ☃ ");
    select(6, 11);
    // "Titre " fills 0 to 5, so "rouge" is 6 to 11 and "surligne" 12 to 20.
    colours.push_back(QColor(200, 0, 0));
    click("Color");
    select(12, 20);
    colours.push_back(QColor(255, 255, 0));
    click("HighLight");
    box().moveCursor(QTextCursor::End);
    click("Tab");
    frmWordPadTab &tab = Forms::get<frmWordPadTab>();
    tab.txtTab[0]->setText("3");
    tab.txtTab[1]->setText("2");
    QTest::mouseClick(tab.cmdOk, Qt::LeftButton);
    type("après");
    click("Img");
    frmWordPadImportImage &img = Forms::get<frmWordPadImportImage>();
    img.File1->setCurrentRow(0);
    QTest::mouseClick(img.cmdOk, Qt::LeftButton);

    const QString first = file("un.rtf");
    dialogs->answerText(first);
    w.MenuSave->trigger();
    const QByteArray bytes = read(first);
    ASSERT_FALSE(bytes.isEmpty());
    EXPECT_TRUE(bytes.contains("\\b Titre\\b0"));
    EXPECT_TRUE(bytes.contains("\\jpegblip"));
    // One per table row; the "\trowd" that opens a row does not contain "\row".
    EXPECT_EQ(bytes.count("\\row"), 3);

    dialogs->clear();
    w.MenuNew->trigger();
    dialogs->answerText(first);
    w.MenuOpen->trigger();
    EXPECT_FALSE(w.docModifie());
    EXPECT_TRUE(box().toPlainText().startsWith("Titre rouge surligne été ☃ "));
    const QString second = file("deux.rtf");
    dialogs->answerText(second);
    w.MenuSaveAs->trigger();
    EXPECT_EQ(read(second), bytes);
}
