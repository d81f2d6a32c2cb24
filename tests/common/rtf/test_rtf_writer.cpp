/*
 * Checks RTF writing from the bottom up, mostly by exact string comparison. Character escaping and
 * the centimetre conversion are fixed first; the table tests then expect both inside whole
 * fragments, and the document tests append text or a table fragment to a document and look at the
 * framed result. wellFormed() is the structural check for whole documents, whose full text is not
 * spelled out. Expected strings are exact down to the spaces, so a change in the order or spacing
 * of the written words fails here even if a reader would display the same page.
 */
#include "common/rtf/RtfWriter.h"

#include <gtest/gtest.h>

namespace {

// Follows each border side word in the expected table. \brdrcf1 selects entry 1 of the colour
// table, so the fragment relies on the document frame to declare that entry.
const QString B = QStringLiteral("\\brdrw1\\brdrs\\brdrcf1");

// Braces balance outside escapes, and nothing but 7-bit ASCII is written.
bool wellFormed(const QString &rtf) {
    int depth = 0;
    for (qsizetype i = 0; i < rtf.size(); ++i) {
        const QChar c = rtf.at(i);
        if (c.unicode() >= 0x80)
            return false;
        // Skipping one character is enough: \{ and \} must not count as braces, and what remains
        // of a word such as \par or of \'e0 holds none.
        if (c == u'\\') {
            ++i;  // the escaped character or the control word's first letter
            continue;
        }
        if (c == u'{')
            ++depth;
        // The depth drops inside the condition, so a closing brace with nothing open fails at
        // once. Checking the final depth alone would let "}{" pass.
        if (c == u'}' && --depth < 0)
            return false;
    }
    return depth == 0;
}

}  // namespace

