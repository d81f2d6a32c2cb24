/*
 * The tests type into the editor, select by character position and press toolbar buttons or menu
 * entries, then compare the document's formats with what the toolbar shows. The colour and font
 * dialogs are scripted: a test pushes onto `colours` or sets `font` before the click that opens
 * one, and a dialog with nothing prepared counts as cancelled. `colourDialogs` and `fontDialogs`
 * count the openings, so a step can show that no dialog came up. Steps inside a test depend on
 * their order, because selections, remembered colours and counts carry over from one to the next.
 */
#include "WordPadFixture.h"
#include "support/FormWaits.h"

#include <QApplication>
#include <QClipboard>
#include <QFontDatabase>
#include <QMimeData>
#include <QTextBlock>
#include <QTextTable>

namespace {
// A cursor's charFormat() describes the character just before its position, so position 9 in
// "normal gras" reads the "r" at index 8. Checks therefore use a position at least one past the
// start of the run they are about.
QTextCharFormat formatAt(QTextEdit &box, int position) {
    QTextCursor c(box.document());
    c.setPosition(position);
    return c.charFormat();
}
}  // namespace

TEST_F(WordPadTest, BoldItalicUnderlineAndTheMixedState) {
    frmWPad &w = open();
    type("normal gras");
    select(7, 11);
    click("Bold");
    EXPECT_EQ(formatAt(box(), 9).fontWeight(), QFont::Bold);
    EXPECT_EQ(formatAt(box(), 3).fontWeight(), QFont::Normal);
    EXPECT_TRUE(w.button("Bold")->isChecked());
    EXPECT_FALSE(w.button("Bold")->isMixed());

    select(0, 11);  // half bold
    EXPECT_TRUE(w.button("Bold")->isMixed());
    EXPECT_FALSE(w.button("Bold")->isChecked());
    click("Bold");  // a mixed selection becomes bold throughout
    EXPECT_FALSE(w.button("Bold")->isMixed());
    EXPECT_TRUE(w.button("Bold")->isChecked());
    EXPECT_EQ(formatAt(box(), 3).fontWeight(), QFont::Bold);
    // The selection is bold throughout by now, so this click takes bold off the whole of it,
    // "gras" included.
    click("Bold");
    EXPECT_EQ(formatAt(box(), 9).fontWeight(), QFont::Normal);

    // Each key is put on "normal" only. The whole line then reads as mixed, while a selection
    // inside "gras" must be neither checked nor mixed, which tells plainly off from partly on.
    for (const char *key : {"Italic", "Under"}) {
        select(0, 6);
        click(key);
        EXPECT_TRUE(w.button(key)->isChecked()) << key;
        select(0, 11);
        EXPECT_TRUE(w.button(key)->isMixed()) << key;
        select(8, 9);
        EXPECT_FALSE(w.button(key)->isChecked()) << key;
        EXPECT_FALSE(w.button(key)->isMixed()) << key;
    }
    EXPECT_TRUE(formatAt(box(), 3).fontItalic());
    EXPECT_TRUE(formatAt(box(), 3).fontUnderline());
    EXPECT_TRUE(w.docModifie());
}

