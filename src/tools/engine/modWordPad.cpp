/*
 * Splits paths, writes RTF text and reads back the look of a selection, all without touching a
 * widget. A table goes through two steps: checkTableFields gives the text of the box to show, then
 * tableFragment reads the same fields again and builds the RTF. The second step repeats the range
 * tests on rounded values, so it does not depend on the first having run. Both read numbers
 * through readNumber with the caller's locale. lookOf walks the paragraphs and text runs under a
 * cursor and reduces them to one value per attribute.
 */
#include "tools/engine/modWordPad.h"

#include <QLocale>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <cmath>

namespace modWordPad {

cheminDoc repTravail;

// Without a separator both searches give -1, so the folder is empty and the whole text is the
// name. "/b.rtf" also gets an empty folder, since its cut is at 0.
void splitPath(cheminDoc &chemin) {
    const qsizetype cut = std::max(chemin.complet.lastIndexOf(u'/'), chemin.complet.lastIndexOf(u'\\'));
    chemin.rep = cut < 0 ? QString() : chemin.complet.left(cut);
    chemin.nom = chemin.complet.mid(cut + 1);
}

// RTF counts font sizes in half points, so fs24 is 12 points.
QString InitRtf() {
    return QStringLiteral("{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1036")
           + QStringLiteral("{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}")
           + QStringLiteral("{\\f1\\fswiss\\fprq2\\fcharset128 Arial;}}")
           + QStringLiteral("{\\*\\generator Msftedit 5.41.15.1507;}\\viewkind4\\uc1\\pard\\ri15\\f0\\fs24\\par}");
}

QString familyName(const QString &listed) {
    // Qt names a family found at several foundries "Family [foundry]".
    const QString name = listed.trimmed();
    if (name.endsWith(u']')) {
        const qsizetype open = name.lastIndexOf(QStringLiteral(" ["));
        // A name that is nothing but a bracketed part stays whole, so no family becomes empty
        // here.
        if (open > 0)
            return name.left(open).trimmed();
    }
    return name;
}

QStringList fontListEntries(const QStringList &families) {
    QStringList entries;
    entries.reserve(families.size());
    for (const QString &f : families) {
        const QString name = familyName(f);
        if (!name.isEmpty())
            entries << name;
    }
    // Two foundries of one family have become the same name by now. Removing the repeats keeps the
    // first of each, so the sorted order stays.
    entries.sort();
    entries.removeDuplicates();
    return entries;
}

// The output is written on success only. Infinity and NaN are refused as well, because they would
// upset the comparisons and roundings done by the callers.
bool readNumber(const QString &text, const QLocale &numbers, double *value) {
    bool ok = false;
    const double v = numbers.toDouble(text.trimmed(), &ok);
    if (!ok || !std::isfinite(v))
        return false;
    *value = v;
    return true;
}

namespace {

const QString kNotNumber = QStringLiteral(
    "Erreur dans vos paramètres\n\nAssurez-vous d'avoir entré des nombres corrects( 2,5 ou 2.5 ? )");

// Whole numbers as the dialog rounds them: to the nearest, halves to the even one.
qint64 whole(double v) { return qint64(std::nearbyint(v)); }

}  // namespace

// The width must be a number of at least 1 even when autoWidth is set; autoWidth lifts the limit
// on the total width only.
QString checkTableFields(const QString &rows, const QString &columns, const QString &width, bool autoWidth,
                         const QLocale &numbers) {
    const QString *fields[3] = {&rows, &columns, &width};
    double v[3] = {0, 0, 0};
    for (int i = 0; i < 3; ++i) {
        if (!readNumber(*fields[i], numbers, &v[i]))
            return kNotNumber;
        // The limits apply to the values before rounding: 255.4 rows are refused here, although
        // they would round to 255.
        if (i < 2 && v[i] > 255)
            return QStringLiteral("Nombre de lignes ou de colonnes maxi : 255");
        if (v[i] < 1)
            return QStringLiteral("Les nombres doivent être >0 ");
    }
    // There are about 566.93 twips in a centimetre. Columns of 5 cm take 2834 twips each: 11 of
    // them make 31174 and pass, 12 make 34008 and exceed the limit.
    if (!autoWidth && std::floor(v[2] * 566.93) * double(whole(v[1])) > kMaxTableTwips)
        return kNotNumber;
    return QString();
}

// Sets either the fragment or the error, and leaves the other as it was. The width text is not
// read when autoWidth is set.
bool tableFragment(const QString &rows, const QString &columns, const QString &width, bool autoWidth,
                   const QLocale &numbers, int boxWidthTwips, int align, QString *fragment, QString *error) {
    double r = 0, c = 0, cm = 0;
    if (!readNumber(rows, numbers, &r) || !readNumber(columns, numbers, &c) ||
        (!autoWidth && !readNumber(width, numbers, &cm))) {
        *error = QStringLiteral("Incompatibilité de type");
        return false;
    }
    const qint64 R = whole(r), C = whole(c);
    if (R < 1 || C < 1 || R > 255 || C > 255) {
        *error = QStringLiteral("Dépassement de capacité");
        return false;
    }
    // Rounding down keeps the sum of the columns within the available width: a box of 9150 twips
    // with 4 columns gives 2250 each.
    const double w = autoWidth ? std::floor(double(boxWidthTwips - 150) / double(C)) : std::floor(cm * 566.93);
    if (w < 1 || w * double(C) > kMaxTableTwips) {
        *error = QStringLiteral("Dépassement de capacité");
        return false;
    }
    const qint64 cell = qint64(w);
    static const QString B = QStringLiteral("\\brdrw1\\brdrs\\brdrcf1");
    QString alignWord;
    switch (align) {
    case AlignLeft: alignWord = QStringLiteral("\\trql"); break;
    case AlignRight: alignWord = QStringLiteral("\\trqr"); break;
    case AlignCentre: alignWord = QStringLiteral("\\trqc"); break;
    default: break;
    }
    QString out = QStringLiteral("\\par");
    for (qint64 i = 1; i <= R; ++i) {
        // An RTF row carries its own definition, so alignment, padding and cell borders are
        // written again for each row, ahead of its cells.
        out += QStringLiteral("\\trowd") + alignWord + QStringLiteral("\\trgaph10\\trpaddl10\\trpaddr10\\trpaddfl3\\trpaddfr3");
        for (qint64 j = 1; j <= C; ++j) {
            out += QStringLiteral("\\clbrdrl") + B;
            // Cells draw their left and bottom edges; the top edge is added in the first row and
            // the right edge in the last column. Inner lines are thus asked for once, not by both
            // neighbours.
            if (i == 1)
                out += QStringLiteral("\\clbrdrt") + B;
            if (j == C)
                out += QStringLiteral("\\clbrdrr") + B;
            out += QStringLiteral("\\clbrdrb") + B;
            // cellx takes the right edge of the cell, not its width, so the values add up: 2250,
            // 4500, 6750 for cells of 2250.
            out += QStringLiteral(" \\cellx") + QString::number(j * cell);
        }
        out += QStringLiteral("\\pard\\intbl");
        // The number of cell marks must match the number of cellx words above.
        for (qint64 j = 1; j <= C; ++j)
            out += QStringLiteral(" \\cell");
        out += QStringLiteral("\\row");
    }
    // pard ends the in-table state, so the text that follows is outside the table.
    out += QStringLiteral("\\pard\\par");
    *fragment = out;
    return true;
}

// Larger pictures are scaled by one ratio to fit 2775 x 1935 twips; smaller ones keep their size.
// For 400 x 300 pixels, 6000 x 4500 twips are divided by about 2.326, giving 2580 x 1935. Centring
// then sets left to 217 and top to 2400, and the label goes to 4395.
Preview previewOf(QSize pixels) {
    Preview p;
    double h = pixels.height() * 15.0;
    double w = pixels.width() * 15.0;
    p.sizeLabel = QStringLiteral("Taille %1 x %2").arg(pixels.width()).arg(pixels.height());
    if (h > 1935 || w > 2775) {
        p.sizeLabel += QStringLiteral(" (affichée réduite)");
        const double r = std::max(h / 1935.0, w / 2775.0);
        h = std::nearbyint(h / r);
        w = std::nearbyint(w / r);
    }
    p.height = int(h);
    p.width = int(w);
    p.top = (1935 - p.height) / 2 + 2400;
    p.left = (2775 - p.width) / 2 + 120;
    p.labelTop = p.top + p.height + 60;
    return p;
}

// Cuts the working folder off by length and does not compare it, so the folder must lie below it.
// The extra 1 skips the separator.
QString picturePathLabel(const QString &folder, const QString &workFolder, const QString &fileName) {
    return QStringLiteral("img->/") + folder.mid(workFolder.size() + 1) + QStringLiteral("/") + fileName;
}

namespace {

// Collects one yes-or-no attribute over several runs; seeing both values makes it mixed.
struct Acc {
    bool any = false, on = false, off = false;
    void add(bool v) {
        any = true;
        (v ? on : off) = true;
    }
    Tri tri() const { return on && off ? Tri::Mixed : on ? Tri::On : Tri::Off; }
};

// Justified text counts as left, like anything that is neither centred nor right.
int alignOf(const QTextBlockFormat &f) {
    const Qt::Alignment a = f.alignment() & Qt::AlignHorizontal_Mask;
    if (a & Qt::AlignHCenter)
        return AlignCentre;
    if (a & Qt::AlignRight)
        return AlignRight;
    return AlignLeft;
}

// A run without a family of its own shows in the document's default font, so that one is reported.
QString familyOf(const QTextCharFormat &f, const QTextDocument *doc) {
    const QString fam = f.fontFamilies().toStringList().value(0);
    return fam.isEmpty() && doc ? doc->defaultFont().family() : fam;
}

double sizeOf(const QTextCharFormat &f, const QTextDocument *doc) {
    const double s = f.fontPointSize();
    return s > 0 || !doc ? s : doc->defaultFont().pointSizeF();
}

}  // namespace

// Needs a cursor attached to a document. Paragraphs decide the alignment and text runs the rest,
// so they are walked separately.
SelectionLook lookOf(const QTextCursor &cursor) {
    SelectionLook look;
    const QTextDocument *doc = cursor.document();
    const int a = cursor.selectionStart(), b = cursor.selectionEnd();
    // Alignment: one for every paragraph touched, or none.
    QTextBlock first = doc->findBlock(a), last = doc->findBlock(b);
    look.alignment = alignOf(first.blockFormat());
    // The paragraph holding the end position counts, even when the selection stops right at its
    // start.
    for (QTextBlock blk = first; blk.isValid() && blk.position() <= last.position(); blk = blk.next()) {
        if (alignOf(blk.blockFormat()) != look.alignment) {
            look.alignment = AlignNone;
            break;
        }
    }
    if (a == b) {
        const QTextCharFormat f = cursor.charFormat();
        look.bold = f.fontWeight() >= QFont::DemiBold ? Tri::On : Tri::Off;
        look.italic = f.fontItalic() ? Tri::On : Tri::Off;
        look.underline = f.fontUnderline() ? Tri::On : Tri::Off;
        look.strike = f.fontStrikeOut() ? Tri::On : Tri::Off;
        look.family = familyOf(f, doc);
        look.size = sizeOf(f, doc);
        return look;
    }
    Acc bold, italic, under, strike;
    bool firstRun = true, oneFamily = true, oneSize = true;
    for (QTextBlock blk = first; blk.isValid() && blk.position() <= last.position(); blk = blk.next()) {
        for (auto it = blk.begin(); !it.atEnd(); ++it) {
            const QTextFragment frag = it.fragment();
            // Runs that merely touch the selection are left out: for a selection from 5 to 8, a
            // run ending at 5 or starting at 8 is skipped.
            if (frag.position() + frag.length() <= a || frag.position() >= b)
                continue;
            const QTextCharFormat f = frag.charFormat();
            if (f.isImageFormat())
                continue;
            bold.add(f.fontWeight() >= QFont::DemiBold);
            italic.add(f.fontItalic());
            under.add(f.fontUnderline());
            strike.add(f.fontStrikeOut());
            const QString fam = familyOf(f, doc);
            const double size = sizeOf(f, doc);
            // The first run sets the family and size that later runs are compared with.
            if (firstRun) {
                look.family = fam;
                look.size = size;
                firstRun = false;
            } else {
                oneFamily = oneFamily && fam == look.family;
                oneSize = oneSize && size == look.size;
            }
        }
    }
    if (firstRun) {  // pictures or paragraph marks only: the look of the text typed there
        QTextCursor at = cursor;
        // Setting the position also moves the anchor, so the nested call has no selection and
        // takes the caret branch above. Its alignment covers one paragraph, so the value found for
        // the whole selection is put back.
        at.setPosition(a);
        const SelectionLook caret = lookOf(at);
        const int alignment = look.alignment;
        look = caret;
        look.alignment = alignment;
        return look;
    }
    look.bold = bold.tri();
    look.italic = italic.tri();
    look.underline = under.tri();
    look.strike = strike.tri();
    if (!oneFamily)
        look.family.clear();
    if (!oneSize)
        look.size = 0;
    return look;
}

}  // namespace modWordPad
