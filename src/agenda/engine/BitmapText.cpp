/*
 * Hides a short text in one pixel row of a bitmap held in memory, or reads it back, and wraps both
 * for use on files. Hiding, extracting and the offset query all go through locate(), which
 * validates the arguments and the header and yields the start of the row; no pixel byte is touched
 * unless it answers Ok. HideMp() reads the source, encodes text and key to bytes, runs one of the
 * two modes and turns the resulting status into an error text.
 */
#include "agenda/engine/BitmapText.h"

#include "agenda/engine/Windows1252.h"
#include "platform/RegularFile.h"
#include "platform/SafeFile.h"

#include <QFile>
#include <QtEndian>

namespace BitmapText {

namespace {

constexpr qint64 kFileHeader = 14;
constexpr qint64 kInfoHeader = 40;

// None of these readers checks bounds: locate() calls them only once the 54 header bytes are known
// to be there.
qint32 i32(const QByteArray &b, int at) { return qFromLittleEndian<qint32>(b.constData() + at); }
quint32 u32(const QByteArray &b, int at) { return qFromLittleEndian<quint32>(b.constData() + at); }
quint16 u16(const QByteArray &b, int at) { return qFromLittleEndian<quint16>(b.constData() + at); }

// Where the span of row r, pixels d..f, starts in the file, after every check.
struct Layout {
    Status status = Status::BadArguments;
    qint64 rowStart = 0;  // first byte of row r
};

// The order of the checks decides which status is reported: arguments, signature, header length,
// format and dimensions, then sizes. Status is set to the next failure before each group of tests,
// so a plain return carries the right one.
Layout locate(const QByteArray &bmp, int r, int d, int f) {
    Layout l;
    if (r < 1 || d < 1 || d > f)
        return l;
    if (bmp.size() < 2 || bmp.at(0) != 'B' || bmp.at(1) != 'M') {
        l.status = Status::NotBmp;
        return l;
    }
    l.status = Status::Damaged;
    if (bmp.size() < kFileHeader + kInfoHeader)
        return l;
    const quint32 dataOffset = u32(bmp, 10);
    const quint32 infoSize = u32(bmp, 14);
    const qint64 width = i32(bmp, 18);
    const qint64 height = i32(bmp, 22);
    l.status = Status::Unsuitable;
    // Only the 40-byte header (or a later, longer one that starts the same way) says where its fields are.
    if (infoSize < kInfoHeader || u16(bmp, 28) != 24 || u32(bmp, 30) != 0)
        return l;
    // A top-down bitmap has a negative height and fails here, since r is at least 1. The last test
    // caps the span at 255 pixels, so a text of at most 254 bytes always has a length that fits in
    // one byte.
    if (width < f || height < r || f - d > kMaxSpan - 1)
        return l;
    l.status = Status::Damaged;
    const qint64 size = bmp.size();
    if (qint64(dataOffset) < kFileHeader + qint64(infoSize) || qint64(dataOffset) > size)
        return l;
    // Width 5 gives 15 pixel bytes plus 1 of filler, 16 in all. 64-bit arithmetic keeps the
    // largest 32-bit width from overflowing.
    const qint64 rowLength = 3 * width + RowTailBytes(width);
    // The whole pixel data must lie inside the file, whatever the header claims.
    if (height > (size - dataOffset) / rowLength)
        return l;
    l.status = Status::Ok;
    // With pixel data at 54 and rows of 16 bytes, row 3 starts at 54 + 2 * 16 = 86. As r <= height
    // and f <= width, the whole span then lies inside the file.
    l.rowStart = qint64(dataOffset) + (qint64(r) - 1) * rowLength;
    return l;
}

}  // namespace

// The loop finds how far width is from the next multiple of 4, and the result is the complement:
// width 5 needs i = 3 and returns 1, width 8 returns 0.
int RowTailBytes(qint64 width) {
    int i = 0;
    while ((width + i) % 4 != 0)
        ++i;
    return i == 0 ? 0 : 4 - i;
}

QByteArray XorString(const QByteArray &text, const QByteArray &key) {
    QByteArray out = text;
    XorBytes(out, key);
    return out;
}

void XorBytes(QByteArray &bytes, const QByteArray &key) {
    if (key.isEmpty())
        return;
    for (qsizetype j = 0; j < bytes.size(); ++j)
        bytes[j] = char(quint8(bytes.at(j)) ^ quint8(key.at(j % key.size())));
}

// Pixel k is checked as a span of its own, from k to k.
qint64 carryingOffset(const QByteArray &bmp, int r, int k) {
    const Layout l = locate(bmp, r, k, k);
    return l.status == Status::Ok ? l.rowStart + 3 * (qint64(k) - 1) : -1;
}

HideResult hide(const QByteArray &bmp, const QByteArray &text, const QByteArray &key, int r, int d, int f) {
    HideResult res;
    if (key.isEmpty())
        return res;
    const Layout l = locate(bmp, r, d, f);
    res.status = l.status;
    if (l.status != Status::Ok)
        return res;
    const int span = f - d + 1;
    // One pixel of the span goes to the length byte: d = 10, f = 19 leaves room for 9 characters.
    if (text.size() > span - 1) {
        res.status = Status::TextTooLong;
        return res;
    }
    QByteArray bytes(span, char(kFiller));
    // The length is stored without the XOR, because extract() must read it before it can tell
    // which bytes to decode.
    bytes[0] = char(text.size());
    const QByteArray hidden = XorString(text, key);
    for (qsizetype j = 0; j < hidden.size(); ++j)
        bytes[1 + j] = hidden.at(j);
    // The copy shares its data with bmp until the first write below detaches it, so the caller's
    // bitmap stays as it was.
    res.bytes = bmp;
    for (int s = 0; s < span; ++s)
        res.bytes[l.rowStart + 3 * (qint64(d) - 1 + s)] = bytes.at(s);
    return res;
}

ExtractResult extract(const QByteArray &bmp, const QByteArray &key, int r, int d, int f) {
    ExtractResult res;
    if (key.isEmpty())
        return res;
    const Layout l = locate(bmp, r, d, f);
    res.status = l.status;
    if (l.status != Status::Ok)
        return res;
    const int span = f - d + 1;
    // Read as unsigned: where char is signed, a length of 200 would otherwise come out as -56.
    const int n = quint8(bmp.at(l.rowStart + 3 * (qint64(d) - 1)));
    if (n > span - 1)
        return res;  // a length the span cannot hold: no text, the caller's check decides
    QByteArray text(n, '\0');
    // Text byte j sits in pixel d + 1 + j, one past the length byte, hence d + j where the length
    // used d - 1.
    for (int j = 0; j < n; ++j)
        text[j] = bmp.at(l.rowStart + 3 * (qint64(d) + j));
    // Applying the same XOR again restores the text. A different key raises no error here: the
    // status is still Ok and the text differs.
    XorBytes(text, key);
    res.text = text;
    return res;
}

}  // namespace BitmapText

