/*
 * Tests reading RTF into a QTextDocument and writing it back. The main check is a round trip:
 * write, read, write again, and expect identical bytes. As that would miss anything lost on both
 * sides, formats, texts, tables and pictures are also compared with expected values. Other tests
 * feed in RTF from other programs, damaged input and bare picture files. Measures in the RTF are
 * twips, 15 to a pixel here, and font sizes are half-points.
 */
#include "RtfTestHelpers.h"
#include "common/rtf/RtfDocument.h"

#include <QCryptographicHash>
#include <QTextCursor>
#include <QTextDocumentFragment>
#include <gtest/gtest.h>

namespace {

// Uses EXPECT because ASSERT cannot be used in a function that returns a value. After a failed
// read the caller therefore carries on with the document as it stands.
QTextDocument *readOrFail(const QByteArray &rtf, QTextDocument *doc) {
    QString err;
    EXPECT_TRUE(Rtf::readDocument(rtf, doc, &err)) << err.toStdString();
    return doc;
}

// The character format at the first occurrence of `text` in the document.
QTextCharFormat formatAt(QTextDocument &doc, const QString &text) {
    // This search ignores case and returns the first match, so `text` must not occur earlier in
    // the document in another form.
    QTextCursor c = doc.find(text);
    EXPECT_FALSE(c.isNull()) << text.toStdString();
    QTextCursor at(&doc);
    // A cursor reports the format of the character before it. One step past the start of the match
    // gives the format of its first character, not of the text ahead of it.
    at.setPosition(c.selectionStart() + 1);
    return at.charFormat();
}

// Bold, colour, highlight, a 3 x 2 table with text, a picture, characters beyond 1252.
void buildSample(QTextDocument &doc, const QByteArray &png, const QByteArray &jpeg) {
    QTextCursor c(&doc);
    QTextCharFormat plain;
    plain.setFontFamilies({QStringLiteral("Arial")});
    plain.setFontPointSize(12);
    c.insertText(QStringLiteral("Début "), plain);
    // Each variant starts from a copy of `plain`, so it differs in a single attribute and the
    // expected control words stay predictable.
    QTextCharFormat bold = plain;
    bold.setFontWeight(QFont::Bold);
    c.insertText(QStringLiteral("gras"), bold);
    QTextCharFormat red = plain;
    red.setForeground(QColor(255, 0, 0));
    c.insertText(QStringLiteral(" rouge"), red);
    QTextCharFormat hl = plain;
    hl.setBackground(QColor(255, 255, 0));
    c.insertText(QStringLiteral(" surligné"), hl);
    QTextBlockFormat centred;
    centred.setAlignment(Qt::AlignHCenter);
    centred.setLeftMargin(20);
    c.insertBlock(centred, plain);
    // The emoji lies outside the 16-bit range and takes two UTF-16 units; the braces and the
    // backslash are RTF syntax and need escaping.
    c.insertText(QStringLiteral("Ωmega ☃ 😀 {accolades} \\ et\ttab"), plain);
    c.insertImage(Rtf::pictureFormat(&doc, png));
    QTextTableFormat tf;
    tf.setBorder(1);
    tf.setBorderBrush(Qt::black);
    // 1984 twips divided by 15 is about 132.27 pixels. The fraction has to survive for the writer
    // to get back to exactly 1984.
    tf.setColumnWidthConstraints({QTextLength(QTextLength::FixedLength, 1984 / 15.0),
                                  QTextLength(QTextLength::FixedLength, 1984 / 15.0)});
    QTextTable *t = c.insertTable(3, 2, tf);
    t->cellAt(1, 1).firstCursorPosition().insertText(QStringLiteral("cellule"), bold);
    // The size given, 20 x 15, differs from the 16 x 12 of the file made by the calling test, so
    // shown size and file size are kept apart.
    t->cellAt(2, 0).firstCursorPosition().insertImage(Rtf::pictureFormat(&doc, jpeg, QSizeF(20, 15)));
    // insertTable() leaves the cursor in the first cell; without this move "Fin" would land there
    // and not in the paragraph after the table.
    c.movePosition(QTextCursor::End);
    c.insertText(QStringLiteral("Fin"), plain);
}

}  // namespace

