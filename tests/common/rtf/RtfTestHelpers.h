/*
 * Builds small picture files and turns a QTextDocument into short, comparable text for the RTF
 * tests. outline() gives just the order of top-level paragraphs and tables, while describe() hands
 * the root frame to describeFrame(), which walks blocks and table cells and renders each block
 * through describeBlock(). That in turn prints formats with formatText(), as differences from
 * plainLook(). The text has a fixed order and no hidden state, so tests can compare whole
 * documents as plain strings.
 */
#pragma once
#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>

// A small picture file of the given kind ("PNG" or "JPEG").
inline QByteArray pictureFile(const char *kind, int w = 40, int h = 30, QColor colour = QColor(200, 30, 30)) {
    // RGB32 has no transparency. A new QImage holds undefined pixels, so the fill must come before
    // the save.
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(colour);
    QByteArray bytes;
    QBuffer buf(&bytes);
    // QImage::save() takes the format from `kind`, as a buffer has no file name to tell it by, and
    // the buffer must be open for writing first.
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, kind);
    return bytes;
}

// The top frame's items as a short text: "P:<text>" for a paragraph, "T:<rows>x<columns>" for a table.
inline QStringList outline(const QTextDocument &doc) {
    QStringList out;
    // The frame iterator steps over a child frame as one item, so cell text never shows here. A
    // frame that is not a table adds nothing, and a picture shows as U+FFFC inside its paragraph's
    // text.
    for (auto it = doc.rootFrame()->begin(); !it.atEnd(); ++it) {
        if (auto *t = qobject_cast<QTextTable *>(it.currentFrame()))
            out << QStringLiteral("T:%1x%2").arg(t->rows()).arg(t->columns());
        else if (!it.currentFrame())
            out << QStringLiteral("P:") + it.currentBlock().text();
    }
    return out;
}

// A format's properties as text, those equal to `base` left out and those `base`
// has and the format lacks shown as "-name": "weight=700 fg=#ff0000".
inline QString formatText(const QTextFormat &f, const QTextFormat &base = QTextFormat()) {
    auto name = [](int id) -> QString {
        switch (id) {
        case QTextFormat::FontFamilies: return QStringLiteral("font");
        case QTextFormat::FontPointSize: return QStringLiteral("pt");
        case QTextFormat::FontWeight: return QStringLiteral("weight");
        case QTextFormat::FontItalic: return QStringLiteral("i");
        case QTextFormat::TextUnderlineStyle: return QStringLiteral("ul");
        case QTextFormat::FontStrikeOut: return QStringLiteral("strike");
        case QTextFormat::ForegroundBrush: return QStringLiteral("fg");
        case QTextFormat::BackgroundBrush: return QStringLiteral("bg");
        case QTextFormat::TextVerticalAlignment: return QStringLiteral("valign");
        case QTextFormat::BlockAlignment: return QStringLiteral("align");
        case QTextFormat::BlockLeftMargin: return QStringLiteral("li");
        case QTextFormat::BlockRightMargin: return QStringLiteral("ri");
        case QTextFormat::TextIndent: return QStringLiteral("fi");
        case QTextFormat::BlockTopMargin: return QStringLiteral("sb");
        case QTextFormat::BlockBottomMargin: return QStringLiteral("sa");
        case QTextFormat::ObjectIndex: return QStringLiteral("object");
        case QTextFormat::ObjectType: return QStringLiteral("type");
        case QTextFormat::ImageName: return QStringLiteral("image");
        case QTextFormat::ImageWidth: return QStringLiteral("w");
        case QTextFormat::ImageHeight: return QStringLiteral("h");
        // This header includes Qt headers only, so the id is spelled as a number. It has to match
        // the one the reader stores picture bytes under, or describe() would print a hex id in
        // place of "bytes".
        case QTextFormat::UserProperty + 0x52: return QStringLiteral("bytes");  // the picture's own file
        // An id without a short name is printed in hex, so an unexpected property still shows up
        // in a comparison.
        default: return QStringLiteral("#%1").arg(id, 0, 16);
        }
    };
    // Some values are shown in part: a brush by its colour without style or transparency, a byte
    // array by its size alone. Two pictures of equal size therefore read the same here; tests that
    // care compare the bytes themselves.
    auto value = [](const QVariant &v) -> QString {
        if (v.userType() == QMetaType::QBrush)
            return v.value<QBrush>().color().name();
        if (v.userType() == QMetaType::QStringList)
            return v.toStringList().join(u',');
        if (v.userType() == QMetaType::QByteArray)
            return QStringLiteral("%1 bytes").arg(v.toByteArray().size());
        return v.toString();
    };
    QStringList out;
    // QMap iterates in ascending id order, so the text does not depend on the order in which the
    // properties were set.
    const QMap<int, QVariant> props = f.properties(), baseProps = base.properties();
    for (auto it = props.begin(); it != props.end(); ++it)
        if (!baseProps.contains(it.key()) || baseProps.value(it.key()) != it.value())
            out << name(it.key()) + u'=' + value(it.value());
    // Without this pass, a format that lost a property would read like one that still equals
    // `base`.
    for (auto it = baseProps.begin(); it != baseProps.end(); ++it)
        if (!props.contains(it.key()))
            out << u'-' + name(it.key());
    return out.join(u' ');
}

