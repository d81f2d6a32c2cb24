/*
 * Checks the conversions between colour numbers, RTF colour entries and QColor, then the routine
 * that finds or adds a colour in a document's colour table. A colour number holds red in its
 * lowest byte, green in the next and blue in the third. TableColor() edits the RTF text in place
 * and returns the colour's index, or -1. Failures are collected in a Faults list, which matters
 * where the returned value alone is ambiguous.
 */
#include "common/rtf/RtfColours.h"

#include <gtest/gtest.h>

using namespace RtfColours;

namespace {
// This text has a generator group and \viewkind4 but no colour table, so the first colour asked
// for has to create one.
const QString kNew = QStringLiteral(
    "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1036{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}"
    "{\\f1\\fswiss\\fprq2\\fcharset128 Arial;}}{\\*\\generator Msftedit 5.41.15.1507;}\\viewkind4\\uc1\\pard\\ri15"
    "\\f0\\fs24\\par}");
}

TEST(RtfColours, ValuesAndComponents) {
    // The number is red + 256 * green + 65536 * blue: 65280 is 255 * 256, pure green, and 0x123456
    // splits into red 0x56, green 0x34 and blue 0x12. Unequal components would reveal a swapped
    // order.
    struct Case {
        qint64 value;
        int r, g, b;
    } cases[] = {{0, 0, 0, 0}, {255, 255, 0, 0}, {65280, 0, 255, 0}, {16711680, 0, 0, 255},
                 {0x8080FF, 255, 128, 128}, {16777215, 255, 255, 255}, {0x123456, 0x56, 0x34, 0x12}};
    for (const Case &c : cases) {
        couleurRvb rvb;
        ASSERT_TRUE(LongToRgb(c.value, &rvb)) << c.value;
        EXPECT_EQ(rvb.rouge, c.r);
        EXPECT_EQ(rvb.vert, c.g);
        EXPECT_EQ(rvb.bleu, c.b);
        EXPECT_EQ(RgbToLong(rvb), c.value);
        const QString entry = StringColor(c.value);
        EXPECT_EQ(entry, QStringLiteral("\\red%1\\green%2\\blue%3;").arg(c.r).arg(c.g).arg(c.b));
        // StringColor() ends its entry with the table's semicolon, while ConvCouleur() takes an
        // entry without it, hence the chopped last character.
        EXPECT_EQ(ConvCouleur(entry.chopped(1)), c.value);
        EXPECT_EQ(colourOf(c.value), QColor(c.r, c.g, c.b));
        EXPECT_EQ(valueOf(QColor(c.r, c.g, c.b)), c.value);
    }
    couleurRvb rvb;
    // 16777215 (0xFFFFFF) is the largest colour, so the range is tested one step beyond each end.
    EXPECT_FALSE(LongToRgb(16777216, &rvb));
    EXPECT_FALSE(LongToRgb(-1, &rvb));
    Faults faults;
    EXPECT_EQ(StringColor(-1, &faults), QString());
    ASSERT_EQ(faults.size(), 1u);
    EXPECT_EQ(faults[0].procedure, QStringLiteral("StringColor"));
}

TEST(RtfColours, EntriesThatAreNotColours) {
    for (const char *entry : {"\\red256\\green0\\blue0", "\\redx\\green0\\blue0", "", "\\red1", "rouge"}) {
        // A failed conversion returns 0, which is also the number for black; only the fault tells
        // them apart. The list is new for each entry so that its size counts a single call.
        Faults faults;
        EXPECT_EQ(ConvCouleur(QString::fromLatin1(entry), &faults), 0) << entry;
        ASSERT_EQ(faults.size(), 1u) << entry;
        EXPECT_EQ(faults[0].procedure, QStringLiteral("ConvCouleur"));
    }
}