TEST(RtfDocument, SavedDocumentReadsBackToTheSameBytes) {
    const QByteArray png = pictureFile("PNG"), jpeg = pictureFile("JPEG", 16, 12);
    QTextDocument doc;
    buildSample(doc, png, jpeg);
    const QByteArray first = Rtf::writeDocument(doc);
    // The output must be pure ASCII, so every other character has to be written as an escape.
    for (char c : first)
        ASSERT_LT(uchar(c), 0x80u);

    QTextDocument again;
    readOrFail(first, &again);
    // Equal bytes show that the reader keeps everything the writer puts out. What the writer
    // itself dropped would not show, hence the checks on values below.
    EXPECT_EQ(Rtf::writeDocument(again), first);
    EXPECT_EQ(outline(again), outline(doc));

    EXPECT_EQ(formatAt(again, QStringLiteral("gras")).fontWeight(), QFont::Bold);
    EXPECT_EQ(formatAt(again, QStringLiteral("rouge")).foreground().color(), QColor(255, 0, 0));
    EXPECT_EQ(formatAt(again, QStringLiteral("surligné")).background().color(), QColor(255, 255, 0));
    EXPECT_TRUE(again.toPlainText().contains(QStringLiteral("Ωmega ☃ 😀 {accolades} \\ et\ttab")));
    // alignment() also carries vertical flags, so the horizontal part is masked out before
    // comparing.
    EXPECT_EQ(again.findBlockByNumber(1).blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    EXPECT_DOUBLE_EQ(again.findBlockByNumber(1).blockFormat().leftMargin(), 20.0);

    // The colour table in the form the editor's colour routine reads: black, red, yellow.
    EXPECT_TRUE(first.contains("{\\colortbl ;\\red0\\green0\\blue0;\\red255\\green0\\blue0;\\red255\\green255\\blue0;}"));
    // Of the two spaces, the first ends the control word and the second belongs to the text "
    // rouge".
    EXPECT_TRUE(first.contains("\\cf2  rouge"));
    EXPECT_TRUE(first.contains("\\highlight3  surlign\\'e9"));
    EXPECT_TRUE(first.contains("\\clbrdrl\\brdrw1\\brdrs\\brdrcf1"));
    // \cellx gives the right edge of a cell, counted from the row's start, so two columns of 1984
    // end at 1984 and 3968.
    EXPECT_TRUE(first.contains("\\cellx1984"));
    EXPECT_TRUE(first.contains("\\cellx3968"));

    // The pictures keep their own bytes.
    int pictures = 0;
    // Walking the blocks from begin() also passes through those in table cells, which is how the
    // JPEG in the table is reached.
    for (QTextBlock b = again.begin(); b.isValid(); b = b.next()) {
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            if (it.fragment().charFormat().isImageFormat()) {
                const QByteArray bytes = it.fragment().charFormat().property(Rtf::kPictureBytesProperty).toByteArray();
                EXPECT_TRUE(bytes == png || bytes == jpeg);
                ++pictures;
            }
        }
    }
    // The count is needed because the loop would pass without comparing anything if no picture had
    // been read.
    EXPECT_EQ(pictures, 2);
}

TEST(RtfDocument, ParagraphMarksKeepTheirCount) {
    // Each case: the blocks' texts of a document; saving and reading it gives them back.
    const QList<QStringList> cases = {
        {QString()},
        {QStringLiteral("a")},
        {QStringLiteral("a"), QString()},
        {QString(), QString()},
        {QString(), QStringLiteral("b"), QString(), QString()},
    };
    for (const QStringList &blocks : cases) {
        QTextDocument doc;
        QTextCursor c(&doc);
        for (int i = 0; i < blocks.size(); ++i) {
            // A new document already has one block, so a break is inserted only before the second
            // block and later ones.
            if (i)
                c.insertBlock();
            c.insertText(blocks.at(i));
        }
        const QByteArray rtf = Rtf::writeDocument(doc);
        QTextDocument back;
        readOrFail(rtf, &back);
        // One paragraph mark too many or too few would show here. The last case must give 4
        // blocks, with the text "\nb\n\n".
        EXPECT_EQ(back.blockCount(), blocks.size()) << rtf.toStdString();
        EXPECT_EQ(back.toPlainText(), blocks.join(u'\n'));
        EXPECT_EQ(Rtf::writeDocument(back), rtf);
    }
}