TEST(RtfEscape, TableOfCases) {
    struct Case {
        QString text;
        QString rtf;
    } cases[] = {
        {QStringLiteral("Garage"), QStringLiteral("Garage")},
        {QStringLiteral("a\\b"), QStringLiteral("a\\\\b")},
        {QStringLiteral("{x}"), QStringLiteral("\\{x\\}")},
        {QStringLiteral("\\par {\\b gras}"), QStringLiteral("\\\\par \\{\\\\b gras\\}")},
        {QStringLiteral("à"), QStringLiteral("\\'e0")},
        {QStringLiteral("été"), QStringLiteral("\\'e9t\\'e9")},
        {QStringLiteral("DÉCEMBRE AOÛT"), QStringLiteral("D\\'c9CEMBRE AO\\'dbT")},
        {QStringLiteral("€"), QStringLiteral("\\'80")},
        {QStringLiteral("Œuvre"), QStringLiteral("\\'8cuvre")},
        {QStringLiteral("☃"), QStringLiteral("\\u9731?")},
        {QStringLiteral("ſ"), QStringLiteral("\\u383?")},
        {QStringLiteral("\uFFFD"), QStringLiteral("\\u-3?")},
        {QString::fromUtf8("\xF0\x9F\x98\x80"), QStringLiteral("\\u-10179?\\u-8704?")},  // beyond the BMP: two units
        {QStringLiteral("a\tb"), QStringLiteral("a\\tab b")},
        {QStringLiteral("ligne 1\r\nligne 2"), QStringLiteral("ligne 1\r\nligne 2")},
        {QString(QChar(0x01)), QStringLiteral("\\'01")},
        {QStringLiteral("<b> & \"x\" ?"), QStringLiteral("<b> & \"x\" ?")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Rtf::escape(c.text), c.rtf) << c.text.toStdString();
}

TEST(RtfTwips, WidthsOfTheExportTables) {
    struct Case {
        double cm;
        // A twip is 1/1440 inch, so the factor is 1440 / 2.54. 5 cm gives 2834.6 and must come out
        // as 2835, while 9 cm gives 5102.4 and stays 5102: the result is rounded, not cut.
        int twips;
    } cases[] = {{2, 1134}, {3.2, 1814}, {13, 7370}, {5, 2835}, {9, 5102}, {2.6, 1474}, {0, 0}};
    for (const Case &c : cases)
        EXPECT_EQ(Rtf::twips(c.cm), c.twips) << c.cm;
}

TEST(RtfTable, BordersEdgesAndCells) {
    Rtf::Table t;
    t.widthsCm = {2, 3.2, 13};
    t.rows = {{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")},
              {QStringLiteral("{d}"), QStringLiteral("é"), QStringLiteral("f")}};
    QString frag, err;
    ASSERT_TRUE(Rtf::tableFragment(t, &frag, &err));
    const QString row = QStringLiteral("\\trowd\\trql\\trgaph10\\trpaddl10\\trpaddr10\\trpaddfl3\\trpaddfr3");
    // \cellx takes the right edge of a cell, not its width: 1134, then 1134 + 1814 = 2948, then
    // 2948 + 7370 = 10318. Only the first row has a top border and only the last column a right
    // one, so a shared edge is drawn once.
    const QString expected =
        QStringLiteral("\\par") + row + "\\clbrdrl" + B + "\\clbrdrt" + B + "\\clbrdrb" + B + " \\cellx1134"
        + "\\clbrdrl" + B + "\\clbrdrt" + B + "\\clbrdrb" + B + " \\cellx2948" + "\\clbrdrl" + B + "\\clbrdrt" + B
        + "\\clbrdrr" + B + "\\clbrdrb" + B + " \\cellx10318" + "\\pard\\intbl a \\cell b \\cell c \\cell\\row" + row
        + "\\clbrdrl" + B + "\\clbrdrb" + B + " \\cellx1134" + "\\clbrdrl" + B + "\\clbrdrb" + B + " \\cellx2948"
        + "\\clbrdrl" + B + "\\clbrdrr" + B + "\\clbrdrb" + B + " \\cellx10318"
        + "\\pard\\intbl \\{d\\} \\cell \\'e9 \\cell f \\cell\\row" + "\\pard\\par";
    EXPECT_EQ(frag, expected);
}

TEST(RtfTable, AlignmentWords) {
    struct Case {
        int align;
        QString word;
    } cases[] = {{0, QStringLiteral("\\trowd\\trql\\trgaph10")},
                 {1, QStringLiteral("\\trowd\\trqr\\trgaph10")},
                 {2, QStringLiteral("\\trowd\\trqc\\trgaph10")},
                 {5, QStringLiteral("\\trowd\\trgaph10")}};
    for (const Case &c : cases) {
        Rtf::Table t;
        t.widthsCm = {1};
        t.rows = {{QStringLiteral("x")}};
        t.align = c.align;
        QString frag;
        ASSERT_TRUE(Rtf::tableFragment(t, &frag, nullptr));
        // The compared prefix runs on to \trgaph10, because with \trowd alone the case of 5, which
        // expects no alignment word, would match any output.
        EXPECT_TRUE(frag.startsWith(QStringLiteral("\\par") + c.word)) << c.align;
    }
}

TEST(RtfTable, NoRowIsTwoParagraphMarks) {
    Rtf::Table t;
    t.widthsCm = {2, 3.2, 13};
    QString frag;
    ASSERT_TRUE(Rtf::tableFragment(t, &frag, nullptr));
    EXPECT_EQ(frag, QStringLiteral("\\par\\pard\\par"));
}

TEST(RtfTable, RefusesRowsThatDoNotFitTheColumns) {
    Rtf::Table t;
    t.widthsCm = {2, 3};
    t.rows = {{QStringLiteral("a"), QStringLiteral("b")}, {QStringLiteral("c")}};
    // The preset text shows that a refusal leaves the output alone, even though the first row fits
    // and could have been written. The message counts rows from 1.
    QString frag = QStringLiteral("unchanged"), err;
    EXPECT_FALSE(Rtf::tableFragment(t, &frag, &err));
    EXPECT_EQ(frag, QStringLiteral("unchanged"));
    EXPECT_EQ(err, QStringLiteral("La ligne 2 du tableau n'a pas 2 cellules."));

    // Having no column is refused even without rows, whereas columns without rows are valid.
    Rtf::Table none;
    EXPECT_FALSE(Rtf::tableFragment(none, &frag, &err));
}

TEST(RtfTable, ProgressIsToldEveryRow) {
    Rtf::Table t;
    t.widthsCm = {1};
    for (int i = 0; i < 12; ++i)
        t.rows << QStringList{QString::number(i)};
    QList<int> seen;
    QString frag;
    ASSERT_TRUE(Rtf::tableFragment(t, &frag, nullptr, [&](int i, int n) {
        EXPECT_EQ(n, 12);
        seen << i;
    }));
    EXPECT_EQ(seen.size(), 12);
    EXPECT_EQ(seen.first(), 1);
    EXPECT_EQ(seen.last(), 12);
}

TEST(RtfTable, ManyRowsHaveNoSixteenBitLimit) {
    Rtf::Table t;
    t.widthsCm = {1};
    for (int i = 0; i < 40000; ++i)
        t.rows << QStringList{QStringLiteral("x")};
    QString frag;
    ASSERT_TRUE(Rtf::tableFragment(t, &frag, nullptr));
    // \trowd does not contain \row, so each table row counts once. 40000 lies above 32767, the
    // largest signed 16-bit value.
    EXPECT_EQ(frag.count(QStringLiteral("\\row")), 40000);
}

TEST(RtfDocument, FramingDeclaresCodePageAndColourOne) {
    Rtf::Document doc;
    doc.append(QStringLiteral("\\b x \\b0 \\par "));
    const QString text = doc.text();
    EXPECT_TRUE(text.startsWith(QStringLiteral("{\\rtf1\\ansi\\ansicpg1252")));
    // The empty entry before the first semicolon is colour 0, which makes black number 1, the one
    // the table borders use.
    EXPECT_TRUE(text.contains(QStringLiteral("{\\colortbl ;\\red0\\green0\\blue0;}")));
    EXPECT_TRUE(text.contains(QStringLiteral("\\uc1")));
    EXPECT_TRUE(text.endsWith(QStringLiteral("\\b x \\b0 \\par \r\n}")));
    EXPECT_TRUE(wellFormed(text));
    EXPECT_TRUE(doc.fileBytes().endsWith("}\r\n"));
    EXPECT_EQ(doc.fileBytes(), (text + QStringLiteral("\r\n")).toLatin1());
}

TEST(RtfDocument, HostileTextCannotBreakTheDocument) {
    Rtf::Document doc;
    Rtf::Table t;
    t.widthsCm = {3, 3};
    // Unescaped, the braces would close the document early and the lone backslash would swallow
    // the start of whatever follows it. The snowman checks that the output stays 7-bit.
    t.rows = {{QStringLiteral("}}}\\rtf1{"), QStringLiteral("\\")}, {QStringLiteral("{\\*\\x"), QStringLiteral("☃}")}};
    QString frag;
    ASSERT_TRUE(Rtf::tableFragment(t, &frag, nullptr));
    doc.append(frag);
    EXPECT_TRUE(wellFormed(doc.text()));
}
