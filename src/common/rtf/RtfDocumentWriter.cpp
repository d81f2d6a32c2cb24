// QTextDocument to RTF. The body is written first, collecting fonts and colours;
// the header with the font and colour tables is put in front of it at the end.
#include "common/rtf/CodePage.h"
#include "common/rtf/RtfColours.h"
#include "common/rtf/RtfDocument.h"

#include <QImage>
#include <QBuffer>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <vector>

namespace Rtf {

namespace {

// Has to end with \brdrcf, because word() appends the colour's number directly to it.
const char kBorder[] = "\\brdrw1\\brdrs\\brdrcf";

// The character look last written to the body, in RTF units. The defaults are those \plain sets:
// font 0, 24 half-points (12 pt), automatic colour, no highlight. `vert` is 1 for superscript and
// 2 for subscript.
struct State {
    int font = 0;
    int half = 24;
    bool b = false, i = false, ul = false, strike = false;
    int cf = 0, hl = 0, vert = 0;
};

// Writes one document, once. write() walks the top frame and sends paragraphs to block() and
// tables to table(), which calls block() for its cells. On the way font() and colour() hand out
// numbers, and the header built afterwards must list fonts and colours under those same numbers.
// The document is held by reference and has to outlive the writer.
class Writer {
public:
    explicit Writer(const QTextDocument &doc) : doc_(doc) {
        // Font 0 exists from the start: \deff0 names it, and font() returns it when a family name
        // has no usable character.
        fonts_ << QStringLiteral("Arial");
        body_.reserve(1 << 16);
    }

    QByteArray write();

private:
    // A control word runs on into letters or digits that follow it, so the flag makes text() put a
    // space between them when needed.
    void word(const char *w) {
        body_ += w;
        delimit_ = true;
    }
    void word(const char *w, int n) {
        body_ += w;
        body_ += QByteArray::number(n);
        delimit_ = true;
    }
    // For pieces that end in a symbol, a brace or a line break, after which text can follow
    // directly. A space there would be read as part of the text.
    void raw(const char *s) {
        body_ += s;
        delimit_ = false;
    }
    void text(QStringView s);
    void block(const QTextBlock &b, bool inTable, bool endMark);
    void table(QTextTable *t);
    void picture(const QTextImageFormat &f);
    void state(const QTextCharFormat &f);
    int font(const QTextCharFormat &f);
    int colour(const QColor &c);

