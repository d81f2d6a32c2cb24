/*
 * Builds RTF strings from plain texts and tables and frames them as a document. tableFragment
 * checks the table's shape first, then writes its rows, passing each cell through escape. A caller
 * appends the fragment to a Document, which puts header() before the collected body and the
 * closing brace after it. append takes RTF as it comes, so plain text has to go through escape
 * beforehand.
 */
#include "common/rtf/RtfWriter.h"

#include "common/rtf/CodePage.h"

#include <cmath>

namespace Rtf {

namespace {

// Ends in a control word with a number, so whatever follows must begin with a backslash or a
// space.
const QString kBorder = QStringLiteral("\\brdrw1\\brdrs\\brdrcf1");

// The high four bits come first: 0xe9 gives 14 and 9, hence \'e9.
QString hexByte(uchar b) {
    static const char digits[] = "0123456789abcdef";
    QString s = QStringLiteral("\\'");
    s += QChar::fromLatin1(digits[b >> 4]);
    s += QChar::fromLatin1(digits[b & 15]);
    return s;
}

}  // namespace

QString escape(QStringView text) {
    QString out;
    out.reserve(text.size() + 8);
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u == u'\\' || u == u'{' || u == u'}') {
            out += u'\\';
            out += c;
        } else if (u == u'\t') {
            // The trailing space ends the control word and is swallowed by the reader; without it
            // a following letter would be read as part of the word.
            out += QStringLiteral("\\tab ");
        } else if (u == u'\r' || u == u'\n' || (u >= 0x20 && u < 0x7f)) {
            out += c;
        } else {
            uchar b = 0;
            if (!c.isSurrogate() && RtfCodePage::to1252(u, &b)) {
                out += hexByte(b);
            } else {
                // One \uN? per UTF-16 unit (a pair for characters beyond the BMP);
                // "?" is what a reader without Unicode shows instead.
                out += QStringLiteral("\\u%1?").arg(int(int16_t(u)));
            }
        }
    }
    return out;
}

int twips(double cm) { return int(std::nearbyint(cm * 566.93)); }

// `fragment` must not be null and is written only on success; `error` may be null. A table with
// columns but no rows succeeds and gives just the opening and closing paragraphs.
bool tableFragment(const Table &table, QString *fragment, QString *error,
                   const std::function<void(int, int)> &eachRow) {
    const qsizetype nC = table.widthsCm.size();
    if (nC == 0) {
        if (error)
            *error = QStringLiteral("Le tableau n'a aucune colonne.");
        return false;
    }
    // The whole table is checked before the first eachRow call, so a refused table reports no
    // progress.
    const qsizetype nL = table.rows.size();
    for (qsizetype i = 0; i < nL; ++i) {
        if (table.rows.at(i).size() != nC) {
            if (error)
                *error = QStringLiteral("La ligne %1 du tableau n'a pas %2 cellules.").arg(i + 1).arg(nC);
            return false;
        }
    }

    QString alignWord;
    switch (table.align) {
    case Left: alignWord = QStringLiteral("\\trql"); break;
    case Right: alignWord = QStringLiteral("\\trqr"); break;
    case Centre: alignWord = QStringLiteral("\\trqc"); break;
    default: break;
    }

    // Right edges: the running sum of the widths, each rounded on its own.
    QList<int> edges;
    // \cellx takes the position of a cell's right edge, not its width: two columns of 2.5 cm give
    // 1417 and 2834, while 5 cm rounded at once would give 2835.
    int edge = 0;
    for (double w : table.widthsCm) {
        edge += twips(w);
        edges << edge;
    }

    QString out = QStringLiteral("\\par");
    for (qsizetype i = 0; i < nL; ++i) {
        if (eachRow)
            eachRow(int(i + 1), int(nL));
        // \trowd resets the row settings, so alignment, padding and cell definitions are written
        // again for each row.
        out += QStringLiteral("\\trowd");
        out += alignWord;
        out += QStringLiteral("\\trgaph10\\trpaddl10\\trpaddr10\\trpaddfl3\\trpaddfr3");
        for (qsizetype j = 0; j < nC; ++j) {
            out += QStringLiteral("\\clbrdrl") + kBorder;
            // Inner lines come from the bottom border of the row above and the left border of the
            // next cell, so only the outer top and right edges need their own.
            if (i == 0)
                out += QStringLiteral("\\clbrdrt") + kBorder;
            if (j == nC - 1)
                out += QStringLiteral("\\clbrdrr") + kBorder;
            out += QStringLiteral("\\clbrdrb") + kBorder;
            out += QStringLiteral(" \\cellx") + QString::number(edges.at(j));
        }
        out += QStringLiteral("\\pard\\intbl");
        for (const QString &cell : table.rows.at(i))
            out += u' ' + escape(cell) + QStringLiteral(" \\cell");
        out += QStringLiteral("\\row");
    }
    // \pard drops \intbl, so that text appended later falls outside the table.
    out += QStringLiteral("\\pard\\par");
    *fragment = out;
    return true;
}

QString Document::header() {
    return QStringLiteral(
        "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1036"
        "{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}}\r\n"
        "{\\colortbl ;\\red0\\green0\\blue0;}\r\n"
        // A4 with 1 cm side margins: the widest events table (19.2 cm) fits the page.
        "\\paperw11906\\paperh16838\\margl567\\margr567\\margt851\\margb851\r\n"
        "\\viewkind4\\uc1\\pard\\f0\\fs20 ");
}

QString Document::text() const { return header() + body_ + QStringLiteral("\r\n}"); }

QByteArray Document::fileBytes() const {
    // Escaping leaves nothing beyond ASCII in the text.
    return (text() + QStringLiteral("\r\n")).toLatin1();
}

}  // namespace Rtf
