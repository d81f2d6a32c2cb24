/*
 * Checks the text, number and layout rules behind the word processor by calling modWordPad
 * functions directly, with no window opened. The table tests follow the path of a user's entries:
 * readNumber turns text into a value for a locale, checkTableFields answers with the message to
 * show or an empty string, and tableFragment produces the RTF to insert. The remaining tests cover
 * path splitting, the text of a new document, picture preview geometry and the formatting reported
 * for a selection. Each test builds its own data and shares only two constant locales, so the
 * tests can run in any order.
 */
#include "common/rtf/RtfDocument.h"
#include "tools/engine/modWordPad.h"

#include <QLocale>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>
#include <gtest/gtest.h>

using namespace modWordPad;

namespace {
// Naming the locales keeps the results independent of the machine's settings: "2,5" is a number
// under kFrench and is refused under kEnglish, and "2.5" the reverse.
const QLocale kFrench(QLocale::French, QLocale::France);
const QLocale kEnglish(QLocale::English, QLocale::UnitedStates);
}  // namespace

// Both "/" and "\" separate, and the separator itself goes into neither part. A file directly
// under the root therefore gets an empty folder, not "/", and dots play no role: "x.y.rtf" stays
// whole.
TEST(WordPadPaths, SplitAtTheLastSeparator) {
    struct Case {
        QString complet, rep, nom;
    } cases[] = {
        {"/home/lea/docs/lettre.rtf", "/home/lea/docs", "lettre.rtf"},
        {"C:\\Corvane\\SansTitre1.rtf", "C:\\Corvane", "SansTitre1.rtf"},
        {"/racine.rtf", "", "racine.rtf"},
        {"/a b/é/x.y.rtf", "/a b/é", "x.y.rtf"},
    };
    for (const Case &c : cases) {
        cheminDoc d;
        d.complet = c.complet;
        splitPath(d);
        EXPECT_EQ(d.rep, c.rep) << c.complet.toStdString();
        EXPECT_EQ(d.nom, c.nom);
    }
}

// The comparison is exact, so a change to the font table, the generator string or the paragraph
// settings of a blank document fails here even if it would look the same on screen.
TEST(WordPadDocument, NewDocumentText) {
    EXPECT_EQ(InitRtf(),
              "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1036{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}"
              "{\\f1\\fswiss\\fprq2\\fcharset128 Arial;}}{\\*\\generator Msftedit 5.41.15.1507;}"
              "\\viewkind4\\uc1\\pard\\ri15\\f0\\fs24\\par}");
}

