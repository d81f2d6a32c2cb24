#pragma once
#include <QByteArray>
#include <QString>

// A short text hidden in a 24-bit Windows bitmap (modHideMpBmp). The text,
// XORed with a key, replaces the blue byte of a run of pixels d..f of one pixel
// row r (rows counted from the bottom, pixels from the left, all from 1):
// span byte 0 holds the length n, bytes 1..n the text, the rest the filler 50.
// Nothing else of the file changes. Every header field is checked against the
// file's real size before the pixel data is touched.
namespace BitmapText {

constexpr int kFiller = 50;
constexpr int kMaxSpan = 255;

// Filler bytes at the end of a 24-bit row: width mod 4.
int RowTailBytes(qint64 width);

// Text bytes XORed with the key, the key repeating from its start.
QByteArray XorString(const QByteArray &text, const QByteArray &key);
void XorBytes(QByteArray &bytes, const QByteArray &key);

enum class Status {
    Ok,
    NotBmp,        // the file does not begin with "BM" (the only case the user is told about)
    Unsuitable,    // not 24 bits, compressed, too narrow, too few rows, top-down, span too long
    Damaged,       // the header lies about sizes: the pixel rows do not lie inside the file
    TextTooLong,   // hide mode: more characters than the span holds
    BadArguments,  // empty key, d < 1, d > f, r < 1
};

// Hide mode: the bitmap `bmp` with `text` hidden in it (same length, only carrying bytes differ).
struct HideResult {
    Status status = Status::BadArguments;
    QByteArray bytes;
};
HideResult hide(const QByteArray &bmp, const QByteArray &text, const QByteArray &key, int r, int d, int f);

// Extract mode: the hidden text; empty when the length byte exceeds the capacity (status still Ok).
struct ExtractResult {
    Status status = Status::BadArguments;
    QByteArray text;
};
ExtractResult extract(const QByteArray &bmp, const QByteArray &key, int r, int d, int f);

// Byte offset, in the file, of the carrying byte of pixel k of row r; -1 when the
// header does not allow it. Tests use it to check which bytes changed.
qint64 carryingOffset(const QByteArray &bmp, int r, int k);

// What the user is told when the source is not a bitmap; the caller shows it
// (OK button, no icon, the program's title).
inline const QString kNotBitmapMessage = QStringLiteral("Ce n'est pas un format BMP. Abandon du traitement......");

// What a call of HideMp came to. Nothing is shown here: `message` is what the
// user is to be told, empty when nothing (only a source that is not a bitmap
// has one); `error` tells why it failed.
struct HideMpResult {
    bool ok = false;
    QString message;
    QString error;
    explicit operator bool() const { return ok; }
};

}  // namespace BitmapText

// The files' side, as the password store calls it: reads `source`; in hide mode
// writes `output` anew (through the safe rewrite) with `text` hidden; in extract
// mode sets `text`. A source that is not a bitmap comes back with
// kNotBitmapMessage, one that is no file (a pipe, a device...) with the refusal
// that names it; every other refusal has no message.
BitmapText::HideMpResult HideMp(QString &text, const QString &source, const QString &output, const QString &key,
                                bool hide, int r, int d, int f);