    const QTextDocument &doc_;
    QByteArray body_;
    bool delimit_ = false;  // the last control word needs a space before plain text
    State cur_;
    // A font's position here is its \fN number, so entries are only ever appended.
    QStringList fonts_;
    std::vector<qint64> colours_;  // in order of first use; black is entry 1 whenever any is used
};

void Writer::text(QStringView s) {
    static const char digits[] = "0123456789abcdef";
    for (QChar qc : s) {
        const char16_t c = qc.unicode();
        if (c >= 0x20 && c < 0x7F && c != u'\\' && c != u'{' && c != u'}') {
            // After \b, "abc" is written as "\b abc"; the reader swallows that one space. Escapes
            // need none, since their backslash already ends the control word.
            if (delimit_) {
                body_ += ' ';
                delimit_ = false;
            }
            body_ += char(c);
            continue;
        }
        switch (c) {
        case u'\\': raw("\\\\"); continue;
        case u'{': raw("\\{"); continue;
        case u'}': raw("\\}"); continue;
        case u'\t': word("\\tab"); continue;
        case 0x2028: word("\\line"); continue;
        case 0xFFFC: continue;  // pictures are written from their format
        default: break;
        }
        uchar b = 0;
        if (!qc.isSurrogate() && RtfCodePage::to1252(c, &b)) {
            body_ += "\\'";
            body_ += digits[b >> 4];
            body_ += digits[b & 15];
            delimit_ = false;
        } else {
            // One \uN per UTF-16 unit, "?" for readers without Unicode (\uc1).
            body_ += "\\u";
            body_ += QByteArray::number(int(int16_t(c)));
            body_ += '?';
            delimit_ = false;
        }
    }
}

// Only the first family of the format counts, or else the document's default font. The name is
// reduced before the lookup, so two families that reduce to the same text share one number.
int Writer::font(const QTextCharFormat &f) {
    QString family = f.fontFamilies().toStringList().value(0);
    if (family.isEmpty())
        family = doc_.defaultFont().family();
    // The name as the font table can hold it: code page 1252, no blanks around it.
    QString name;
    for (QChar c : family) {
        uchar b = 0;
        if (RtfCodePage::to1252(c.unicode(), &b) && c.unicode() >= 0x20)
            name += c;
    }
    family = name.trimmed();
    if (family.isEmpty())
        return 0;
    const qsizetype i = fonts_.indexOf(family);
    if (i >= 0)
        return int(i);
    fonts_ << family;
    return int(fonts_.size() - 1);
}

// Entry 0 is the automatic colour, so positions are shifted by one: if red is the first colour
// asked for, black takes 1 and red 2. Values must stay distinct and in this order, because write()
// feeds them to TableColor(), which numbers them the same way. Transparency is ignored.
int Writer::colour(const QColor &c) {
    if (colours_.empty())
        colours_.push_back(0);  // black first, as the borders and the editor's highlight expect
    const qint64 v = RtfColours::valueOf(c);
    for (size_t i = 0; i < colours_.size(); ++i)
        if (colours_[i] == v)
            return int(i + 1);
    colours_.push_back(v);
    return int(colours_.size());
}

// Works out the full look of a run, then writes only what differs from cur_. Calling font() and
// colour() here is also what registers them for the header.
void Writer::state(const QTextCharFormat &f) {
    State t;
    t.font = font(f);
    double pt = f.fontPointSize();
    // pointSizeF() is negative for a font sized in pixels; the size then falls to 24 half-points.
    // A 10.5 pt run gives \fs21.
    if (pt <= 0)
        pt = doc_.defaultFont().pointSizeF();
    t.half = pt > 0 ? std::max(1, int(std::lround(pt * 2))) : 24;
    // RTF has bold on or off only, so weights from DemiBold up are written as bold and lighter
    // ones as normal.
    t.b = f.fontWeight() >= QFont::DemiBold;
    t.i = f.fontItalic();
    t.ul = f.fontUnderline();
    t.strike = f.fontStrikeOut();
    // Without a brush the number stays 0, the automatic colour, which is not the same as an
    // explicit black (entry 1).
    if (f.hasProperty(QTextFormat::ForegroundBrush) && f.foreground().style() != Qt::NoBrush)
        t.cf = colour(f.foreground().color());
    if (f.hasProperty(QTextFormat::BackgroundBrush) && f.background().style() != Qt::NoBrush)
        t.hl = colour(f.background().color());
    if (f.verticalAlignment() == QTextCharFormat::AlignSuperScript)
        t.vert = 1;
    else if (f.verticalAlignment() == QTextCharFormat::AlignSubScript)
        t.vert = 2;

    if (t.font != cur_.font)
        word("\\f", t.font);
    if (t.half != cur_.half)
        word("\\fs", t.half);
    if (t.b != cur_.b)
        word(t.b ? "\\b" : "\\b0");
    if (t.i != cur_.i)
        word(t.i ? "\\i" : "\\i0");
    if (t.ul != cur_.ul)
        word(t.ul ? "\\ul" : "\\ulnone");
    if (t.strike != cur_.strike)
        word(t.strike ? "\\strike" : "\\strike0");
    if (t.cf != cur_.cf)
        word("\\cf", t.cf);
    if (t.hl != cur_.hl)
        word("\\highlight", t.hl);
    if (t.vert != cur_.vert)
        word(t.vert == 1 ? "\\super" : t.vert == 2 ? "\\sub" : "\\nosupersub");
    // Stored last, since the comparisons above need the previous look.
    cur_ = t;
}

// Stored PNG or JPEG bytes go out unchanged. Otherwise the image is looked up in the document's
// resources, decoded if it is held as bytes, and encoded as PNG. If no image is found, nothing is
// written for it.
void Writer::picture(const QTextImageFormat &f) {
    QByteArray bytes = f.property(kPictureBytesProperty).toByteArray();
    if (pictureKind(bytes).isEmpty()) {
        // A picture pasted from elsewhere: its image as PNG.
        const QVariant res = doc_.resource(QTextDocument::ImageResource, QUrl(f.name()));
        QImage img = res.value<QImage>();
        if (img.isNull() && res.userType() == QMetaType::QByteArray)
            img.loadFromData(res.toByteArray());
        if (img.isNull())
            return;
        QBuffer buf(&bytes);
        buf.open(QIODevice::WriteOnly);
        img.save(&buf, "PNG");
    }
    const QSize own = pictureSize(bytes);
    // The size shown may differ from the picture's own: \picw and \pich give its pixels, the goals
    // the size on the page. A width or height not set in the format takes the picture's own.
    const double w = f.width() > 0 ? f.width() : own.width();
    const double h = f.height() > 0 ? f.height() : own.height();
    raw("{\\pict");
    word(pictureKind(bytes) == "png" ? "\\pngblip" : "\\jpegblip");
    word("\\picw", own.width());
    word("\\pich", own.height());
    // At 96 pixels per inch a pixel is 15 twips, so 100 pixels give 1500.
    word("\\picwgoal", int(std::lround(w * 15)));
    word("\\pichgoal", int(std::lround(h * 15)));
    // The line break ends the number of \pichgoal; hex digits set right after it would be read as
    // more of that number.
    body_ += "\r\n";
    static const char digits[] = "0123456789abcdef";
    // Two digits per byte plus a line break after each 64 bytes: 130 bytes need 260 + 4
    // characters. The loop writes through a bare pointer, so this size has to cover all of it.
    QByteArray hex(bytes.size() * 2 + bytes.size() / 64 * 2, Qt::Uninitialized);
    char *p = hex.data();
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const uchar b = uchar(bytes[i]);
        *p++ = digits[b >> 4];
        *p++ = digits[b & 15];
        if (i % 64 == 63) {
            *p++ = '\r';
            *p++ = '\n';
        }
    }
    hex.truncate(p - hex.data());
    body_ += hex;
    raw("}");
}

// Writes one paragraph. `endMark` is false where something else closes it: \cell for the last
// paragraph of a cell, the end of the file for the last of the document.
void Writer::block(const QTextBlock &b, bool inTable, bool endMark) {
    const QTextBlockFormat bf = b.blockFormat();
    // Each paragraph states its characters' look from the defaults on: readers that
    // reset it at paragraph or cell boundaries see the same text as the others.
    word("\\pard");
    if (inTable)
        word("\\intbl");
    word("\\plain");
    cur_ = State();
    // No real font number or size is -1, so the first state() call names both.
    cur_.font = cur_.half = -1;  // named again: some readers take \plain's font from elsewhere
    const Qt::Alignment a = bf.alignment() & Qt::AlignHorizontal_Mask;
    // Left alignment is not written, because \pard has already set it. The same holds for the zero
    // margins and indents below.
    if (a & Qt::AlignHCenter)
        word("\\qc");
    else if (a & Qt::AlignRight)
        word("\\qr");
    else if (a & Qt::AlignJustify)
        word("\\qj");
    // Pixels to twips, as for pictures; a negative value keeps its sign, so a text indent of -20
    // gives \fi-300.
    auto twips = [](double px) { return int(std::lround(px * 15)); };
    if (int v = twips(bf.leftMargin()))
        word("\\li", v);
    if (int v = twips(bf.rightMargin()))
        word("\\ri", v);
    if (int v = twips(bf.textIndent()))
        word("\\fi", v);
    if (int v = twips(bf.topMargin()))
        word("\\sb", v);
    if (int v = twips(bf.bottomMargin()))
        word("\\sa", v);
    // An empty block holds only its separator and has no fragments. Its character format is
    // written all the same, so that the blank line keeps its font and height.
    if (b.length() <= 1) {
        state(b.charFormat());
    } else {
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment frag = it.fragment();
            const QTextCharFormat cf = frag.charFormat();
            if (cf.isImageFormat()) {
                const QTextImageFormat img = cf.toImageFormat();
                // Neighbouring pictures of the same format share one fragment, with one U+FFFC for
                // each, so the picture is written once per such character.
                for (QChar c : frag.text())
                    if (c.unicode() == 0xFFFC)
                        picture(img);
                continue;
            }
            state(cf);
            text(frag.text());
        }
    }
    if (endMark)
        raw("\\par\r\n");
}