// An empty box means the fields are accepted. Counts are rounded before they are judged, which is
// why "0,5" rows is refused as not positive: it becomes 0. The upper limit of 255 is inclusive and
// applies to rows and columns separately.
TEST(WordPadTable, FieldChecks) {
    const QString notNumber = QStringLiteral(
        "Erreur dans vos paramètres\n\nAssurez-vous d'avoir entré des nombres corrects( 2,5 ou 2.5 ? )");
    const QString tooMany = QStringLiteral("Nombre de lignes ou de colonnes maxi : 255");
    const QString notPositive = QStringLiteral("Les nombres doivent être >0 ");
    // In the last rows the limit is on the table's total width at about 567 units per centimetre:
    // 57 cm gives about 32,300 and passes, 58 cm about 32,900 and fails, which puts the bound
    // between them. 255 columns of 1 cm fail for the same reason. Automatic width lifts this
    // limit, so "1e300" passes there, but not the checks for a number above 0.
    struct Case {
        QString rows, cols, width;
        bool autoWidth;
        QString box;
    } cases[] = {
        {"2", "3", "3,5", true, ""},
        {"255", "255", "3,5", true, ""},
        {"256", "3", "3,5", true, tooMany},
        {"2", "256", "3,5", true, tooMany},
        {"0", "3", "3,5", true, notPositive},
        {"0,5", "3", "3,5", true, notPositive},
        {"2", "3", "0", true, notPositive},
        {"abc", "3", "3,5", true, notNumber},
        {"2.5", "3", "3,5", true, notNumber},
        {"2", "", "3,5", true, notNumber},
        {"2", "3", "abc", true, notNumber},  // the hidden width still counts
        {"2", "3", "1", false, ""},
        {"2,5", "3,5", "1", false, ""},
        // Rows first, then columns, then width: the first failure only.
        {"abc", "256", "0", true, notNumber},
        {"300", "abc", "0", true, tooMany},
        // A specified width that no reader can hold.
        {"1", "1", "57", false, ""},
        {"1", "1", "58", false, notNumber},
        {"1", "255", "1", false, notNumber},
        {"1", "2", "1e300", false, notNumber},
        {"1", "2", "1e300", true, ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(checkTableFields(c.rows, c.cols, c.width, c.autoWidth, kFrench), c.box)
            << c.rows.toStdString() << "/" << c.cols.toStdString() << "/" << c.width.toStdString();
}

// The fields are read with the user's decimal separator, whichever it is.
TEST(WordPadTable, FieldsAreReadWithTheUsersSeparator) {
    const struct {
        QLocale locale;
        const char *text;
        bool ok;
        double value;
    } cases[] = {
        {kFrench, "2,5", true, 2.5},   {kFrench, "2.5", false, 0},  {kFrench, " 3,5 ", true, 3.5},
        {kFrench, "12", true, 12},     {kFrench, "", false, 0},     {kFrench, "abc", false, 0},
        {kEnglish, "2.5", true, 2.5},  {kEnglish, "2,5", false, 0}, {kEnglish, " 3.5 ", true, 3.5},
        {kEnglish, "12", true, 12},    {kEnglish, "", false, 0},    {kEnglish, "abc", false, 0},
    };
    for (const auto &c : cases) {
        // Starts at a value no case expects, so a reader that reports success without writing its
        // result is caught.
        double v = -1;
        EXPECT_EQ(readNumber(c.text, c.locale, &v), c.ok) << c.locale.name().toStdString() << " " << c.text;
        if (c.ok) {
            EXPECT_DOUBLE_EQ(v, c.value) << c.text;
        }
    }
    const QString notNumber = QStringLiteral(
        "Erreur dans vos paramètres\n\nAssurez-vous d'avoir entré des nombres corrects( 2,5 ou 2.5 ? )");
    EXPECT_EQ(checkTableFields("2.5", "3.5", "1.5", false, kEnglish), "");
    EXPECT_EQ(checkTableFields("2,5", "3", "1.5", false, kEnglish), notNumber);
    EXPECT_EQ(checkTableFields("2", "3", "3,5", true, kEnglish), notNumber);  // the hidden width too
    QString frag, err;
    // A half rounds to the even neighbour, so "2.5" rows makes 2 rows. The width 3.5 gives the
    // same 1984 edge as "3,5" does in French: the locale changes the reading, not the RTF.
    ASSERT_TRUE(tableFragment("2.5", "1", "3.5", false, kEnglish, 10215, AlignLeft, &frag, &err));
    EXPECT_EQ(frag.count(QStringLiteral("\\row")), 2);
    EXPECT_TRUE(frag.contains(QStringLiteral(" \\cellx1984\\pard"))) << frag.toStdString();
    EXPECT_FALSE(tableFragment("1", "1", "3,5", false, kEnglish, 10215, AlignLeft, &frag, &err));
}

// Right edges are cumulative: 1984 for the first cell, 3968 for the second. The first cell has no
// right border because the next cell's left border draws that line; only the last cell of the row
// adds its own.
TEST(WordPadTable, FragmentOfOneRowTwoColumnsAtThreeAndAHalfCentimetres) {
    QString frag, err;
    ASSERT_TRUE(tableFragment("1", "2", "3,5", false, kFrench, 10215, AlignLeft, &frag, &err));
    EXPECT_EQ(frag,
              "\\par\\trowd\\trql\\trgaph10\\trpaddl10\\trpaddr10\\trpaddfl3\\trpaddfr3\\clbrdrl\\brdrw1\\brdrs\\brdrcf1"
              "\\clbrdrt\\brdrw1\\brdrs\\brdrcf1\\clbrdrb\\brdrw1\\brdrs\\brdrcf1 \\cellx1984\\clbrdrl\\brdrw1\\brdrs"
              "\\brdrcf1\\clbrdrt\\brdrw1\\brdrs\\brdrcf1\\clbrdrr\\brdrw1\\brdrs\\brdrcf1\\clbrdrb\\brdrw1\\brdrs"
              "\\brdrcf1 \\cellx3968\\pard\\intbl \\cell \\cell\\row\\pard\\par");
}

// Rounding to even shows in the row counts: "2,5" gives 2 and "3,5" gives 4. With automatic width
// the columns share the available width: of the 10215 passed in, three columns take 3355 each and
// end at 10065. The empty width is accepted here, although checkTableFields refuses a hidden width
// that is not a number.
TEST(WordPadTable, SizesAndAlignment) {
    struct Case {
        QString rows, cols, width;
        bool autoWidth;
        int align;
        int rowCount;
        QString edges;  // the right edges, in order, of the first row
        QString rowStart;
    } cases[] = {
        {"1", "3", "", true, AlignLeft, 1, " \\cellx3355 \\cellx6710 \\cellx10065", "\\trowd\\trql\\trgaph10"},
        {"2,5", "1", "1", false, AlignRight, 2, " \\cellx566", "\\trowd\\trqr\\trgaph10"},
        {"3,5", "1", "1", false, AlignCentre, 4, " \\cellx566", "\\trowd\\trqc\\trgaph10"},
        {"1", "1", "1", false, AlignNone, 1, " \\cellx566", "\\trowd\\trgaph10"},
    };
    for (const Case &c : cases) {
        QString frag, err;
        ASSERT_TRUE(tableFragment(c.rows, c.cols, c.width, c.autoWidth, kFrench, 10215, c.align, &frag, &err));
        // Counting "\row" does not pick up "\trowd", where a "t" follows the backslash, so each
        // row counts once.
        EXPECT_EQ(frag.count(QStringLiteral("\\row")), c.rowCount);
        QString edges;
        const QString firstRow = frag.section(QStringLiteral("\\row"), 0, 0);
        // Collects each right edge with its leading space. The 7 skipped characters are the length
        // of " \cellx", and the digits after it are the position.
        for (qsizetype p = firstRow.indexOf(" \\cellx"); p >= 0; p = firstRow.indexOf(" \\cellx", p + 1)) {
            qsizetype e = p + 7;
            while (e < firstRow.size() && firstRow.at(e).isDigit())
                ++e;
            edges += firstRow.mid(p, e - p);
        }
        EXPECT_EQ(edges, c.edges);
        EXPECT_TRUE(frag.startsWith("\\par" + c.rowStart)) << frag.left(40).toStdString();
        EXPECT_TRUE(frag.endsWith("\\row\\pard\\par"));
    }
    // Full grid: left and bottom everywhere, top on the first row, right on the last column.
    QString frag, err;
    // Four cells give 4 left and 4 bottom borders, but only 2 top ones (first row) and 2 right
    // ones (last column), so no inner line is drawn twice.
    ASSERT_TRUE(tableFragment("2", "2", "", true, kFrench, 10215, AlignLeft, &frag, &err));
    EXPECT_EQ(frag.count("\\clbrdrl"), 4);
    EXPECT_EQ(frag.count("\\clbrdrb"), 4);
    EXPECT_EQ(frag.count("\\clbrdrt"), 2);
    EXPECT_EQ(frag.count("\\clbrdrr"), 2);
    EXPECT_FALSE(tableFragment("abc", "2", "", true, kFrench, 10215, AlignLeft, &frag, &err));
    EXPECT_FALSE(tableFragment("1", "2", "", true, kFrench, 100, AlignLeft, &frag, &err));  // no room
}

// Sizes are in units of 15 per pixel, and the frame holds 2775 x 1935, exactly 185 x 129 pixels. A
// larger picture is shrunk in proportion, a smaller one is never enlarged: 186 x 129 keeps width
// 2775 and its height becomes 2775 * 129 / 186, rounded to 1925. The picture is centred on (1507,
// 3367) with halves cut down, so 10 x 20 has left 1507 - 75 = 1432 and top 3367 - 150 = 3217. The
// label sits 60 below the picture: 3217 + 300 + 60 = 3577.
TEST(WordPadPicture, PreviewSizesAndLabels) {
    struct Case {
        QSize px;
        QString label;
        int w, h, left, top, labelTop;
    } cases[] = {
        {{185, 129}, "Taille 185 x 129", 2775, 1935, 120, 2400, 4395},
        {{186, 129}, "Taille 186 x 129 (affichée réduite)", 2775, 1925, 120, 2405, 4390},
        {{185, 130}, "Taille 185 x 130 (affichée réduite)", 2754, 1935, 130, 2400, 4395},
        {{400, 300}, "Taille 400 x 300 (affichée réduite)", 2580, 1935, 217, 2400, 4395},
        {{10, 20}, "Taille 10 x 20", 150, 300, 1432, 3217, 3577},
        {{1, 1}, "Taille 1 x 1", 15, 15, 1500, 3360, 3435},
    };
    for (const Case &c : cases) {
        const Preview p = previewOf(c.px);
        EXPECT_EQ(p.sizeLabel, c.label);
        EXPECT_EQ(p.width, c.w) << c.label.toStdString();
        EXPECT_EQ(p.height, c.h) << c.label.toStdString();
        EXPECT_EQ(p.left, c.left) << c.label.toStdString();
        EXPECT_EQ(p.top, c.top) << c.label.toStdString();
        EXPECT_EQ(p.labelTop, c.labelTop) << c.label.toStdString();
    }
    // The part below the program folder is kept. The program folder itself and a folder outside it
    // both leave just "/", hence the double slash in the next two results.
    EXPECT_EQ(picturePathLabel("/opt/corvane/images/vacances", "/opt/corvane", "plage.jpg"),
              "img->/images/vacances/plage.jpg");
    EXPECT_EQ(picturePathLabel("/opt/corvane", "/opt/corvane", "logo.gif"), "img->//logo.gif");
    EXPECT_EQ(picturePathLabel("/tmp", "/opt/corvane", "x.bmp"), "img->//x.bmp");
}

// A property that differs within the selection has its own answer: Mixed for bold, an empty
// family, AlignNone for alignment. Properties are judged independently, so a mixed weight still
// leaves a definite size.
TEST(WordPadMirror, SelectionLook) {
    QTextDocument doc;
    QTextCursor c(&doc);
    QTextCharFormat normal;
    normal.setFontFamilies({QStringLiteral("Arial")});
    normal.setFontPointSize(12);
    QTextCharFormat bold = normal;
    bold.setFontWeight(QFont::Bold);
    bold.setFontFamilies({QStringLiteral("Courier")});
    c.insertText("aaaa", normal);
    c.insertText("bbbb", bold);
    QTextBlockFormat centred;
    centred.setAlignment(Qt::AlignHCenter);
    c.insertBlock(centred);
    c.insertText("cccc", normal);

    // Positions count characters: 0 to 4 is normal, 4 to 8 bold, the paragraph break takes one
    // place, and the centred "cccc" runs from 9 to 13. So 2 to 6 crosses the two fonts, and 2 to
    // 11 the two paragraphs.
    auto sel = [&](int a, int b) {
        QTextCursor s(&doc);
        s.setPosition(a);
        s.setPosition(b, QTextCursor::KeepAnchor);
        return lookOf(s);
    };
    SelectionLook l = sel(0, 2);
    EXPECT_EQ(l.bold, Tri::Off);
    EXPECT_EQ(l.family, "Arial");
    EXPECT_EQ(l.size, 12.0);
    EXPECT_EQ(l.alignment, AlignLeft);
    l = sel(5, 7);
    EXPECT_EQ(l.bold, Tri::On);
    l = sel(2, 6);
    EXPECT_EQ(l.bold, Tri::Mixed);
    EXPECT_EQ(l.italic, Tri::Off);
    EXPECT_EQ(l.family, QString());  // two fonts
    EXPECT_EQ(l.size, 12.0);
    l = sel(2, 11);
    EXPECT_EQ(l.alignment, AlignNone);
    l = sel(10, 11);
    EXPECT_EQ(l.alignment, AlignCentre);
}
