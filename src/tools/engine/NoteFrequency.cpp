/*
 * Converts note names to whole hertz and back on an equal-tempered scale of twelve semitones an
 * octave, counted from C of octave 0. On the way to hertz, a text is trimmed by keepNote, accepted
 * by parseNote and turned into a power of two. On the way back, the logarithm of the frequency
 * gives the octave and the semitone. The functions keep no state, so they can be called in any
 * order.
 */
#include "tools/engine/NoteFrequency.h"

#include <QStringList>
#include <cmath>

namespace NoteFrequency {

namespace {

constexpr double kC0 = 16.3516;

// Semitone numbers of the letters A to G, C being 1.
constexpr int kSemitones[7] = {10, 12, 1, 3, 5, 6, 8};
const char *const kSolfege[7] = {"la", "si", "do", "ré", "mi", "fa", "sol"};
const char *const kNames[12] = {"C", "Db", "D", "Eb", "E", "F", "Gb", "G", "Ab", "A", "Bb", "B"};
constexpr int kPresetHz[kPresets] = {165, 220, 294, 392, 494, 659};

bool isNoteLetter(QChar c) { return c >= u'A' && c <= u'G'; }

// Whether `digits` (after an optional minus) can be, or start, an octave in range.
bool octaveFits(const QString &digits, bool negative) {
    // A leading zero is kept on its own, so "A01" is cut to "A0" and each octave has one spelling.
    if (digits.size() > 1 && digits.startsWith(u'0'))
        return false;
    if (negative && digits == QStringLiteral("0"))
        return false;
    const int v = digits.toInt();
    return negative ? -v >= kLowestOctave : v <= kHighestOctave;
}

}  // namespace

QString keepNote(const QString &typed) {
    if (typed.isEmpty() || !isNoteLetter(typed.at(0)))
        return typed.left(2);
    QString kept = typed.left(1);
    qsizetype i = 1;
    const bool negative = i < typed.size() && typed.at(i) == u'-';
    if (negative) {
        kept += u'-';
        ++i;
    }
    QString digits;
    for (; i < typed.size(); ++i) {
        const QChar c = typed.at(i);
        if (c < u'0' || c > u'9' || !octaveFits(digits + c, negative))
            break;
        digits += c;
    }
    return kept + digits;
}

bool parseNote(const QString &note, int *semitone, int *octave) {
    // keepNote lets "H4" through unchanged, so the letter is tested again here. "A-" passes this
    // line too and fails below because "-" is no number. The outputs are written on success only.
    if (note.size() < 2 || keepNote(note) != note || !isNoteLetter(note.at(0)))
        return false;
    bool ok = false;
    const int o = note.mid(1).toInt(&ok);
    if (!ok)
        return false;
    *semitone = kSemitones[note.at(0).unicode() - u'A'];
    *octave = o;
    return true;
}

QString nomNote(const QString &note) {
    QString name;
    if (!note.isEmpty() && isNoteLetter(note.at(0)))
        name = QString::fromUtf8(kSolfege[note.at(0).unicode() - u'A']);
    return name + u' ' + note.mid(1);
}

FromNote noteToFrequency(const QString &note, bool flat) {
    FromNote r;
    int n = 0, octave = 0;
    if (!parseNote(note, &n, &octave))
        return r;
    r.label = QStringLiteral("Note : ") + nomNote(note);
    if (flat) {
        r.label += QStringLiteral(" (bémol)");
        // C flat needs no special case: for octave 4, n becomes 0 and the exponent 4 - 1/12, which
        // gives 247 Hz, the B of octave 3.
        n -= 1;
    }
    // Whole hertz, halves to the even neighbour.
    r.frequency = int(std::nearbyint(kC0 * std::pow(2.0, octave + (n - 1) / 12.0)));
    r.ok = true;
    return r;
}

FromFrequency frequencyToNote(const QString &text) {
    FromFrequency r;
    if (text.isEmpty() || text.size() > 5)
        return r;
    for (QChar c : text)
        if (c < u'0' || c > u'9') {
            r.status = FromFrequency::NotANumber;
            return r;
        }
    const int f = text.toInt();
    if (f == 0)
        return r;
    const double x = std::log2(f / kC0) + 0.0005;
    int octave = int(std::floor(x));
    int k = int(std::nearbyint((x - octave) * 12));
    // A frequency just under a C rounds up to semitone 12, which belongs to the next octave: 1030
    // Hz gives x about 5.978 and k 12, hence C6. This also brings 1 Hz from octave -5 to C-4.
    if (k == 12) {
        k = 0;
        ++octave;
    }
    QString name = QString::fromLatin1(kNames[k]);
    // The flat sign is the small "b"; the note "B" is a capital and keeps its letter.
    r.flat = name.endsWith(u'b');
    if (r.flat)
        name.chop(1);
    r.note = name + QString::number(octave);
    r.label = QStringLiteral("(") + text + QStringLiteral(" Hz)");
    r.status = FromFrequency::Ok;
    return r;
}

bool playable(int frequency) { return frequency >= kLowestPlayable && frequency <= kHighestPlayable; }

int presetFrequency(int index) { return index >= 0 && index < kPresets ? kPresetHz[index] : 0; }

}  // namespace NoteFrequency
