#include "agenda/engine/Windows1252.h"

#include <QStringDecoder>
#include <array>
#include <vector>

namespace {

// The 256 characters of the code page, taken once from Qt's converter: the
// index and every other reader decode many records, one byte at a time.
const std::array<char16_t, 256> &decodeTable() {
    static const std::array<char16_t, 256> table = [] {
        std::array<char16_t, 256> t{};
        QByteArray all(256, '\0');
        for (int i = 0; i < 256; ++i)
            all[i] = char(i);
        QStringDecoder dec("windows-1252");
        const QString s = dec.decode(all);
        for (int i = 0; i < 256; ++i)
            t[i] = (dec.isValid() && s.size() == 256) ? s.at(i).unicode() : char16_t(i);
        return t;
    }();
    return table;
}

// The reverse of the table: the byte of each character the code page holds, -1 for the others.
const std::vector<int16_t> &encodeTable() {
    static const std::vector<int16_t> table = [] {
        std::vector<int16_t> t(0x10000, -1);
        const auto &d = decodeTable();
        for (int i = 0; i < 256; ++i)
            t[d[i]] = int16_t(i);
        return t;
    }();
    return table;
}

}  // namespace

namespace Windows1252 {

QString unencodable(QStringView text) {
    const auto &t = encodeTable();
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        QStringView c = text.mid(i, 1);
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            c = text.mid(i++, 2);
        else if (t[c.at(0).unicode()] >= 0)
            continue;
        if (!out.contains(c))
            out += c;
    }
    return out;
}

QByteArray encode(QStringView text) {
    // Same bytes as QStringEncoder("windows-1252"), which marks what it cannot
    // hold with a control byte that a genuine character may also give: here such
    // a character becomes "?", one per character (a surrogate pair is one).
    const auto &t = encodeTable();
    QByteArray out(text.size(), Qt::Uninitialized);
    qsizetype n = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            out[n++] = '?';
            ++i;
            continue;
        }
        const int16_t b = t[c.unicode()];
        out[n++] = b < 0 ? '?' : char(b);
    }
    out.truncate(n);
    return out;
}

QString decode(const char *bytes, qsizetype length) {
    const auto &t = decodeTable();
    QString out(length, Qt::Uninitialized);
    QChar *d = out.data();
    for (qsizetype i = 0; i < length; ++i)
        d[i] = QChar(t[uchar(bytes[i])]);
    return out;
}

}  // namespace Windows1252