TEST_F(WordPadTest, AlignmentGroupMayShowNonePressed) {
    frmWPad &w = open();
    type("un");
    QTest::keyClick(&box(), Qt::Key_Return);
    type("deux");
    EXPECT_TRUE(w.button("Left")->isChecked());
    click("Center");
    EXPECT_TRUE(w.button("Center")->isChecked());
    EXPECT_FALSE(w.button("Left")->isChecked());
    select(0, 1);
    EXPECT_TRUE(w.button("Left")->isChecked());
    // The paragraph break sits at index 2, so 0 to 5 takes all of "un" and only part of "deux".
    select(0, 5);  // two alignments: none pressed
    EXPECT_FALSE(w.button("Left")->isChecked());
    EXPECT_FALSE(w.button("Center")->isChecked());
    EXPECT_FALSE(w.button("Right")->isChecked());
    click("Right");
    // Both paragraphs must move, though the second was only partly selected. The mask leaves out
    // the vertical flags that alignment() may also carry.
    EXPECT_EQ(box().document()->begin().blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    EXPECT_EQ(box().document()->lastBlock().blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
}

TEST_F(WordPadTest, FontListsFollowTheSelection) {
    frmWPad &w = open();
    w.cmbFonts->insertItem(0, "Arial");  // whatever this desktop has, the list holds these two
    w.cmbFonts->insertItem(1, "Courier");
    type("abcdef");
    select(3, 6);
    w.cmbFonts->setCurrentIndex(1);
    // Qt sends activated() only for a user's choice, not for setCurrentIndex(), so the test emits
    // it by hand.
    Q_EMIT w.cmbFonts->activated(1);
    // The end of this test needs 13 to be missing from the size list. When it is missing, 14 is
    // chosen; otherwise the first entry is.
    w.cmbFontSize->setCurrentIndex(w.cmbFontSize->findText("13") < 0 ? w.cmbFontSize->findText("14") : 0);
    Q_EMIT w.cmbFontSize->activated(w.cmbFontSize->currentIndex());
    // Position 5 reads "e", inside the selection; position 2 below reads "b", which must keep the
    // font it was typed in.
    EXPECT_EQ(formatAt(box(), 5).fontFamilies().toStringList().value(0), "Courier");
    EXPECT_EQ(formatAt(box(), 5).fontPointSize(), 14.0);
    EXPECT_EQ(formatAt(box(), 2).fontFamilies().toStringList().value(0), "Arial");

    select(0, 1);
    EXPECT_EQ(w.cmbFonts->currentText(), "Arial");
    EXPECT_EQ(w.cmbFontSize->currentText(), "12");
    EXPECT_FALSE(w.cmbFonts->property("grey").toBool());
    select(0, 6);  // two fonts, two sizes: grey, the current items stay
    EXPECT_TRUE(w.cmbFonts->property("grey").toBool());
    EXPECT_TRUE(w.cmbFontSize->property("grey").toBool());
    EXPECT_EQ(w.cmbFontSize->currentText(), "12");
    // Choosing there applies to the whole selection.
    Q_EMIT w.cmbFonts->activated(1);
    // "a" was still Arial before this choice, so Courier here shows that choosing from a grey list
    // reaches the part that differed.
    EXPECT_EQ(formatAt(box(), 1).fontFamilies().toStringList().value(0), "Courier");
    // A size that is not in the list greys it.
    QTextCharFormat odd;
    odd.setFontPointSize(13);
    // The selection still covers all six letters, so the whole text becomes size 13. The grey
    // state checked next thus comes from the missing list entry and not from a mixture of sizes.
    box().mergeCurrentCharFormat(odd);
    select(1, 2);
    EXPECT_TRUE(w.cmbFontSize->property("grey").toBool());
    // The mirror's own moves do not count as changes.
    w.SaveFile(file("m.rtf"));
    // These two selections make the lists follow the caret after a save, and nothing else touches
    // the document before the check.
    select(0, 3);
    select(4, 5);
    EXPECT_FALSE(w.docModifie());
}

namespace {
// The colour the window shows at the middle of a swatch, as painted on screen
// (invalid when the swatch is not on screen at all), once the toolbar is laid out.
QColor shownColour(frmWPad &w, QWidget *swatch) {
    waitFor([&] { return w.Toolbar1->isVisible(); });
    if (!swatch->isVisible())
        return QColor();
    // The whole window is grabbed, not the swatch alone, so a swatch covered by a sibling gives
    // the colour that really lies on top.
    const QImage shot = w.grab().toImage();
    // mapTo() answers in logical pixels while the image is in device pixels: at a ratio of 2, the
    // point (10, 5) is read at (20, 10).
    const QPoint at = swatch->mapTo(&w, swatch->rect().center()) * shot.devicePixelRatio();
    return shot.rect().contains(at) ? QColor(shot.pixel(at)) : QColor();
}
}  // namespace

TEST_F(WordPadTest, ColourAndHighlightRememberTheirChoice) {
    frmWPad &w = open();
    type("rouge jaune");
    // Colour face before any choice: the dialog; Cancel applies nothing.
    select(0, 5);
    click("Color");
    EXPECT_EQ(colourDialogs, 1);
    EXPECT_EQ(w.derniereCouleur(), -1);
    EXPECT_TRUE(w.PictureColor->isHidden());
    colours.push_back(QColor(255, 0, 0));
    click("Color");
    EXPECT_EQ(formatAt(box(), 2).foreground().color(), QColor(255, 0, 0));
    // The remembered colour is a number with red in the lowest byte: red is 255, blue is 255 *
    // 65536 = 16711680, and yellow is 255 + 255 * 256 = 65535. Before any choice it is -1.
    EXPECT_EQ(w.derniereCouleur(), 255.0);
    EXPECT_FALSE(w.PictureColor->isHidden());
    EXPECT_EQ(w.PictureColor->palette().color(QPalette::Window), QColor(255, 0, 0));
    EXPECT_EQ(shownColour(w, w.PictureColor), QColor(255, 0, 0));
    // Afterwards the face applies it without a dialog; the arrow always asks.
    select(6, 11);
    click("Color");
    EXPECT_EQ(colourDialogs, 2);
    EXPECT_EQ(formatAt(box(), 8).foreground().color(), QColor(255, 0, 0));
    colours.push_back(QColor(0, 0, 255));
    clickArrow("Color");
    EXPECT_EQ(colourDialogs, 3);
    EXPECT_EQ(formatAt(box(), 8).foreground().color(), QColor(0, 0, 255));
    EXPECT_EQ(w.derniereCouleur(), 16711680.0);

    // Highlight: the same rules, and the swatch applies the remembered one.
    colours.push_back(QColor(255, 255, 0));
    select(6, 11);
    click("HighLight");
    EXPECT_EQ(formatAt(box(), 8).background().color(), QColor(255, 255, 0));
    EXPECT_EQ(w.dernierSurlignage(), 65535);
    EXPECT_FALSE(w.PictureHighLight->isHidden());
    EXPECT_EQ(shownColour(w, w.PictureHighLight), QColor(255, 255, 0));
    // Showing the second swatch must neither hide nor repaint the first, which still has the blue
    // chosen last.
    EXPECT_EQ(shownColour(w, w.PictureColor), QColor(0, 0, 255));
    select(0, 2);
    QTest::mouseClick(w.PictureHighLight, Qt::LeftButton);
    EXPECT_EQ(formatAt(box(), 1).background().color(), QColor(255, 255, 0));
    select(2, 4);
    QTest::mouseClick(w.PictureColor, Qt::LeftButton);
    EXPECT_EQ(formatAt(box(), 3).foreground().color(), QColor(0, 0, 255));
    // Four openings in all: the cancelled one, red, blue by the arrow, and yellow. The clicks on
    // the swatches added none.
    EXPECT_EQ(colourDialogs, 4);

    // The saved file: the colour table as the editor writes it, black first.
    ASSERT_TRUE(w.SaveFile(file("c.rtf")));
    const QByteArray rtf = read(file("c.rtf"));
    EXPECT_TRUE(rtf.contains("{\\colortbl ;\\red0\\green0\\blue0;")) << rtf.constData();
    EXPECT_TRUE(rtf.contains("\\highlight")) << rtf.constData();
    // Only "ro" and "jaune" are highlighted, so the letters between them need the highlight
    // switched off in the file.
    EXPECT_TRUE(rtf.contains("\\highlight0")) << rtf.constData();
}

TEST_F(WordPadTest, HighlightKeepsPicturesTablesAndFormattingInTheSelection) {
    frmWPad &w = open();
    type("avant ");
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    box().textCursor().insertText("gras", bold);
    ASSERT_TRUE(w.insertPicture(picture("PNG", 30, 20)));
    box().textCursor().insertTable(1, 2);
    box().moveCursor(QTextCursor::End);
    type("fin");
    // characterCount() includes the final paragraph mark, so one less is the last position a
    // cursor can take.
    const int end = box().document()->characterCount() - 1;
    select(0, end);
    colours.push_back(QColor(0, 255, 0));
    click("HighLight");
    EXPECT_EQ(formatAt(box(), 8).fontWeight(), QFont::Bold);
    EXPECT_EQ(formatAt(box(), 8).background().color(), QColor(0, 255, 0));
    int pictures = 0, tables = 0;
    // A picture is a fragment of its own with an image format, so the walk over blocks and
    // fragments counts it even if the text around it changed.
    for (QTextBlock b = box().document()->begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            pictures += it.fragment().charFormat().isImageFormat();
    // The root frame yields blocks and child frames in turn. currentFrame() is null for a block,
    // and the cast then adds nothing.
    for (auto it = box().document()->rootFrame()->begin(); !it.atEnd(); ++it)
        tables += qobject_cast<QTextTable *>(it.currentFrame()) != nullptr;
    EXPECT_EQ(pictures, 1);
    EXPECT_EQ(tables, 1);
    EXPECT_FALSE(box().toPlainText().contains("&#"));
    // An empty selection: the text typed there is highlighted.
    box().moveCursor(QTextCursor::End);
    colours.push_back(QColor(255, 0, 255));
    // The face would apply the green remembered above without asking; the arrow is what opens the
    // dialog for the new colour.
    clickArrow("HighLight");
    type("z");
    EXPECT_EQ(formatAt(box(), box().document()->characterCount() - 1).background().color(), QColor(255, 0, 255));
}

TEST_F(WordPadTest, FontDialogSetsTheSelectionButNotTheRememberedColour) {
    frmWPad &w = open();
    type("police");
    select(0, 6);
    w.MenuFont->trigger();  // cancelled: nothing
    EXPECT_EQ(fontDialogs, 1);
    EXPECT_EQ(formatAt(box(), 3).fontFamilies().toStringList().value(0), "Arial");
    QFont f("Courier", 20);
    f.setBold(true);
    f.setItalic(true);
    f.setUnderline(true);
    f.setStrikeOut(true);
    font = frmWPad::FontChoice{f, QColor(0, 128, 0)};
    w.MenuFont->trigger();
    const QTextCharFormat c = formatAt(box(), 3);
    EXPECT_EQ(c.fontFamilies().toStringList().value(0), "Courier");
    EXPECT_EQ(c.fontPointSize(), 20.0);
    EXPECT_EQ(c.foreground().color(), QColor(0, 128, 0));
    EXPECT_EQ(c.fontWeight(), QFont::Bold);
    EXPECT_TRUE(c.fontItalic() && c.fontUnderline() && c.fontStrikeOut());
    // The text is green now, yet nothing is remembered: the dialog's colour belongs to the
    // selection alone, and the swatch stays hidden.
    EXPECT_EQ(w.derniereCouleur(), -1);
    EXPECT_TRUE(w.PictureColor->isHidden());
}

TEST_F(WordPadTest, DateAndTimeMarkersReplaceTheSelection) {
    open();
    type("xx");
    select(0, 2);
    click("Date");
    box().moveCursor(QTextCursor::End);
    click("Time");
    // The markers stay in the text as literal characters, and the first has taken the place of
    // "xx".
    EXPECT_EQ(box().toPlainText(), "&#date#&#time#");
}

// A family the desktop has from two foundries ("C059 [urw]", "C059 [UKWN]") is one
// entry of the font list, and the document names the family, chosen from the list
// or from the font dialog.
TEST_F(WordPadTest, FontListHoldsOneEntryAFamilyAndDocumentsNameTheFamily) {
    QString tagged;
    for (const QString &f : QFontDatabase::families())
        if (f.endsWith(']') && f.contains(" [") && tagged.isEmpty())
            tagged = f;
    if (tagged.isEmpty())
        GTEST_SKIP() << "this desktop has no family from two foundries";
    // The cut is made at the last " [", so "C059 [urw]" gives "C059".
    const QString family = tagged.left(tagged.lastIndexOf(" ["));

    frmWPad &w = open();
    QStringList entries;
    for (int i = 0; i < w.cmbFonts->count(); ++i)
        entries << w.cmbFonts->itemText(i);
    EXPECT_EQ(entries.filter(" [").size(), 0) << entries.filter(" [").join(", ").toStdString();
    EXPECT_EQ(entries.count(family), 1);
    QStringList once = entries;
    once.removeDuplicates();
    EXPECT_EQ(once.size(), entries.size());
    QStringList sorted = entries;
    // sort() compares by character code, capitals before small letters, and the list must already
    // be in that order.
    sorted.sort();
    EXPECT_EQ(sorted, entries);

    type("liste dialogue");
    select(0, 5);
    const int at = w.cmbFonts->findText(family);
    ASSERT_GE(at, 0);
    w.cmbFonts->setCurrentIndex(at);
    Q_EMIT w.cmbFonts->activated(at);
    select(6, 14);
    // The dialog's font carries the tagged name on purpose: the tag must be gone by the time the
    // family reaches the document. "liste" got its font from the list, "dialogue" gets it from
    // here.
    font = frmWPad::FontChoice{QFont(tagged, 14), QColor(0, 0, 0)};
    w.MenuFont->trigger();
    EXPECT_EQ(formatAt(box(), 8).fontFamilies().toStringList().value(0), family);
    select(1, 2);
    EXPECT_EQ(w.cmbFonts->currentText(), family);
    EXPECT_FALSE(w.cmbFonts->property("grey").toBool());

    ASSERT_TRUE(w.SaveFile(file("familles.rtf")));
    const QByteArray rtf = read(file("familles.rtf"));
    EXPECT_TRUE(rtf.contains(" " + family.toLatin1() + ";}")) << rtf.constData();
    // The typed text has no bracket, so one found in the file could only come from a family name.
    EXPECT_FALSE(rtf.contains("[")) << rtf.constData();
}
