#include "agenda/engine/Windows1252.h"

#include <QStringDecoder>
#include <QStringEncoder>
#include <array>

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

bool isAscii(QStringView text) {
    for (QChar c : text)
        if (c.unicode() >= 0x80)
            return false;
    return true;
}

}  // namespace

namespace Windows1252 {

QByteArray encode(QStringView text) {
    if (isAscii(text)) {
        QByteArray out(text.size(), Qt::Uninitialized);
        for (qsizetype i = 0; i < text.size(); ++i)
            out[i] = char(text.at(i).unicode());
        return out;
    }
    QStringEncoder enc("windows-1252");
    QByteArray out = enc.encode(text);
    if (!enc.hasError())
        return out;
    // The converter marks what it cannot hold with a control byte that a genuine
    // character could also give: redo it one character at a time.
    out.clear();
    for (qsizetype i = 0; i < text.size();) {
        qsizetype len = (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) ? 2 : 1;
        QStringEncoder one("windows-1252");
        const QByteArray b = one.encode(text.mid(i, len));
        out += (one.hasError() || b.size() != 1) ? QByteArray("?") : b;
        i += len;
    }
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