// Blocks of a frame in their order, nested frames flattened.
void collectBlocks(QTextFrame *frame, std::vector<QTextBlock> *out) {
    for (auto it = frame->begin(); !it.atEnd(); ++it) {
        if (QTextFrame *f = it.currentFrame())
            collectBlocks(f, out);
        else
            out->push_back(it.currentBlock());
    }
}

// Writes each row as a definition, \trowd with one \cellx per column, followed by the contents
// with one \cell per column. Both counts must agree, including where cells are merged.
void Writer::table(QTextTable *t) {
    const QTextTableFormat tf = t->format();
    const int rows = t->rows();
    const int cols = t->columns();
    // Right edges in twips: fixed widths as they are, the others shares of 17 cm.
    const QList<QTextLength> widths = tf.columnWidthConstraints();
    std::vector<int> edges;
    int edge = 0;
    for (int j = 0; j < cols; ++j) {
        const QTextLength l = j < widths.size() ? widths.at(j) : QTextLength();
        // The share of a column without a set width: with three columns 9638 / 3 is 3212, giving
        // edges 3212, 6424 and 9636. A percentage counts 96.38 twips per point, so 50 gives 4819.
        // The lower bound of 1 keeps the edges increasing.
        int w = 9638 / std::max(cols, 1);
        if (l.type() == QTextLength::FixedLength)
            w = int(std::clamp<double>(std::lround(l.rawValue() * 15), 1, 31680));
        else if (l.type() == QTextLength::PercentageLength)
            w = int(std::clamp<double>(std::lround(l.rawValue() * 96.38), 1, 31680));
        edge += w;
        edges.push_back(edge);
    }
    const bool border = tf.border() > 0;
    const int borderColour = border ? colour(tf.borderBrush().style() == Qt::NoBrush ? QColor(Qt::black)
                                                                                    : tf.borderBrush().color())
                                    : 0;
    const Qt::Alignment a = tf.alignment() & Qt::AlignHorizontal_Mask;
    for (int r = 0; r < rows; ++r) {
        word("\\trowd");
        if (a & Qt::AlignHCenter)
            word("\\trqc");
        else if (a & Qt::AlignRight)
            word("\\trqr");
        else if (a & Qt::AlignLeft)
            word("\\trql");
        word("\\trgaph10\\trpaddl10\\trpaddr10\\trpaddfl3\\trpaddfr3");
        for (int j = 0; j < cols; ++j) {
            // Shared lines are stated once: each cell gives its left and bottom, the first row
            // adds the top and the last column the right. These words apply to the \cellx that
            // follows, so they come before it.
            if (border) {
                word("\\clbrdrl"), word(kBorder, borderColour);
                if (r == 0)
                    word("\\clbrdrt"), word(kBorder, borderColour);
                if (j == cols - 1)
                    word("\\clbrdrr"), word(kBorder, borderColour);
                word("\\clbrdrb"), word(kBorder, borderColour);
            }
            raw(" ");
            word("\\cellx", edges[size_t(j)]);
        }
        body_ += "\r\n";
        for (int j = 0; j < cols; ++j) {
            const QTextTableCell cell = t->cellAt(r, j);
            std::vector<QTextBlock> blocks;
            // For a place covered by a merged cell, cellAt() returns that cell, whose row and
            // column are its top left corner. Its content is written there only; the covered
            // places get an empty cell.
            if (cell.row() == r && cell.column() == j) {
                for (auto it = cell.begin(); !it.atEnd(); ++it) {
                    // A table inside a cell is a frame too, so its paragraphs join those of the
                    // cell one after another.
                    if (QTextFrame *f = it.currentFrame())
                        collectBlocks(f, &blocks);
                    else
                        blocks.push_back(it.currentBlock());
                }
            }
            if (blocks.empty()) {
                word("\\pard");
                word("\\intbl");
                word("\\plain");
                // The \plain above has reset the reader's look, so cur_ must follow, just as in
                // block().
                cur_ = State();
                cur_.font = cur_.half = -1;
            }
            // The last paragraph gets no \par, since \cell ends it; a \par there would add an
            // empty line to the cell.
            for (size_t k = 0; k < blocks.size(); ++k)
                block(blocks[k], true, k + 1 < blocks.size());
            word("\\cell");
        }
        raw("\\row\r\n");
    }
}

