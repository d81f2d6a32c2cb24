/*
 * Converts between bytes and UTF-16 text, with code page 1252 as the built-in case. from1252()
 * defines that mapping, encodeTable() inverts it on first use and to1252() looks up the inverse,
 * so both directions follow one table. decode() hands other code pages to a Qt converter and
 * returns to the 1252 mapping when the number has no converter name or Qt cannot supply it.
 */
#include "common/rtf/CodePage.h"

#include <QStringDecoder>
#include <array>
#include <map>
#include <memory>
#include <vector>

namespace RtfCodePage {

namespace {

// 0x80 to 0x9F of code page 1252; 0xFFFD where the code page has no character.
constexpr std::array<char16_t, 32> kHigh = {
    0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};

const std::vector<int16_t> &encodeTable() {
    static const std::vector<int16_t> table = [] {
        std::vector<int16_t> t(0x10000, -1);
        for (int i = 0; i < 256; ++i) {
            const char16_t c = from1252(uchar(i));
            // Bytes without a character are skipped, so U+FFFD keeps -1 and is not taken for one
            // of them. Byte 0x80 fills slot 0x20AC, which leaves U+0080 without a byte.
            if (c != 0xFFFD)
                t[c] = int16_t(i);
        }
        return t;
    }();
    return table;
}

const char *qtName(int codePage) {
    switch (codePage) {
    case 874: return "windows-874";
    case 932: return "Shift_JIS";
    case 936: return "GBK";
    case 949: return "windows-949";
    case 950: return "Big5";
    case 1250: return "windows-1250";
    case 1251: return "windows-1251";
    case 1253: return "windows-1253";
    case 1254: return "windows-1254";
    case 1255: return "windows-1255";
    case 1256: return "windows-1256";
    case 1257: return "windows-1257";
    case 1258: return "windows-1258";
    case 10000: return "macintosh";
    case 437: return "IBM437";
    case 850: return "IBM850";
    default: return nullptr;
    }
}

}  // namespace

char16_t from1252(uchar b) { return (b >= 0x80 && b < 0xA0) ? kHigh[b - 0x80] : char16_t(b); }

// `out` is written only on success.
bool to1252(char16_t c, uchar *out) {
    const int16_t b = encodeTable()[c];
    if (b < 0)
        return false;
    *out = uchar(b);
    return true;
}

// A result of 0 has no converter name, so decode() reads it as 1252.
int forCharset(int charset) {
    switch (charset) {
    case 77: return 10000;
    case 128: return 932;
    case 129: return 949;
    case 134: return 936;
    case 136: return 950;
    case 161: return 1253;
    case 162: return 1254;
    case 163: return 1258;
    case 177: return 1255;
    case 178: return 1256;
    case 186: return 1257;
    case 204: return 1251;
    case 222: return 874;
    case 238: return 1250;
    default: return 0;
    }
}

QString decode(int codePage, const QByteArray &bytes) {
    if (const char *name = qtName(codePage)) {
        // One converter per code page for the whole program; RTF text arrives in short pieces.
        thread_local std::map<int, std::unique_ptr<QStringDecoder>> decoders;
        auto &d = decoders[codePage];
        // An unusable converter stays in the map too, so the name is tried once per thread.
        // Stateless means that a double-byte character must arrive whole: a lead byte ending
        // `bytes` is not kept for the next call.
        if (!d)
            d = std::make_unique<QStringDecoder>(name, QStringDecoder::Flag::Stateless);
        if (d->isValid())
            return d->decode(bytes);
    }
    QString out(bytes.size(), Qt::Uninitialized);
    char16_t *p = reinterpret_cast<char16_t *>(out.data());
    for (qsizetype i = 0; i < bytes.size(); ++i)
        p[i] = from1252(uchar(bytes.at(i)));
    return out;
}

}  // namespace RtfCodePage
