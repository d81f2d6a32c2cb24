/*
 * Builds one text by repeating a pattern for each character between two bounds, in the order of
 * their single-byte codes. build turns the bounds into codes with codeOf, walks the range and gets
 * each character back through charOf; both share one table for 0x80 to 0x9F.
 */
#include "tools/engine/FormulaGenerator.h"

namespace FormulaGenerator {

namespace {

// Codes 0x80 to 0x9F, which differ from Latin-1; 0 marks the unassigned ones.
constexpr char16_t kHighControls[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

}  // namespace

// A null QChar means that the code has no character; build skips it.
QChar charOf(int code) {
    if (code < 0 || code > 0xFF)
        return QChar();
    if (code >= 0x80 && code <= 0x9F)
        return kHighControls[code - 0x80] ? QChar(kHighControls[code - 0x80]) : QChar();
    return QChar(char16_t(code));
}

int codeOf(QChar c) {
    const char16_t u = c.unicode();
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF))
        return u;
    // Control characters 0x80 to 0x9F match no entry and give -1, like anything else outside the
    // table.
    for (int i = 0; i < 32; ++i)
        if (kHighControls[i] && kHighControls[i] == u)
            return 0x80 + i;
    return -1;
}

Result build(const Request &request) {
    Result result;
    if (request.first.isEmpty() || request.last.isEmpty()) {
        result.status = Result::EmptyBound;
        return result;
    }
    const int from = codeOf(request.first.at(0));
    const int to = codeOf(request.last.at(0));
    if (from < 0 || to < 0) {
        result.status = Result::BoundOutsideCodePage;
        result.refused = from < 0 ? request.first.at(0) : request.last.at(0);
        return result;
    }
    QString text = request.addEquals ? QStringLiteral("=") : QString();
    // When the first bound comes after the last, the loop adds nothing.
    for (int code = from; code <= to; ++code) {
        const QChar c = charOf(code);
        if (c.isNull())
            continue;
        QString ligneAZ;
        // Only the pattern is searched for "x". From A to C, "x+" gives "A+B+C+", which
        // dropLastChar shortens to "A+B+C".
        for (QChar p : request.pattern)
            if (p == u'x')
                ligneAZ += c;
            else
                ligneAZ += p;
        text += ligneAZ;
    }
    if (text.size() > 1 && request.dropLastChar)
        text.chop(1);
    result.text = text;
    return result;
}

}  // namespace FormulaGenerator