// The look a document read from RTF gives plain text: Arial, 12 points, no attribute.
inline QTextCharFormat plainLook() {
    // The false attributes are set on purpose: a property set to false differs from one that is
    // absent. Leave them out and ordinary text would print "i=false" and the like. An image
    // format, which lacks them, prints "-i -strike -ul".
    QTextCharFormat f;
    f.setFontFamilies(QStringList{QStringLiteral("Arial")});
    f.setFontPointSize(12);
    f.setFontWeight(QFont::Normal);
    f.setFontItalic(false);
    f.setFontUnderline(false);
    f.setFontStrikeOut(false);
    return f;
}

// One line for a block: its format, its mark's character format, then each
// fragment's format and text. Character formats are told against plainLook().
inline QString describeBlock(const QTextBlock &b) {
    const QTextCharFormat plain = plainLook();
    // The block format has no base, so every property set on it is printed. An empty paragraph has
    // no fragments and ends after the mark, as in "[] {}".
    QString line = u'[' + formatText(b.blockFormat()) + QStringLiteral("] {") + formatText(b.charFormat(), plain) + u'}';
    for (auto f = b.begin(); !f.atEnd(); ++f)
        line += QStringLiteral(" {") + formatText(f.fragment().charFormat(), plain) + QStringLiteral("}\"")
                + f.fragment().text() + u'"';
    return line;
}

// Every block of a frame, one line each; a table as its shape and format, then its
// cells' blocks.
inline void describeFrame(const QTextFrame *frame, const QString &indent, QStringList *out) {
    for (auto it = frame->begin(); !it.atEnd(); ++it) {
        if (auto *t = qobject_cast<QTextTable *>(it.currentFrame())) {
            QStringList widths;
            // rawValue() gives the number without the kind of length: a fixed width of 2000 / 15
            // pixels prints as 133.333.
            for (const QTextLength &l : t->format().columnWidthConstraints())
                widths << QString::number(l.rawValue());
            *out << indent + QStringLiteral("table %1x%2 widths %3 align %4 border %5 %6")
                                 .arg(t->rows())
                                 .arg(t->columns())
                                 .arg(widths.join(u','))
                                 .arg(int(t->format().alignment()))
                                 .arg(t->format().border())
                                 .arg(t->format().borderBrush().color().name());
            for (int r = 0; r < t->rows(); ++r) {
                for (int c = 0; c < t->columns(); ++c) {
                    // A merged cell would be returned for each grid position it covers, and so be
                    // listed more than once.
                    const QTextTableCell cell = t->cellAt(r, c);
                    *out << indent + QStringLiteral(" cell %1,%2").arg(r).arg(c);
                    // Only the cell's own blocks are listed; a table nested in a cell is passed
                    // over.
                    for (QTextFrame::iterator ci = cell.begin(); !ci.atEnd(); ++ci)
                        if (!ci.currentFrame())
                            *out << indent + QStringLiteral("  ") + describeBlock(ci.currentBlock());
                }
            }
        } else if (it.currentFrame()) {
            describeFrame(it.currentFrame(), indent + u' ', out);
        } else {
            *out << indent + describeBlock(it.currentBlock());
        }
    }
}

inline QStringList describe(const QTextDocument &doc) {
    QStringList out;
    describeFrame(doc.rootFrame(), QString(), &out);
    return out;
}
