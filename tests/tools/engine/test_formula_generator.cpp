/*
 * Compares the text built from a pattern and two bound characters with the text worked out by
 * hand, then covers the bounds that are refused and the mapping between one-byte codes and
 * characters on which the ranges rest. A successful build reports Ok with its text, while a
 * refusal reports why, which character caused it, and no text.
 */
#include "tools/engine/FormulaGenerator.h"

#include "tools/QtPrint.h"

#include <gtest/gtest.h>

using FormulaGenerator::Request;
using FormulaGenerator::Result;

TEST(FormulaGenerator, TableOfCases) {
    const struct {
        // Filled in the order pattern, first bound, last bound, leading "=", dropping of the final
        // character; the cases with three values show that both flags default to true.
        Request request;
        QString text;
    } cases[] = {
        {{"x1+", "A", "E"}, "=A1+B1+C1+D1+E1"},
        {{"x1+", "A", "E", false, true}, "A1+B1+C1+D1+E1"},
        {{"x1+", "A", "E", true, false}, "=A1+B1+C1+D1+E1+"},
        {{"x1+", "A", "E", false, false}, "A1+B1+C1+D1+E1+"},
        {{"SOMME(x2:x9);", "B", "D"}, "=SOMME(B2:B9);SOMME(C2:C9);SOMME(D2:D9)"},
        {{"Xx", "A", "C"}, "=XAXBX"},          // only the small x stands for the character
        {{"x", "1", "9"}, "=12345678"},          // digits are characters too
        {{"a+", "A", "C"}, "=a+a+a"},            // no x: the pattern repeated as it is
        {{"x;", "AB", "CD"}, "=A;B;C"},          // only the first character of each bound
        {{"x+", "Z", "A"}, "="},                 // a reversed range repeats nothing
        {{"x+", "Z", "A", false, true}, ""},
        {{"x", "C", "C", true, false}, "=C"},
        {{"x", "C", "C"}, "="},  // a single character is kept, "=C" loses its C
        {{"", "A", "Z"}, "="},
        {{"x", "~", QString(QChar(0x20AC)), true, false}, "=~\x7f\u20AC"},
        // 0x80 to 0x83 without the unassigned 0x81; 0x8C to 0x92 without 0x8D, 0x8F, 0x90.
        {{"x", QString(QChar(0x20AC)), QString(QChar(0x0192))}, "=\u20AC\u201A"},  // last char dropped
        {{"x", QString(QChar(0x0152)), QString(QChar(0x2019)), true, false},
         "=\u0152\u017D\u2018\u2019"},
        {{"x", QString(QChar(0xFE)), QString(QChar(0xFF)), true, false}, "=\u00FE\u00FF"},
    };
    for (const auto &c : cases) {
        const Result r = FormulaGenerator::build(c.request);
        EXPECT_EQ(r.status, Result::Ok) << c.request.pattern.toStdString();
        EXPECT_EQ(r.text, c.text) << c.request.pattern.toStdString() << " " << c.request.first.toStdString();
    }
}

TEST(FormulaGenerator, DesignValues) {
    const Result r = FormulaGenerator::build({"BONJOUR x ", "A", "Z"});
    QString expected = "=";
    for (char c = 'A'; c <= 'Z'; ++c)
        expected += QStringLiteral("BONJOUR %1 ").arg(QChar(c));
    // The pattern ends in a blank, so the 26th copy does too, and build drops that last character
    // by default: "BONJOUR Z " ends as "BONJOUR Z".
    expected.chop(1);
    EXPECT_EQ(r.text, expected);
    EXPECT_TRUE(r.text.startsWith("=BONJOUR A BONJOUR B BONJOUR C"));
    EXPECT_TRUE(r.text.endsWith("BONJOUR Z"));
    EXPECT_EQ(r.text.count("BONJOUR"), 26);
}

TEST(FormulaGenerator, RefusedBounds) {
    const struct {
        QString first, last;
        Result::Status status;
        // Null when a bound is empty. It holds one UTF-16 unit, so for U+1F600, stored as a
        // surrogate pair, it is the high half 0xD83D.
        QChar refused;
    } cases[] = {
        {"", "Z", Result::EmptyBound, QChar()},
        {"A", "", Result::EmptyBound, QChar()},
        {QString(QChar(0x3B1)), "Z", Result::BoundOutsideCodePage, QChar(0x3B1)},   // α
        {"A", QString(QChar(0x2192)), Result::BoundOutsideCodePage, QChar(0x2192)},  // →
        {QString(QChar(0x81)), "Z", Result::BoundOutsideCodePage, QChar(0x81)},      // unassigned
        {QStringLiteral("\U0001F600"), "Z", Result::BoundOutsideCodePage, QChar(0xD83D)},
    };
    for (const auto &c : cases) {
        const Result r = FormulaGenerator::build({"x", c.first, c.last});
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.refused, c.refused);
        // A refusal leaves not even the "=" that an empty range such as Z to A still gives.
        EXPECT_TRUE(r.text.isEmpty());
    }
}

TEST(FormulaGenerator, CodePageBothWays) {
    int assigned = 0;
    for (int code = 0; code <= 0xFF; ++code) {
        const QChar c = FormulaGenerator::charOf(code);
        // A null character marks an unassigned code, except at code 0, where null is the real
        // character and must be counted.
        if (c.isNull() && code != 0)
            continue;
        ++assigned;
        EXPECT_EQ(FormulaGenerator::codeOf(c), code) << code;
    }
    // Five codes have no character: 0x81, 0x8D, 0x8F, 0x90 and 0x9D.
    EXPECT_EQ(assigned, 256 - 5);
    EXPECT_EQ(FormulaGenerator::codeOf(QChar(0x20AC)), 0x80);
    EXPECT_EQ(FormulaGenerator::codeOf(QChar(0x0178)), 0x9F);
    // Absence is -1 because 0 is a valid code.
    EXPECT_EQ(FormulaGenerator::codeOf(QChar(0x0100)), -1);
}
