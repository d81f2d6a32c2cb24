#pragma once
#include <QString>

// Notes and frequencies for the note tool: a note is a capital letter A to G
// and an octave ("A4", "E-1", "G12"), optionally one semitone lower (flat);
// frequencies are whole hertz, C0 being 16.3516 Hz.
namespace NoteFrequency {

// Octaves of the names this tool writes (1 Hz is C-4, 99999 Hz is G12).
constexpr int kLowestOctave = -4;
constexpr int kHighestOctave = 12;
// What the tone generator can sound; other frequencies are shown, not played.
constexpr int kLowestPlayable = 37;
constexpr int kHighestPlayable = 32767;
constexpr int kPresets = 6;

// What the note box keeps of a typed text: the longest beginning that can still
// grow into a note name ("A45" keeps "A4", "A-" stays while the octave is typed).
// A text that does not start with A to G is cut to two characters.
QString keepNote(const QString &typed);

// The complete note names, as keepNote keeps them.
bool parseNote(const QString &note, int *semitone, int *octave);

// "la 4" for "A4": the solfège name of the letter, a blank, the octave part.
QString nomNote(const QString &note);

struct FromNote {
    bool ok = false;
    int frequency = 0;
    QString label;  // "Note : la 4", then " (bémol)" for a flat
};
FromNote noteToFrequency(const QString &note, bool flat);

struct FromFrequency {
    enum Status { Ignored, NotANumber, Ok } status = Ignored;
    QString note;   // "B4" with flat set for B flat 4
    bool flat = false;
    QString label;  // "(466 Hz)"
};
// Empty, longer than five characters or 0: Ignored. Anything but digits: NotANumber.
FromFrequency frequencyToNote(const QString &text);

bool playable(int frequency);
int presetFrequency(int index);

}  // namespace NoteFrequency
