/*
 * Checks the conversion between written notes and whole frequencies in both directions, with the
 * filter applied to typed notes, the French names, the presets and the playable range. A flat
 * travels beside the note as a separate flag, so both values are needed to get the same pitch
 * back.
 */
#include "tools/engine/NoteFrequency.h"

#include "tools/QtPrint.h"

#include <gtest/gtest.h>

using namespace NoteFrequency;

TEST(NoteFrequency, NoteToFrequency) {
    const struct {
        const char *note;
        bool flat;
        // Equal temperament from A4 = 440, rounded to a whole number: C4 lies nine semitones
        // lower, 440 / 2^(9/12) = 261.6, so 262.
        int hz;
        const char *label;
    } cases[] = {
        {"A4", false, 440, "Note : la 4"},
        {"A4", true, 415, "Note : la 4 (bémol)"},
        {"C0", false, 16, "Note : do 0"},
        {"C4", false, 262, "Note : do 4"},
        {"B9", false, 15804, "Note : si 9"},
        {"D5", false, 587, "Note : ré 5"},
        {"F3", false, 175, "Note : fa 3"},
        {"G2", false, 98, "Note : sol 2"},
        {"E-1", true, 10, "Note : mi -1 (bémol)"},
        {"C-4", false, 1, "Note : do -4"},
        {"G12", false, 100351, "Note : sol 12"},
        {"C1", true, 31, "Note : do 1 (bémol)"},  // a flat C is B of the octave below
    };
    for (const auto &c : cases) {
        const FromNote r = noteToFrequency(c.note, c.flat);
        ASSERT_TRUE(r.ok) << c.note;
        EXPECT_EQ(r.frequency, c.hz) << c.note;
        EXPECT_EQ(r.label, QString::fromUtf8(c.label)) << c.note;
    }
    // Accepted notes are a capital A to G and an octave from -4 to 12, without a leading zero or
    // "-0"; the flat is never part of the text.
    for (const char *bad : {"", "A", "a4", "H4", "A-", "4A", "A4b", "Ab", " A4", "A-0", "A13", "A-5", "A04"})
        EXPECT_FALSE(noteToFrequency(bad, false).ok) << bad;
}

TEST(NoteFrequency, FrequencyToNote) {
    const struct {
        const char *text;
        const char *note;
        bool flat;
    } cases[] = {
        {"440", "A4", false}, {"466", "B4", true},  {"16", "C0", false},   {"256", "C4", false},
        {"10", "E-1", true},  {"99999", "G12", false}, {"1", "C-4", false}, {"415", "A4", true},
        {"15804", "B9", false}, {"165", "E3", false}, {"220", "A3", false}, {"294", "D4", false},
        {"392", "G4", false}, {"494", "B4", false}, {"659", "E5", false},
    };
    // The nearest semitone wins, and one between two natural notes is written as a flat: 256 is
    // 9.4 semitones below A4, hence C4, while 466 is B4 with the flag set.
    for (const auto &c : cases) {
        const FromFrequency r = frequencyToNote(c.text);
        ASSERT_EQ(r.status, FromFrequency::Ok) << c.text;
        EXPECT_EQ(r.note, c.note) << c.text;
        EXPECT_EQ(r.flat, c.flat) << c.text;
        EXPECT_EQ(r.label, QStringLiteral("(%1 Hz)").arg(c.text));
    }
    // Empty, zero and six-digit entries are passed over as Ignored, apart from text with a
    // character that is not a digit, which is NotANumber.
    for (const char *ignored : {"", "0", "100000", "00000"})
        EXPECT_EQ(frequencyToNote(ignored).status, FromFrequency::Ignored) << ignored;
    for (const char *bad : {"12a", "-5", "4.5", " 44", "1e3"})
        EXPECT_EQ(frequencyToNote(bad).status, FromFrequency::NotANumber) << bad;
}

TEST(NoteFrequency, EveryWrittenNoteConvertsBack) {
    // Whatever the tool writes from a frequency, the note box takes back whole.
    for (int f = 1; f <= 99999; f += (f < 2000 ? 1 : 97)) {
        const FromFrequency r = frequencyToNote(QString::number(f));
        ASSERT_EQ(r.status, FromFrequency::Ok) << f;
        EXPECT_EQ(keepNote(r.note), r.note) << f;
        // The flag must go back with the note: 415 is written "A4" with flat set, and "A4" alone
        // would return 440.
        const FromNote back = noteToFrequency(r.note, r.flat);
        // The extra 0.05 octave absorbs the rounding to whole hertz, which weighs most on low
        // notes: 20 gives E0 flat, 19.45 Hz, which comes back as 19, 0.074 octave away.
        ASSERT_TRUE(back.ok) << r.note.toStdString();
        // The nearest note lies within a quarter tone.
        EXPECT_LT(std::abs(std::log2(double(back.frequency) / f)), 1.0 / 24 + 0.05) << f;
    }
}

// Keeps the longest beginning that can still grow into a note, so "E-" stays while "C-5" shrinks
// to "C-". The letter itself is not checked here: "a4" and "H9" are kept although noteToFrequency
// refuses them.
TEST(NoteFrequency, WhatTheNoteBoxKeeps) {
    const struct {
        const char *typed, *kept;
    } cases[] = {
        {"A4", "A4"},   {"A45", "A4"},  {"G12", "G12"}, {"G123", "G12"}, {"A13", "A1"},
        {"E-1", "E-1"}, {"E-", "E-"},   {"E-12", "E-1"}, {"C-5", "C-"},  {"A4b", "A4"},
        {"A", "A"},     {"a45", "a4"},  {"H9x", "H9"},   {"", ""},       {"A00", "A0"},
        {"B-0", "B-"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(keepNote(c.typed), c.kept) << c.typed;
}

TEST(NoteFrequency, NamesPresetsAndPlayableRange) {
    EXPECT_EQ(nomNote("A4"), "la 4");
    EXPECT_EQ(nomNote("G12"), "sol 12");
    // An unknown letter gives an empty name, leaving the blank and the octave.
    EXPECT_EQ(nomNote("X1"), " 1");
    const int presets[] = {165, 220, 294, 392, 494, 659};
    for (int i = 0; i < kPresets; ++i)
        EXPECT_EQ(presetFrequency(i), presets[i]);
    // Both limits are included, and the range is narrower than what converts: C0 at 16 Hz falls
    // outside it.
    EXPECT_FALSE(playable(36));
    EXPECT_TRUE(playable(37));
    EXPECT_TRUE(playable(32767));
    EXPECT_FALSE(playable(32768));
}