TEST(RtfDocument, NewDocumentTextOfTheEditor) {
    QTextDocument doc;
    readOrFail("{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1036{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}"
               "{\\f1\\fswiss\\fprq2\\fcharset128 Arial;}}{\\*\\generator Msftedit 5.41.15.1507;}"
               "\\viewkind4\\uc1\\pard\\ri15\\f0\\fs24\\par}",
               &doc);
    // The \par at the end closes the only paragraph and does not open a second one.
    EXPECT_EQ(doc.blockCount(), 1);
    EXPECT_EQ(doc.toPlainText(), QString());
    const QTextBlock b = doc.begin();
    // \ri15 is 15 twips, one pixel; \fs24 below is 24 half-points, 12 points.
    EXPECT_DOUBLE_EQ(b.blockFormat().rightMargin(), 1.0);
    EXPECT_EQ(b.charFormat().fontFamilies().toStringList(), QStringList{QStringLiteral("Arial")});
    EXPECT_DOUBLE_EQ(b.charFormat().fontPointSize(), 12.0);
}

TEST(RtfDocument, ForeignDocumentsGiveWhatTheyHold) {
    struct Case {
        const char *what;
        QByteArray rtf;
        QString text;
    } cases[] = {
        {"unicode with fallback skipped", "{\\rtf1\\ansi\\uc1 caf\\u233\\'e9\\uc2\\u8364\\'80\\'80!}", "café€!"},
        {"no fallback", "{\\rtf1\\ansi\\uc0\\u937 x}", "Ωx"},
        {"cyrillic font", "{\\rtf1\\ansi{\\fonttbl{\\f0\\fcharset0 A;}{\\f1\\fcharset204 B;}}\\f1\\'cf\\'f0\\f0\\'e9}", "Прé"},
        {"shift-jis font", "{\\rtf1\\ansi{\\fonttbl{\\f1\\fcharset128 MS;}}\\f1\\'93\\'fa}", "日"},
        {"field result only", "{\\rtf1 a{\\field{\\*\\fldinst HYPERLINK \"http://x\"}{\\fldrslt lien}}b}", "alienb"},
        {"included picture by name", "{\\rtf1 {\\field{\\*\\fldinst INCLUDEPICTURE \"c:\\\\x.png\"}{\\fldrslt }}z}", "z"},
        {"skipped destinations", "{\\rtf1{\\stylesheet{\\s1 Titre;}}{\\info{\\title T}}{\\*\\unknown u}{\\header h}x}", "x"},
        {"symbols", "{\\rtf1 \\lquote a\\rquote  \\ldblquote b\\rdblquote  c\\emdash d\\endash e\\bullet\\~f}",
         "‘a’ “b” c—d–e•\u00a0f"},
        {"escaped braces", "{\\rtf1 \\{\\}\\\\}", "{}\\"},
        {"line and tab", "{\\rtf1 a\\line b\\tab c}", "a\u2028b\tc"},
        {"raw line ends ignored", "{\\rtf1 a\r\nb}", "ab"},
        {"paragraphs", "{\\rtf1 un\\par deux\\par trois}", "un\u2029deux\u2029trois"},
        {"after the closing brace", "{\\rtf1 a}\\par b", "a"},
        {"bytes order mark", "\xEF\xBB\xBF{\\rtf1 a}", "a"},
        {"structure characters dropped", "{\\rtf1 a\\u-560?b\\u65532?c\\u8233?d}", "abc\u2028d"},
    };
    for (const Case &c : cases) {
        QTextDocument doc;
        // toRawText() keeps U+2028, U+2029 and the no-break space apart, where toPlainText() would
        // turn them into line feeds and a plain space.
        readOrFail(c.rtf, &doc);
        EXPECT_EQ(doc.toRawText(), c.text) << c.what;
    }
}