TEST(RtfColours, FirstHighlightInANewDocument) {
    QString rtf = kNew;
    // The new table gets black first and then the colour asked for. Indexes count from 1 because
    // the empty entry before the first semicolon is number 0, so red is 2.
    EXPECT_EQ(TableColor(255, rtf), 2);
    EXPECT_TRUE(rtf.contains(QStringLiteral(
        "{\\colortbl ;\\red0\\green0\\blue0;\\red255\\green0\\blue0;}{\\*\\generator Msftedit")));
    const QString once = rtf;
    EXPECT_EQ(TableColor(255, rtf), 2);  // found, nothing added
    EXPECT_EQ(rtf, once);
    EXPECT_EQ(TableColor(0, rtf), 1);  // black is entry 1
    EXPECT_EQ(rtf, once);
    // 0xFFFF00 is green plus blue with no red, and it is appended after red without renumbering
    // the earlier entries.
    EXPECT_EQ(TableColor(0xFFFF00, rtf), 3);
    EXPECT_TRUE(rtf.contains(QStringLiteral("\\red255\\green0\\blue0;\\red0\\green255\\blue255;}")));
}

TEST(RtfColours, AnchorsOfTheTable) {
    struct Case {
        QString rtf;
        int index;
        QString after;
    } cases[] = {
        // Black added before the generator group when there is no table.
        {QStringLiteral("{\\rtf1{\\*\\generator Msftedit x;}\\viewkind4 a}"), 1,
         QStringLiteral("{\\rtf1{\\colortbl ;\\red0\\green0\\blue0;}{\\*\\generator Msftedit x;}\\viewkind4 a}")},
        // Else before \viewkind4.
        {QStringLiteral("{\\rtf1\\viewkind4 a}"), 1,
         QStringLiteral("{\\rtf1{\\colortbl ;\\red0\\green0\\blue0;}\\viewkind4 a}")},
        // An existing table is used as it is.
        {QStringLiteral("{\\rtf1{\\colortbl ;\\red0\\green0\\blue255;}\\viewkind4}"), 2,
         QStringLiteral("{\\rtf1{\\colortbl ;\\red0\\green0\\blue255;\\red0\\green0\\blue0;}\\viewkind4}")},
        // An empty table gets its first entry.
        {QStringLiteral("{\\rtf1{\\colortbl ;}\\viewkind4}"), 1,
         QStringLiteral("{\\rtf1{\\colortbl ;\\red0\\green0\\blue0;}\\viewkind4}")},
    };
    // Black is asked for each time. It is entry 1 only if the table was new or empty; after an
    // existing blue it becomes entry 2, since entries already used by the text must keep their
    // numbers.
    for (const Case &c : cases) {
        QString rtf = c.rtf;
        Faults faults;
        EXPECT_EQ(TableColor(0, rtf, &faults), c.index) << c.rtf.toStdString();
        EXPECT_EQ(rtf, c.after);
        EXPECT_TRUE(faults.empty());
    }
}

TEST(RtfColours, TextWithoutAnchorIsLeftAlone) {
    QString rtf = QStringLiteral("{\\rtf1 a}");
    Faults faults;
    // With neither a table nor a place to insert one, the call gives -1 and leaves the text as it
    // was. This fault carries a message for the user and no procedure name.
    EXPECT_EQ(TableColor(255, rtf, &faults), -1);
    EXPECT_EQ(rtf, QStringLiteral("{\\rtf1 a}"));
    ASSERT_EQ(faults.size(), 1u);
    EXPECT_TRUE(faults[0].procedure.isEmpty());
    EXPECT_EQ(faults[0].description,
              QStringLiteral("Désolé,\n\nVotre fichier rtf n'est peut être pas standard\n\nImpossible d'insérer la "
                             "table des couleurs.\n\nimpossible de trouver {\\*\\generator Msftedit ou \\viewkind4 "
                             "dans le code rtf\n\nEssayer par exemple d'ouvrir wordPad et de copier coller"));

    // Here the table exists but its group never closes, so there is no end to append at; this
    // fault does name the procedure.
    QString unclosed = QStringLiteral("{\\rtf1{\\colortbl ;\\red0\\green0\\blue0;");
    faults.clear();
    EXPECT_EQ(TableColor(255, unclosed, &faults), -1);
    ASSERT_EQ(faults.size(), 1u);
    EXPECT_EQ(faults[0].procedure, QStringLiteral("TableColor"));
}