BitmapText::HideMpResult HideMp(QString &text, const QString &source, const QString &output, const QString &key,
                                bool hide, int r, int d, int f) {
    // Leaves ok false; a caller that gives no message gets an empty one.
    auto fail = [](const QString &why, const QString &message = QString()) {
        BitmapText::HideMpResult res;
        res.error = why;
        res.message = message;
        return res;
    };
    QFile in(source);
    RegularFile::Kind kind = RegularFile::Kind::Missing;
    if (!RegularFile::openForReading(in, &kind)) {
        // A pipe or a device in the logo's place: the user is told which file and what stands there.
        if (RegularFile::standsInTheWay(kind))
            return fail(RegularFile::cannotRead(source, kind), RegularFile::cannotRead(source, kind));
        return fail(QStringLiteral("%1 : %2").arg(source, in.errorString()));
    }
    // The source is read whole and closed before any output is written.
    const QByteArray bmp = in.readAll();
    in.close();
    const QByteArray keyBytes = Windows1252::encode(key);
    using BitmapText::Status;
    Status status;
    if (hide) {
        const auto res = BitmapText::hide(bmp, Windows1252::encode(text), keyBytes, r, d, f);
        status = res.status;
        // Output is written only after every check passed, so a refused bitmap or text leaves it
        // untouched. A failed write returns its own reason straight away.
        if (status == Status::Ok) {
            QString why;
            if (!SafeFile::writeWhole(output, res.bytes, &why))
                return fail(why);
        }
    } else {
        const auto res = BitmapText::extract(bmp, keyBytes, r, d, f);
        status = res.status;
        // On any failure the caller's text keeps its former value.
        if (status == Status::Ok)
            text = Windows1252::decode(res.text);
    }
    switch (status) {
    case Status::Ok: {
        BitmapText::HideMpResult res;
        res.ok = true;
        return res;
    }
    case Status::NotBmp:
        return fail(QStringLiteral("Ce n'est pas un format BMP"), BitmapText::kNotBitmapMessage);
    case Status::Unsuitable:
        return fail(QStringLiteral("image non utilisable (24 bits, largeur ou hauteur)"));
    case Status::Damaged:
        return fail(QStringLiteral("image endommagée (tailles incohérentes)"));
    case Status::TextTooLong:
        return fail(QStringLiteral("texte trop long"));
    case Status::BadArguments:
        break;
    }
    return fail(QStringLiteral("paramètres invalides"));
}