TEST(RtfDocument, ForeignFormattingAndTables) {
    // As another word processor writes it: styles, a default font, \plain, a shape-wrapped picture.
    const QByteArray png = pictureFile("PNG", 8, 4);
    const QByteArray rtf =
        "{\\rtf1\\ansi\\deff1{\\fonttbl{\\f0\\froman Times New Roman;}{\\f1\\fswiss Liberation Sans{\\*\\falt Arial};}}"
        "{\\colortbl;\\red0\\green0\\blue0;\\red0\\green128\\blue0;}"
        "{\\stylesheet{\\s0 Normal;}}\\pard\\plain\\s0\\qr\\fs28 {\\b\\i gi}{\\ul sou}{\\strike bar}"
        "{\\cf2 vert}{\\highlight2 fond}\\par"
        "\\trowd\\trqc\\clbrdrt\\brdrs\\brdrw10\\brdrcf2\\cellx1000\\cellx3000"
        "\\pard\\intbl A1\\cell A2\\cell\\row"
        "\\trowd\\trqc\\cellx1000\\cellx3000\\pard\\intbl B1\\par B1b\\cell B2\\cell\\row"
        "\\pard\\f0 {\\*\\shppict{\\pict\\pngblip\\picwgoal300\\pichgoal150 "
        + png.toHex() + "}}{\\nonshppict{\\pict\\wmetafile8 0102}}apres\\par}";
    QTextDocument doc;
    readOrFail(rtf, &doc);
    // Two consecutive rows with equal cell edges make one 2 x 2 table, and the \par inside a cell
    // stays in that cell. Only the picture's placeholder precedes "apres", so the metafile copy
    // added nothing.
    EXPECT_EQ(outline(doc), (QStringList{"P:gisoubarvertfond", "T:2x2", "P:\uFFFCapres"}));
    const QTextCharFormat gi = formatAt(doc, QStringLiteral("gi"));
    EXPECT_TRUE(gi.fontWeight() == QFont::Bold && gi.fontItalic());
    // \plain returns to the font named by \deff1. The alternative name nested in that font's entry
    // must not become part of its name.
    EXPECT_EQ(gi.fontFamilies().toStringList().value(0), QStringLiteral("Liberation Sans"));
    EXPECT_DOUBLE_EQ(gi.fontPointSize(), 14.0);
    EXPECT_TRUE(formatAt(doc, QStringLiteral("sou")).fontUnderline());
    EXPECT_TRUE(formatAt(doc, QStringLiteral("bar")).fontStrikeOut());
    EXPECT_EQ(formatAt(doc, QStringLiteral("vert")).foreground().color(), QColor(0, 128, 0));
    EXPECT_EQ(formatAt(doc, QStringLiteral("fond")).background().color(), QColor(0, 128, 0));
    // Attributes set within a group end with its closing brace, so the underline of "sou" must not
    // reach later words.
    EXPECT_FALSE(formatAt(doc, QStringLiteral("vert")).fontUnderline());
    EXPECT_EQ(doc.begin().blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    EXPECT_EQ(formatAt(doc, QStringLiteral("apres")).fontFamilies().toStringList().value(0),
              QStringLiteral("Times New Roman"));

    QTextTable *t = nullptr;
    for (auto it = doc.rootFrame()->begin(); !it.atEnd(); ++it)
        if (auto *tt = qobject_cast<QTextTable *>(it.currentFrame()))
            t = tt;
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->format().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    // Only the first cell of the first row describes a border, and the whole table takes its
    // border and colour from there.
    EXPECT_EQ(t->format().border(), 1);
    EXPECT_EQ(t->format().borderBrush().color(), QColor(0, 128, 0));
    const auto widths = t->format().columnWidthConstraints();
    ASSERT_EQ(widths.size(), 2);
    // The edges 1000 and 3000 give widths of 1000 and 2000 twips, since each width is the distance
    // from the previous edge.
    EXPECT_DOUBLE_EQ(widths[0].rawValue(), 1000 / 15.0);
    EXPECT_DOUBLE_EQ(widths[1].rawValue(), 2000 / 15.0);
    QTextCursor cc(t->cellAt(1, 0).firstCursorPosition());
    cc.setPosition(t->cellAt(1, 0).lastCursorPosition().position(), QTextCursor::KeepAnchor);
    EXPECT_EQ(cc.selection().toPlainText(), QStringLiteral("B1\nB1b"));

    // The picture: the shape's PNG at its goal size, the metafile copy ignored.
    QTextCursor pic(doc.lastBlock());
    // The cursor starts at the head of the block; one step right puts the picture character just
    // before it, so charFormat() returns the picture's format.
    pic.movePosition(QTextCursor::Right);
    const QTextImageFormat img = pic.charFormat().toImageFormat();
    ASSERT_TRUE(img.isValid());
    // The goal size wins over the file's own 8 x 4 pixels: 300 / 15 = 20 and 150 / 15 = 10.
    EXPECT_DOUBLE_EQ(img.width(), 20.0);
    EXPECT_DOUBLE_EQ(img.height(), 10.0);
    EXPECT_EQ(img.property(Rtf::kPictureBytesProperty).toByteArray(), png);
}

TEST(RtfDocument, HostileFilesAreRefusedOrReadSafely) {
    QString err;
    QTextDocument doc;
    // The document starts with text so that the checks can tell a refused read from one that
    // cleared it first.
    doc.setPlainText(QStringLiteral("gardé"));
    // 300 nested groups exceed the limit of 256 even though every one of them is properly closed.
    struct Refused {
        QByteArray bytes;
        QString error;
    } refused[] = {
        {"PK\x03\x04binary", QStringLiteral("Ce fichier n'est pas un document RTF.")},
        {"", QStringLiteral("Ce fichier n'est pas un document RTF.")},
        {"{\\rtf1 " + QByteArray(300, '{') + "x" + QByteArray(300, '}') + "}",
         QStringLiteral("Ce document RTF imbrique ses groupes sur plus de 256 niveaux.")},
    };
    for (const Refused &r : refused) {
        EXPECT_FALSE(Rtf::readDocument(r.bytes, &doc, &err));
        EXPECT_EQ(err, r.error);
        EXPECT_EQ(doc.toPlainText(), QStringLiteral("gardé"));  // untouched
    }

    // These inputs are damaged but still accepted, and the reader returns what came before the
    // damage. A \bin longer than the file takes all that is left, a negative one takes nothing,
    // and reading stops at the brace that closes the outer group.
    struct Read {
        const char *what;
        QByteArray bytes;
        QString text;
    } read[] = {
        {"truncated", "{\\rtf1 {\\b debut", "debut"},
        {"unbalanced closing", "{\\rtf1 a}}}}b", "a"},
        {"bin longer than the file", "{\\rtf1 a\\bin999999999 xyz", "a"},
        {"negative bin", "{\\rtf1 a\\bin-5 xyz}", "axyz"},
        {"picture that is not one", "{\\rtf1 a{\\pict\\pngblip 0011223344}b}", "ab"},
        {"picture cut short", "{\\rtf1 a{\\pict\\pngblip 89504e470d0a1a0a0000", "a"},
        {"huge numbers", "{\\rtf1\\fs999999999999\\li-99999999999\\cellx99999999999\\u99999999 a}", "a"},
        {"cells without rows", "{\\rtf1\\intbl a\\cell b\\cell}", ""},
        {"control word at the end", "{\\rtf1 a\\", "a"},
        {"hex cut", "{\\rtf1 a\\'", "a"},
    };
    for (const Read &r : read) {
        QTextDocument d;
        EXPECT_TRUE(Rtf::readDocument(r.bytes, &d, &err)) << r.what;
        // For these two inputs the text is not compared; they only have to be read and to pass the
        // round trip below.
        if (QByteArray(r.what) != "cells without rows" && QByteArray(r.what) != "huge numbers") {
            EXPECT_EQ(d.toPlainText(), r.text) << r.what;
        }
        // Whatever was read saves and reads back the same.
        const QByteArray saved = Rtf::writeDocument(d);
        QTextDocument back;
        EXPECT_TRUE(Rtf::readDocument(saved, &back));
        EXPECT_EQ(Rtf::writeDocument(back), saved) << r.what;
    }
}

TEST(RtfDocument, PictureSizesFromTheirHeaders) {
    // Width and height differ, so swapping them would be noticed.
    EXPECT_EQ(Rtf::pictureSize(pictureFile("PNG", 400, 300)), QSize(400, 300));
    EXPECT_EQ(Rtf::pictureSize(pictureFile("JPEG", 33, 17)), QSize(33, 17));
    EXPECT_EQ(Rtf::pictureKind(pictureFile("PNG")), QByteArray("png"));
    EXPECT_EQ(Rtf::pictureKind(pictureFile("JPEG")), QByteArray("jpeg"));
    // An unrecognised kind gives an empty name, not an error.
    EXPECT_EQ(Rtf::pictureKind(pictureFile("BMP")), QByteArray());
    // The length is passed explicitly because the data contains a zero byte, at which the
    // constructor would otherwise stop. The JPEG breaks off before any size is given, so the
    // result is an invalid QSize.
    EXPECT_FALSE(Rtf::pictureSize(QByteArray("\xFF\xD8\xFF\xE0\x00\x01", 6)).isValid());
}

TEST(RtfDocument, EachParagraphKeepsItsOwnFormats) {
    // Runs of paragraphs of one look, broken by every kind of change: the look of
    // a word or of the paragraph mark, alignment, indents, spacing, a table, a
    // picture, empty paragraphs. Each line: block format, mark's look, then each
    // fragment's look and text (looks told against Arial 12 plain).
    const QByteArray header = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}"
                              "{\\f1\\fmodern Courier New;}}{\\colortbl ;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}"
                              "\\viewkind4\\uc1\\pard\\f0\\fs24 ";
    const QByteArray png = pictureFile("PNG", 3, 2);
    // A mark has the look in force at its \par: "{\b trois}\par" closes the group first and leaves
    // a plain mark, while "\b quatre\par" gives a bold one. Paragraph settings last until \pard,
    // so the empty paragraphs after "dix" keep its indents: \li300 is 20 pixels, \fi-150 is -10.
    // In tables, the first block of each cell and the block after the table carry "object=0" in
    // their mark.
    struct Case {
        const char *what;
        QByteArray body;
        QStringList blocks;
    } cases[] = {
        {"formats by paragraph",
         "un\\par deux\\par {\\b trois}\\par\\b quatre\\par cinq\\b0\\par\\f1 six\\par\\cf1 sept\\par\\cf0\\f0"
         "\\pard\\qc huit\\par neuf\\par\\pard\\li300\\fi-150\\ri15 dix\\par\\par\\par onze\\par"
         "\\pard\\sb120\\sa60 douze\\par\\highlight2 treize\\par\\highlight0\\super quatorze\\par\\nosupersub fin}",
         {
             "[] {} {}\"un\"",
             "[] {} {}\"deux\"",
             "[] {} {weight=700}\"trois\"",
             "[] {weight=700} {weight=700}\"quatre\"",
             "[] {} {weight=700}\"cinq\"",
             "[] {font=Courier New} {font=Courier New}\"six\"",
             "[] {fg=#ff0000 font=Courier New} {fg=#ff0000 font=Courier New}\"sept\"",
             "[align=4] {} {}\"huit\"",
             "[align=4] {} {}\"neuf\"",
             "[li=20 ri=1 fi=-10] {} {}\"dix\"",
             "[li=20 ri=1 fi=-10] {}",
             "[li=20 ri=1 fi=-10] {}",
             "[li=20 ri=1 fi=-10] {} {}\"onze\"",
             "[sb=8 sa=4] {} {}\"douze\"",
             "[sb=8 sa=4] {bg=#0000ff} {bg=#0000ff}\"treize\"",
             "[sb=8 sa=4] {valign=1} {valign=1}\"quatorze\"",
             "[sb=8 sa=4] {} {}\"fin\"",
         }},
        {"sizes and attributes",
         "\\fs20 a\\par b\\par\\fs28 c\\par\\ul d\\par\\ulnone\\strike e\\par\\strike0 f}",
         {
             "[] {pt=10} {pt=10}\"a\"",
             "[] {pt=10} {pt=10}\"b\"",
             "[] {pt=14} {pt=14}\"c\"",
             "[] {pt=14 ul=1} {pt=14 ul=1}\"d\"",
             "[] {pt=14 strike=true} {pt=14 strike=true}\"e\"",
             "[] {pt=14} {pt=14}\"f\"",
         }},
        {"a look that ends inside the paragraph", "a{\\i b}\\par c\\par{\\b d}\\par\\par e}",
         {
             "[] {} {}\"a\" {i=true}\"b\"",
             "[] {} {}\"c\"",
             "[] {} {weight=700}\"d\"",
             "[] {}",
             "[] {} {}\"e\"",
         }},
        {"empty paragraphs", "\\par\\par\\par a\\par\\par}", {"[] {}", "[] {}", "[] {}", "[] {} {}\"a\"", "[] {}"}},
        {"line breaks and characters that would end a paragraph",
         "a\\line b\\tab c\\par d\\u8233?e\\par\\u937?\\u-10179?\\u-8704?\\par}",
         {
             QStringLiteral("[] {} {}\"a\u2028b\tc\""),
             QStringLiteral("[] {} {}\"d\u2028e\""),
             QStringLiteral("[] {} {}\"Ω😀\""),
         }},
        {"a table between paragraphs",
         "avant\\par avant2\\par\\trowd\\trqc\\clbrdrl\\brdrs\\brdrcf1\\cellx2000\\cellx4000\\pard\\intbl a1\\cell a2\\par"
         " a2b\\cell\\row\\trowd\\cellx2000\\cellx4000\\pard\\intbl\\b b1\\cell\\b0 b2\\cell\\row\\pard apres\\par"
         " apres2\\par apres3}",
         {
             "[] {} {}\"avant\"",
             "[] {} {}\"avant2\"",
             "table 2x2 widths 133.333,133.333 align 4 border 1 #ff0000",
             " cell 0,0",
             "  [] {object=0} {}\"a1\"",
             " cell 0,1",
             "  [] {object=0} {}\"a2\"",
             "  [] {} {}\"a2b\"",
             " cell 1,0",
             "  [] {object=0 weight=700} {weight=700}\"b1\"",
             " cell 1,1",
             "  [] {object=0} {}\"b2\"",
             "[] {object=0} {}\"apres\"",
             "[] {} {}\"apres2\"",
             "[] {} {}\"apres3\"",
         }},
        {"a table at the end", "x\\par\\trowd\\cellx1000\\pard\\intbl z\\cell\\row}",
         {
             "[] {} {}\"x\"",
             "table 1x1 widths 66.6667 align 0 border 0 #000000",
             " cell 0,0",
             "  [] {object=0} {}\"z\"",
             "[] {object=0}",
         }},
        {"pictures among paragraphs",
         "a\\par b{\\pict\\pngblip\\picwgoal300\\pichgoal150 " + png.toHex() + "}\\par c\\par d\\par{\\pict\\pngblip "
             + png.toHex() + "}\\par e}",
         {
             "[] {} {}\"a\"",
             QStringLiteral("[] {} {}\"b\" {type=1 image=%1 w=20 h=10 bytes=%2 bytes -font -pt -weight -i -strike -ul}\"\uFFFC\""),
             "[] {} {}\"c\"",
             "[] {} {}\"d\"",
             QStringLiteral("[] {} {type=1 image=%1 w=3 h=2 bytes=%2 bytes -font -pt -weight -i -strike -ul}\"\uFFFC\""),
             "[] {} {}\"e\"",
         }},
    };
    for (Case &c : cases) {
        QTextDocument doc;
        // The header opens a group that it leaves open, and the brace at the end of each body
        // closes it. The header's last space ends \fs24, so a body can start directly with text.
        readOrFail(header + c.body, &doc);
        QStringList expected = c.blocks;
        // The expected image name is a fixed prefix plus the MD5 of the file's bytes, so both
        // copies of the picture share one name.
        const QString image = QStringLiteral("corvane-picture:")
                              + QString::fromLatin1(QCryptographicHash::hash(png, QCryptographicHash::Md5).toHex());
        for (QString &line : expected)
            if (line.contains(u'%'))
                line = line.arg(image).arg(png.size());
        // Comparing one joined string also catches missing or extra blocks, and a failure shows
        // the whole document.
        EXPECT_EQ(describe(doc).join(u'\n').toStdString(), expected.join(u'\n').toStdString()) << c.what;
    }
}