QByteArray Writer::write() {
    // Items of the top frame: blocks and tables (other frames flattened into blocks).
    struct Item {
        QTextBlock block;
        QTextTable *table = nullptr;
    };
    // Listed before writing, because the choice of the end mark looks at the items before and
    // after.
    std::vector<Item> items;
    for (auto it = doc_.rootFrame()->begin(); !it.atEnd(); ++it) {
        if (QTextFrame *f = it.currentFrame()) {
            if (auto *t = qobject_cast<QTextTable *>(f)) {
                items.push_back({QTextBlock(), t});
            } else {
                std::vector<QTextBlock> blocks;
                collectBlocks(f, &blocks);
                for (const QTextBlock &b : blocks)
                    items.push_back({b, nullptr});
            }
        } else {
            items.push_back({it.currentBlock(), nullptr});
        }
    }
    for (size_t k = 0; k < items.size(); ++k) {
        if (items[k].table) {
            table(items[k].table);
            continue;
        }
        // Every paragraph ends with \par but the last one; an empty last paragraph
        // after another paragraph is told by its mark, as readers drop a bare one.
        bool mark = k + 1 < items.size();
        // An empty last paragraph that follows a table stays without a mark.
        if (!mark && items[k].block.length() <= 1 && k > 0 && !items[k - 1].table)
            mark = true;
        block(items[k].block, false, mark);
    }

    QString header = QStringLiteral("{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1036{\\fonttbl");
    for (qsizetype i = 0; i < fonts_.size(); ++i) {
        header += QStringLiteral("{\\f%1%2\\fcharset0 ").arg(i).arg(i == 0 ? QStringLiteral("\\fswiss") : QStringLiteral("\\fnil"));
        for (QChar c : fonts_.at(i)) {
            uchar b = 0;
            // ";" would end the name in the font table, and backslash and braces are RTF syntax,
            // so they go out as \'hh: ";" becomes \'3b. The header therefore stays ASCII.
            if (c.unicode() >= 0x20 && c.unicode() < 0x7F && c != u';' && c != u'\\' && c != u'{' && c != u'}')
                header += c;
            else if (RtfCodePage::to1252(c.unicode(), &b))
                header += QStringLiteral("\\'%1").arg(b, 2, 16, QLatin1Char('0'));
        }
        header += QStringLiteral(";}");
    }
    header += QStringLiteral("}\r\n{\\*\\generator Corvane Dravost;}\\viewkind4\\uc1\r\n");
    // The colour table as the editor's colour routine lays it out: black first.
    for (qint64 v : colours_)
        RtfColours::TableColor(v, header);
    QByteArray out = header.toLatin1();
    out += body_;
    // Closes the group opened by {\rtf1 in the header.
    out += "}\r\n";
    return out;
}

}  // namespace

// A fresh writer for each call, so no font or colour numbers carry over from one document to the
// next.
QByteArray writeDocument(const QTextDocument &doc) { return Writer(doc).write(); }

}  // namespace Rtf
