// RTF bytes to QTextDocument. A first pass checks the bytes without building
// anything (a refused file leaves the document as it was); the second builds the
// document as it reads, in one edit: paragraphs as they end (those of one look in
// a row in one insertion), a table once it ends, so that it is inserted whole.
#include "common/rtf/CodePage.h"
#include "common/rtf/RtfDocument.h"

#include <QColor>
#include <QCryptographicHash>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>
#include <QUrl>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

namespace Rtf {

namespace {

// Walks the bytes with a stack of group states and fills a QTextDocument through one cursor. Text
// bytes gather until, for instance, a brace or a control word comes; they are then decoded with
// the code page of the current font and join the runs of the current paragraph. An ended paragraph
// goes either to the open cell, and so through row and table, or to the document, after any table
// still open. A change of group state must therefore come after the gathered bytes are decoded. A
// reader serves for one read, which does not reset its position, tables or counters.
constexpr int kMaxColumns = 255;
// In twips, 1440 to the inch: 22 * 1440 = 31680. It bounds indents, paragraph spacing and column
// widths, so that a huge number in the file cannot reach the layout.
constexpr int kMaxIndent = 31680;  // 22 inches, the widest page a word processor offers

struct CharState {
    int font = 0;
    int half = 24;  // half-points
    bool b = false, i = false, ul = false, strike = false;
    int cf = 0, hl = 0;
    int vert = 0;  // 1 superscript, 2 subscript
};

struct ParaState {
    int align = 0;  // 0 left, 1 centred, 2 right, 3 justified
    int li = 0, ri = 0, fi = 0, sb = 0, sa = 0;
    bool intbl = false;
    // The look of the paragraph (intbl aside, which a table's place says).
    bool sameLook(const ParaState &o) const {
        return align == o.align && li == o.li && ri == o.ri && fi == o.fi && sb == o.sb && sa == o.sa;
    }
};

// Where the bytes of a group go. A nested group inherits this from its parent, so whatever lies
// inside a skipped group is skipped too, without a check of its own.
enum class Dest { Text, Skip, FontTable, ColourTable, Picture };

// The state that an opening brace copies and a closing brace drops. Because the whole of it is
// copied, a change made inside a group ends with the group.
struct Group {
    CharState ch;
    ParaState pa;
    Dest dest = Dest::Text;
    int uc = 1;
};

// A run's look, resolved against the font and colour tables.
struct Look {
    QString family;
    int half = 24;
    bool b = false, i = false, ul = false, strike = false;
    QColor fg, bg;  // invalid: automatic colour, no highlight
    int vert = 0;
    bool operator==(const Look &o) const {
        return half == o.half && b == o.b && i == o.i && ul == o.ul && strike == o.strike && vert == o.vert &&
               fg == o.fg && bg == o.bg && family == o.family;
    }
};

struct Run {
    Look look;
    // Empty for a picture run, whose place in the text is the run itself.
    QString text;
    // Index into the reader's pictures, or -1 for a text run. An index stays right when that
    // vector grows, which a pointer would not.
    int picture = -1;
};

struct Para {
    ParaState pa;
    // The look of the paragraph mark. It becomes the character format of the block, so an empty
    // paragraph keeps its font and height.
    Look end;
    std::vector<Run> runs;
    bool hasContent() const { return !runs.empty(); }
};

struct RowDef {
    // Right edges of the columns in twips, measured from the row's start, not widths: 1440 then
    // 4320 means columns of 1440 and 2880.
    std::vector<int> cellx;
    // -1 while the row states no alignment; the table format then gets none. Otherwise 0 left, 1
    // centred, 2 right.
    int align = -1;
    bool border = false;
    int borderColour = 0;
};

struct Row {
    RowDef def;
    std::vector<std::vector<Para>> cells;
};

struct Picture {
    QByteArray bytes;
    // The size to show, in pixels. An empty size leaves the choice to pictureFormat(), which takes
    // it from the image bytes.
    QSizeF size;
};

struct Font {
    QString name;
    // 0 when the font table names no code page for this font; its text is then decoded with the
    // document's own.
    int codePage = 0;
};

// A control word: "\" then up to 32 letters, an optional signed number, and the
// blank that may end it.
struct ControlWord {
    qsizetype nameFrom = 0, nameLength = 0;
    bool has = false;
    int param = 0;
    qsizetype end = 0;  // the first byte after it
};

bool isLetter(uchar c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// `pos` is at the backslash of a word whose first letter follows it.
ControlWord controlWord(const QByteArray &d, qsizetype pos) {
    const qsizetype n = d.size();
    ControlWord w;
    qsizetype p = pos + 1;
    while (p < n && p - pos <= 32 && isLetter(uchar(d[p])))
        ++p;
    w.nameFrom = pos + 1;
    w.nameLength = p - pos - 1;
    bool negative = false;
    qint64 value = 0;
    // A minus belongs to the word only when a digit follows. In \b-x the word is \b and "-x" stays
    // text.
    if (p < n && d[p] == '-' && p + 1 < n && d[p + 1] >= '0' && d[p + 1] <= '9') {
        negative = true;
        ++p;
    }
    while (p < n && d[p] >= '0' && d[p] <= '9') {
        w.has = true;
        // Digits beyond the limit are still passed over but no longer counted, so the value cannot
        // overflow: 12345678901 gives 123456789, and the word still ends after the last digit.
        if (value < 100000000)
            value = value * 10 + (d[p] - '0');
        ++p;
    }
    if (p < n && d[p] == ' ')
        ++p;
    w.end = p;
    w.param = int(std::clamp<qint64>(negative ? -value : value, -2000000000, 2000000000));
    return w;
}

class Builder;

class Reader {
public:
    explicit Reader(const QByteArray &data);
    ~Reader();

    // The bytes are a document this reader takes (the refusals of parse(), found
    // without building anything).
    bool check(QString *error) const;
    // Replaces the content of `doc` by the document, built as it is read.
    void read(QTextDocument *doc);

private:
    bool parse(QString *error);
    Group &top() { return stack_.back(); }
    void word(const QByteArray &name, bool has, int param);
    void textWord(const QByteArray &name, bool has, int param);
    void literal(uchar c);
    void flush();
    void appendText(QString s);
    void appendChar(char16_t c) { flush(); appendText(QString(QChar(c))); }
    Look look();
    void endParagraph();
    void endCell();
    void endRow();
    void closeTable();
    void emitParagraph(const Para &p);
    void insertBatch();
    void emitTable();
    void finish();
    void endGroup();
    void commitFont();
    void commitColour();
    void finishPicture();
    void skipBinary(int count);

    // A reference, not a copy: the caller's bytes must outlive the reader.
    const QByteArray &d_;
    const qsizetype n_;
    qsizetype pos_ = 0;
    // The innermost group is last. It is empty only before the first brace; the outermost group
    // stays on it after its closing brace, because finish() still asks for its state.
    std::vector<Group> stack_;
    // Set by \* and used up by the next control word, which decides whether the group is read at
    // all.
    bool starred_ = false;
    bool ended_ = false;
    int skip_ = 0;  // characters still to skip after \uN

    int ansiCodePage_ = 1252;
    int deff_ = 0;
    std::map<int, Font> fonts_;
    int fontNumber_ = 0;
    // One field for two kinds of statement: -1 none, 0 and up a \fcharset number, -1000 and below
    // a \cpg code page stored as -1000 - page. The word read last wins.
    int fontCharset_ = -1;
    QByteArray fontName_;
    std::vector<QColor> colours_;
    // -1 marks a part not stated. An entry with none of the three stated is the automatic colour,
    // which differs from black.
    int red_ = -1, green_ = -1, blue_ = -1;

    // Bytes are kept raw so that a character of several bytes, even one written as several \'hh
    // escapes, reaches the decoder whole.
    QByteArray pending_;  // text bytes not yet decoded
    Para para_;
    // Paragraphs of the cell being read; endCell() moves them to rowCells_, and endRow() moves
    // those to table_.
    std::vector<Para> cellParas_;
    std::vector<std::vector<Para>> rowCells_;
    RowDef rowDef_;
    int borderSide_ = 0;  // a \clbrdrX or \trbrdrX seen in this row definition
    bool tableOpen_ = false;
    std::vector<Row> table_;  // the rows of the open table

    // The document being built.
    QTextDocument *doc_ = nullptr;
    std::unique_ptr<Builder> builder_;
    QTextCursor cursor_;
    // While true, the next paragraph takes over this block instead of inserting one, which would
    // leave an empty line before it.
    bool fresh_ = true;      // the cursor's block is empty and unused (start, after a table)
    bool emitted_ = false;   // a paragraph or a table is in the document
    bool lastTable_ = false; // the last thing put in the document is a table
    // Paragraphs of one look in a row, joined by paragraph separators: the document
    // makes their blocks in one insertion instead of two calls each.
    QString batch_;
    Look batchLook_;
    ParaState batchPara_;
    // Kept apart from batch_, because a batch holding one empty paragraph has no characters and
    // yet must accept the next paragraph.
    bool batching_ = false;

    // The picture being read.
    QByteArray pict_;
    // The high half of a picture byte whose second hex digit has not come yet, or -1. Digits may
    // be parted by blanks or line breaks.
    int nibble_ = -1;
    int picw_ = 0, pich_ = 0, goalw_ = 0, goalh_ = 0, scalex_ = 100, scaley_ = 100;
    std::vector<Picture> pictures_;
};

int hexValue(uchar c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

Reader::Reader(const QByteArray &data) : d_(data), n_(data.size()) {}

const QString kNotRtf = QStringLiteral("Ce fichier n'est pas un document RTF.");

QString tooDeep() { return QStringLiteral("Ce document RTF imbrique ses groupes sur plus de %1 niveaux.").arg(kMaxDepth); }

// Tracks only the depth of groups. Input that ends before its last closing brace is accepted, as
// in parse(). A change to how parse() steps over bytes must be made here too, or a file could pass
// here and be refused after the document was cleared.
bool Reader::check(QString *error) const {
    // The same walk over groups, words and binary data as parse(), nothing else.
    qsizetype pos = d_.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    while (pos < n_ && uchar(d_[pos]) <= ' ')
        ++pos;
    // Five bytes are cut out first, so the test costs the same for a file of any length; near the
    // end of the data the piece is merely shorter and fails.
    if (!d_.mid(pos, 5).startsWith("{\\rtf")) {
        if (error)
            *error = kNotRtf;
        return false;
    }
    const char *data = d_.constData();
    int depth = 0;
    while (pos < n_) {
        const char c = data[pos];
        if (c == '{') {
            if (depth >= kMaxDepth) {
                if (error)
                    *error = tooDeep();
                return false;
            }
            ++depth;
            ++pos;
        } else if (c == '}') {
            if (depth == 1)
                return true;  // the document's closing brace: nothing after it is read
            depth = std::max(depth - 1, 0);
            ++pos;
        } else if (c == '\\') {
            if (pos + 1 >= n_)
                break;
            const uchar c2 = uchar(data[pos + 1]);
            if (isLetter(c2)) {
                const ControlWord w = controlWord(d_, pos);
                pos = w.end;
                // The bytes of \bin are raw and may hold braces or backslashes, so they must not
                // be counted. The clamp keeps the position within the data for a negative or
                // oversized length.
                if (depth > 0 && w.nameLength == 3 && std::memcmp(data + w.nameFrom, "bin", 3) == 0)
                    pos += std::clamp<qsizetype>(w.has ? w.param : 0, 0, n_ - pos);
            } else if (c2 == '\'') {
                const int hi = pos + 2 < n_ ? hexValue(uchar(data[pos + 2])) : -1;
                const int lo = pos + 3 < n_ ? hexValue(uchar(data[pos + 3])) : -1;
                // When two hex digits do not follow, only the backslash and the quote are passed
                // over. What follows is read as usual, so a brace there still opens or closes a
                // group.
                pos += (hi >= 0 && lo >= 0) ? 4 : 2;
            } else {
                pos += 2;
            }
        } else {
            ++pos;
        }
    }
    return true;
}

// Sends each byte to the current destination. With a null error pointer it refuses in silence;
// read() relies on check() having refused such input before.
bool Reader::parse(QString *error) {
    // Skip a byte-order mark or blanks some writers leave before the document.
    if (d_.startsWith("\xEF\xBB\xBF"))
        pos_ = 3;
    while (pos_ < n_ && uchar(d_[pos_]) <= ' ')
        ++pos_;
    if (!d_.mid(pos_, 5).startsWith("{\\rtf")) {
        if (error)
            *error = kNotRtf;
        return false;
    }
    stack_.reserve(64);
    while (pos_ < n_ && !ended_) {
        const uchar c = uchar(d_[pos_]);
        if (c == '{') {
            // The gathered bytes belong to the group outside the brace and must be decoded before
            // the state is copied. The same holds for a closing brace, before the inner font is
            // dropped.
            flush();
            if (int(stack_.size()) >= kMaxDepth) {
                if (error)
                    *error = tooDeep();
                return false;
            }
            stack_.push_back(stack_.empty() ? Group() : top());
            skip_ = 0;
            ++pos_;
        } else if (c == '}') {
            flush();
            endGroup();
            ++pos_;
        } else if (c == '\\') {
            if (pos_ + 1 >= n_) {
                ++pos_;
                break;
            }
            const uchar c2 = uchar(d_[pos_ + 1]);
            if (isLetter(c2)) {
                const ControlWord w = controlWord(d_, pos_);
                pos_ = w.end;
                if (stack_.empty())
                    continue;
                word(d_.mid(w.nameFrom, w.nameLength), w.has, w.param);
            } else if (c2 == '\'') {
                const int hi = pos_ + 2 < n_ ? hexValue(uchar(d_[pos_ + 2])) : -1;
                const int lo = pos_ + 3 < n_ ? hexValue(uchar(d_[pos_ + 3])) : -1;
                pos_ += (hi >= 0 && lo >= 0) ? 4 : 2;
                if (hi >= 0 && lo >= 0 && !stack_.empty()) {
                    const Dest dest = top().dest;
                    if (dest == Dest::Text) {
                        if (skip_ > 0)
                            --skip_;
                        else
                            pending_.append(char(hi * 16 + lo));
                    } else if (dest == Dest::FontTable) {
                        fontName_.append(char(hi * 16 + lo));
                    }
                }
            } else {
                pos_ += 2;
                if (stack_.empty())
                    continue;
                switch (c2) {
                case '*': starred_ = true; break;
                // An escaped brace or backslash is ordinary text and goes the way of any other
                // byte, so it counts as fallback too.
                case '\\': case '{': case '}': literal(c2); break;
                case '~': if (top().dest == Dest::Text) appendChar(0x00A0); break;
                case '_': if (top().dest == Dest::Text) appendChar(0x2011); break;
                // A backslash before a line break counts as \par. Of the pair \r\n only the first
                // byte is taken here; the second is then dropped as a raw line break.
                case '\r': case '\n': if (top().dest == Dest::Text) endParagraph(); break;
                default: break;  // \- optional hyphen, \: index entries, \| formulas
                }
            }
        } else if (c == '\r' || c == '\n') {
            ++pos_;
        } else {
            if (stack_.empty()) {  // bytes outside the document
                ++pos_;
                continue;
            }
            Group &g = top();
            // Fallback characters have to be counted one at a time, so the quick path is open only
            // when none are due; the rest goes through literal().
            if (g.dest == Dest::Text && skip_ == 0) {
                // A run of plain text at once.
                qsizetype p = pos_;
                while (p < n_) {
                    const uchar x = uchar(d_[p]);
                    if (x == '\\' || x == '{' || x == '}' || x == '\r' || x == '\n')
                        break;
                    ++p;
                }
                pending_.append(d_.constData() + pos_, p - pos_);
                pos_ = p;
            } else {
                literal(c);
                ++pos_;
            }
        }
    }
    flush();
    finish();
    return true;
}

void Reader::literal(uchar c) {
    Group &g = top();
    switch (g.dest) {
    case Dest::Text:
        if (skip_ > 0)
            --skip_;
        else
            pending_.append(char(c));
        break;
    case Dest::FontTable:
        if (c == ';')
            commitFont();
        else
            fontName_.append(char(c));
        break;
    case Dest::ColourTable:
        // The semicolon ends an entry even when no part was stated, which keeps the numbers of
        // later colours right.
        if (c == ';')
            commitColour();
        break;
    case Dest::Picture: {
        const int v = hexValue(c);
        // Blanks and other bytes between the digits are passed over without disturbing a half-read
        // byte.
        if (v < 0)
            break;
        if (nibble_ < 0) {
            nibble_ = v;
        } else {
            pict_.append(char(nibble_ * 16 + v));
            nibble_ = -1;
        }
        break;
    }
    case Dest::Skip: break;
    }
}

// Moves past raw bytes and keeps them only inside a picture, where they are the image itself in
// place of hex digits.
void Reader::skipBinary(int count) {
    // Never past the end of the file, whatever the count says.
    const qsizetype take = std::clamp<qsizetype>(count, 0, n_ - pos_);
    if (!stack_.empty() && top().dest == Dest::Picture)
        pict_.append(d_.constData() + pos_, take);
    pos_ += take;
}

void Reader::word(const QByteArray &name, bool has, int param) {
    // Decodes the text before the word while the old state still holds: in "a\f1 b" the "a" must
    // use the font before \f1.
    flush();
    Group &g = top();
    // Comes before the tests on the star and the destination: even in a skipped group the raw
    // bytes must be passed over, or their braces would be taken for groups.
    if (name == "bin") {
        skipBinary(has ? param : 0);
        return;
    }
    if (starred_) {
        starred_ = false;
        // Pictures in their modern wrapping are the only starred group read.
        if (name != "shppict") {
            g.dest = Dest::Skip;
            return;
        }
    }
    switch (g.dest) {
    case Dest::Skip: return;
    case Dest::FontTable:
        if (name == "f") {
            // A new \f starts a new entry, so the charset and name of the one before must not
            // carry over.
            fontNumber_ = param;
            fontCharset_ = -1;
            fontName_.clear();
        } else if (name == "fcharset") {
            fontCharset_ = param;
        } else if (name == "cpg") {
            // Page 1251 is stored as -2251, and commitFont() gets it back as -1000 + 2251.
            fontCharset_ = -1000 - param;
        }
        return;
    case Dest::ColourTable:
        if (name == "red")
            red_ = std::clamp(param, 0, 255);
        else if (name == "green")
            green_ = std::clamp(param, 0, 255);
        else if (name == "blue")
            blue_ = std::clamp(param, 0, 255);
        return;
    case Dest::Picture:
        if (name == "picw") picw_ = param;
        else if (name == "pich") pich_ = param;
        else if (name == "picwgoal") goalw_ = param;
        else if (name == "pichgoal") goalh_ = param;
        else if (name == "picscalex") scalex_ = param;
        else if (name == "picscaley") scaley_ = param;
        return;
    case Dest::Text: textWord(name, has, param); return;
    }
}

// Looks up the word by its first letter. A break from the switch leads to the border words and
// then to the skipped destinations; a word found nowhere changes nothing. The caller has already
// decoded the text before it.
void Reader::textWord(const QByteArray &name, bool has, int param) {
    Group &g = top();
    CharState &ch = g.ch;
    ParaState &pa = g.pa;
    // A toggle such as \b is on without a number or with any number but 0, so \b0 turns it off.
    const bool on = !has || param != 0;
    const char c0 = name.at(0);
    // Destinations whose text is not the document's.
    static const char *const skipped[] = {
        "stylesheet", "info", "header", "footer", "headerl", "headerr", "headerf", "footerl", "footerr",
        "footerf", "footnote", "annotation", "pntxta", "pntxtb", "nonshppict", "objdata", "xe", "tc", "txe",
        "rxe", "template", "fldinst", "datafield", "filetbl", "revtbl", "listtable", "listoverridetable",
        "rsidtbl", "generator", "themedata", "colorschememapping", "latentstyles", "datastore", "xmlnstbl",
        "mmathPr", "pgdsctbl", "atnid", "atnauthor", "bkmkstart", "bkmkend", "field\\fldinst", "userprops",
        "docvar", "ftnsep", "ftnsepc", "ftncn", "aftnsep", "aftnsepc", "aftncn", "shpinst", "picprop",
        "objclass", "objname", "fchars", "lchars", "comment", "keywords", "operator", "author", "title",
        "subject", "doccomm", "company", "category", "manager", "hlinkbase", "pn", "listpicture", "sp"};
    switch (c0) {
    case 'a':
        if (name == "ansicpg") { if (has && param > 0) ansiCodePage_ = param; return; }
        break;
    case 'b':
        if (name == "b") { ch.b = on; return; }
        if (name == "bullet") { appendChar(0x2022); return; }
        break;
    case 'c':
        if (name == "cf") { ch.cf = std::max(param, 0); return; }
        if (name == "cb" || name == "chcbpat") { ch.hl = std::max(param, 0); return; }
        if (name == "cell") { endCell(); return; }
        if (name == "cellx") {
            // Edges past the limit are dropped, while endCell() joins the cells past it to the
            // last column, so a row keeps at most 255 of either.
            if (int(rowDef_.cellx.size()) < kMaxColumns)
                rowDef_.cellx.push_back(std::clamp(param, -kMaxIndent, (kMaxColumns + 1) * kMaxIndent));
            // The cell's definition is over. Border words that follow, such as those of a
            // paragraph, must not give the table a border.
            borderSide_ = 0;
            return;
        }
        if (name == "colortbl") { g.dest = Dest::ColourTable; colours_.clear(); red_ = green_ = blue_ = -1; return; }
        if (name == "clbrdrl" || name == "clbrdrt" || name == "clbrdrr" || name == "clbrdrb") { borderSide_ = 1; return; }
        break;
    case 'd':
        if (name == "deff") { deff_ = param; return; }
        break;
    case 'e':
        if (name == "emdash") { appendChar(0x2014); return; }
        if (name == "endash") { appendChar(0x2013); return; }
        if (name == "emspace") { appendChar(0x2003); return; }
        if (name == "enspace") { appendChar(0x2002); return; }
        break;
    case 'f':
        if (name == "f") { ch.font = param; return; }
        if (name == "fs") { ch.half = std::clamp(param, 2, 3276); return; }
        if (name == "fi") { pa.fi = std::clamp(param, -kMaxIndent, kMaxIndent); return; }
        if (name == "fonttbl") { g.dest = Dest::FontTable; fontName_.clear(); return; }
        break;
    case 'h':
        if (name == "highlight") { ch.hl = std::max(param, 0); return; }
        break;
    case 'i':
        if (name == "i") { ch.i = on; return; }
        if (name == "intbl") { pa.intbl = true; return; }
        break;
    case 'l':
        if (name == "line") { appendChar(0x2028); return; }
        if (name == "li") { pa.li = std::clamp(param, -kMaxIndent, kMaxIndent); return; }
        if (name == "lquote") { appendChar(0x2018); return; }
        if (name == "ldblquote") { appendChar(0x201C); return; }
        break;
    case 'n':
        if (name == "nosupersub") { ch.vert = 0; return; }
        // Nested tables are not built. A blank keeps the texts of neighbouring inner cells from
        // running together.
        if (name == "nestcell") { appendChar(' '); return; }
        break;
    case 'p':
        if (name == "par") { endParagraph(); return; }
        // Also clears \intbl, so a paragraph after \pard is outside the table unless it says
        // \intbl again.
        if (name == "pard") { pa = ParaState(); return; }
        if (name == "plain") { ch = CharState(); ch.font = deff_; return; }
        if (name == "pict") {
            // Clears what an earlier picture left, since its scale or goal size would otherwise
            // apply to this one. Groups nested in the picture inherit the destination and add to
            // the same bytes.
            g.dest = Dest::Picture;
            pict_.clear();
            nibble_ = -1;
            picw_ = pich_ = goalw_ = goalh_ = 0;
            scalex_ = scaley_ = 100;
            return;
        }
        break;
    case 'q':
        if (name == "ql") { pa.align = 0; return; }
        if (name == "qc") { pa.align = 1; return; }
        if (name == "qr") { pa.align = 2; return; }
        if (name == "qj") { pa.align = 3; return; }
        if (name == "qmspace") { appendChar(0x2005); return; }
        break;
    case 'r':
        if (name == "row") { endRow(); return; }
        if (name == "ri") { pa.ri = std::clamp(param, -kMaxIndent, kMaxIndent); return; }
        if (name == "rquote") { appendChar(0x2019); return; }
        if (name == "rdblquote") { appendChar(0x201D); return; }
        break;
    case 's':
        if (name == "strike" || name == "striked") { ch.strike = on; return; }
        if (name == "super") { ch.vert = 1; return; }
        if (name == "sub") { ch.vert = 2; return; }
        if (name == "sb") { pa.sb = std::clamp(param, 0, kMaxIndent); return; }
        if (name == "sa") { pa.sa = std::clamp(param, 0, kMaxIndent); return; }
        break;
    case 't':
        if (name == "tab") { appendChar(u'\t'); return; }
        if (name == "trowd") { rowDef_ = RowDef(); borderSide_ = 0; return; }
        if (name == "trql") { rowDef_.align = 0; return; }
        if (name == "trqc") { rowDef_.align = 1; return; }
        if (name == "trqr") { rowDef_.align = 2; return; }
        if (name.startsWith("trbrdr")) { borderSide_ = 1; return; }
        break;
    case 'u':
        if (name == "u") {
            char16_t u = char16_t(param < 0 ? param + 65536 : param);
            // Goes straight to the run without passing through the code page. The bytes before it
            // were decoded by word(), so the order holds.
            appendText(QString(QChar(u)));
            skip_ = g.uc;
            return;
        }
        if (name == "uc") { g.uc = std::clamp(param, 0, 10); return; }
        if (name == "ulnone") { ch.ul = false; return; }
        if (name == "ul") { ch.ul = on; return; }
        if (name.startsWith("ul") && name != "ulc") { ch.ul = on; return; }
        break;
    default: break;
    }
    // Counts only inside a cell or row border of the row definition. The style words switch the
    // border on; width, spacing and "none" do not.
    if (name.startsWith("brdr") && borderSide_) {
        if (name == "brdrcf") {
            rowDef_.borderColour = std::max(param, 0);
        } else if (name != "brdrw" && name != "brdrnone" && name != "brdrsp") {
            rowDef_.border = true;
        }
        return;
    }
    for (const char *s : skipped) {
        if (name == s) {
            g.dest = Dest::Skip;
            return;
        }
    }
}

void Reader::flush() {
    if (pending_.isEmpty())
        return;
    int cp = ansiCodePage_;
    // The font's own code page goes before the document's, so Cyrillic text in a font with a
    // Cyrillic charset is right even in a file that declares 1252.
    auto f = fonts_.find(stack_.empty() ? deff_ : top().ch.font);
    if (f != fonts_.end() && f->second.codePage)
        cp = f->second.codePage;
    const QByteArray bytes = pending_;
    pending_.clear();
    appendText(RtfCodePage::decode(cp, bytes));
}

void Reader::appendText(QString s) {
    if (stack_.empty() || top().dest != Dest::Text || s.isEmpty())
        return;
    // Characters that would end a paragraph, or that the document model keeps for
    // its own structure, become line breaks or go.
    char16_t *p = reinterpret_cast<char16_t *>(s.data());
    // The text is packed in place: out never passes i, so no character is overwritten before it is
    // read.
    qsizetype out = 0;
    for (qsizetype i = 0; i < s.size(); ++i) {
        char16_t c = p[i];
        if (c == u'\r' || c == u'\n' || c == 0x2029 || c == 0x0B || c == 0x0C)
            c = 0x2028;
        if (c == 0 || c == 0xFFFC || (c >= 0xFDD0 && c <= 0xFDEF) || c == 0xFFFE || c == 0xFFFF)
            continue;
        p[out++] = c;
    }
    s.truncate(out);
    if (s.isEmpty())
        return;
    const Look l = look();
    // Text of an unchanged look extends the last run, so control words that change nothing visible
    // do not split it. A picture run is never extended, as its text is not used.
    if (!para_.runs.empty() && para_.runs.back().picture < 0 && para_.runs.back().look == l)
        para_.runs.back().text += s;
    else
        para_.runs.push_back({l, s, -1});
}

// Resolves the numbers of the current state at once, so a run keeps its look if the tables change
// later. A font without a name falls back to the default font, then to Arial; a colour number
// outside the table is treated as automatic.
Look Reader::look() {
    const CharState &ch = top().ch;
    Look l;
    auto f = fonts_.find(ch.font);
    l.family = f != fonts_.end() ? f->second.name : QString();
    if (l.family.isEmpty()) {
        auto d = fonts_.find(deff_);
        l.family = d != fonts_.end() && !d->second.name.isEmpty() ? d->second.name : QStringLiteral("Arial");
    }
    l.half = ch.half;
    l.b = ch.b;
    l.i = ch.i;
    l.ul = ch.ul;
    l.strike = ch.strike;
    l.vert = ch.vert;
    // Number 0 is the automatic colour. With {\colortbl;\red255\green0\blue0;} entry 0 is invalid
    // and \cf1 finds the red at index 1.
    if (ch.cf > 0 && ch.cf < int(colours_.size()) && colours_[ch.cf].isValid())
        l.fg = colours_[ch.cf];
    if (ch.hl > 0 && ch.hl < int(colours_.size()) && colours_[ch.hl].isValid())
        l.bg = colours_[ch.hl];
    return l;
}

void Reader::endParagraph() {
    flush();
    // The state at the paragraph mark decides the format, not the state when its text began.
    para_.pa = top().pa;
    para_.end = look();
    if (para_.pa.intbl) {
        cellParas_.push_back(std::move(para_));
    } else {
        // A paragraph outside the table is what ends the table, which must reach the document
        // before it.
        closeTable();
        emitParagraph(para_);
    }
    para_ = Para();
}

// The current paragraph is added even when empty, so each cell has at least one. In "A\par B\cell"
// the first paragraph came through endParagraph() and B comes from here, which makes two.
void Reader::endCell() {
    flush();
    para_.pa = top().pa;
    para_.pa.intbl = true;
    para_.end = look();
    cellParas_.push_back(std::move(para_));
    para_ = Para();
    if (int(rowCells_.size()) < kMaxColumns) {
        rowCells_.push_back(std::move(cellParas_));
    } else {  // cells beyond the last column join it
        for (Para &p : cellParas_)
            rowCells_.back().push_back(std::move(p));
    }
    cellParas_.clear();
}

void Reader::endRow() {
    flush();
    // Text after the last \cell still belongs to the row and gets a cell of its own.
    if (para_.hasContent() || !cellParas_.empty())
        endCell();
    // A row keeps at least one cell, even when it was ended without any.
    if (rowCells_.empty())
        rowCells_.emplace_back();
    tableOpen_ = true;
    // The definition is copied and stays in force, so a following row without \trowd has the same
    // one. It is read only here, so it may stand before or after the row's cells.
    table_.push_back({rowDef_, std::move(rowCells_)});
    rowCells_.clear();
}

void Reader::closeTable() {
    // Cells left without a \row are made into a row first, so that their text is not lost.
    if (!rowCells_.empty() || !cellParas_.empty())
        endRow();
    if (tableOpen_)
        emitTable();
    tableOpen_ = false;
    table_.clear();
}

void Reader::finish() {
    // Gives top() a group to return; the steps below depend on one.
    if (stack_.empty())
        stack_.push_back(Group());
    if (para_.pa.intbl || top().pa.intbl) {
        if (para_.hasContent() || !cellParas_.empty() || !rowCells_.empty())
            endRow();
    }
    closeTable();
    // The text after the last paragraph mark is a paragraph of its own when it holds
    // something, when it is all there is, or when it follows a table.
    if (para_.hasContent() || !emitted_ || lastTable_) {
        para_.pa = top().pa;
        para_.pa.intbl = false;
        para_.end = look();
        emitParagraph(para_);
    }
    para_ = Para();
}

void Reader::endGroup() {
    starred_ = false;
    skip_ = 0;
    if (stack_.empty())
        return;
    // The last group stays on the stack for finish(), and only the flag stops parse().
    if (stack_.size() == 1) {
        ended_ = true;  // anything after the document's closing brace is not read
        return;
    }
    const Dest dest = top().dest;
    const Dest outer = stack_[stack_.size() - 2].dest;
    // Takes a last font whose name lacks the closing semicolon. A name already ended was cleared
    // by commitFont(), so it is not taken twice.
    if (dest == Dest::FontTable && !fontName_.trimmed().isEmpty())
        commitFont();
    // Only the outermost picture group ends the picture; closing a group nested in it must leave
    // the bytes gathered so far alone. It has to run before the pop, because finishPicture() looks
    // at the group outside.
    if (dest == Dest::Picture && outer != Dest::Picture)
        finishPicture();
    stack_.pop_back();
}

void Reader::commitFont() {
    QByteArray raw = fontName_.trimmed();
    fontName_.clear();
    // A stray semicolon must not replace a known font by a nameless one.
    if (raw.isEmpty() && fonts_.count(fontNumber_))
        return;
    int cp = 0;
    if (fontCharset_ <= -1000)
        cp = -1000 - fontCharset_;
    else if (fontCharset_ >= 0)
        cp = RtfCodePage::forCharset(fontCharset_);
    Font f;
    f.name = RtfCodePage::decode(cp ? cp : ansiCodePage_, raw).trimmed();
    f.codePage = cp;
    fonts_[fontNumber_] = f;
}

void Reader::commitColour() {
    if (red_ < 0 && green_ < 0 && blue_ < 0)
        colours_.push_back(QColor());
    else
        colours_.push_back(QColor(std::max(red_, 0), std::max(green_, 0), std::max(blue_, 0)));
    red_ = green_ = blue_ = -1;
}

// Settles the size in this order: the goal size in twips, the image's own pixels, then the \picw
// and \pich numbers. A goal of 1440 twips at 50 percent gives 1440 * 0.5 / 15 = 48 pixels, with 15
// twips to the pixel.
void Reader::finishPicture() {
    QByteArray bytes = std::move(pict_);
    pict_ = QByteArray();
    if (pictureKind(bytes).isEmpty())
        return;  // metafiles, device-independent bitmaps: not shown
    QSizeF size;
    const double sx = std::clamp(scalex_, 1, 10000) / 100.0;
    const double sy = std::clamp(scaley_, 1, 10000) / 100.0;
    if (goalw_ > 0 && goalh_ > 0) {
        size = QSizeF(goalw_ * sx / 15.0, goalh_ * sy / 15.0);
    } else {
        const QSize own = pictureSize(bytes);
        size = own.isValid() ? QSizeF(own.width() * sx, own.height() * sy) : QSizeF(picw_ * sx, pich_ * sy);
    }
    // An absurd size is given up rather than clamped, and the picture then gets its natural size.
    if (size.width() <= 0 || size.height() <= 0 || size.width() > 100000 || size.height() > 100000)
        size = QSizeF();
    else  // never thinner than a pixel, which the file then states as 15 twips
        size = size.expandedTo(QSizeF(1, 1));
    // The picture stands where its group stands in the text.
    if (stack_[stack_.size() - 2].dest == Dest::Text) {
        pictures_.push_back({bytes, size});
        para_.runs.push_back({Look(), QString(), int(pictures_.size() - 1)});
    }
}

QTextCharFormat charFormat(const Look &l) {
    QTextCharFormat f;
    f.setFontFamilies(QStringList{l.family});
    f.setFontPointSize(l.half / 2.0);
    f.setFontWeight(l.b ? QFont::Bold : QFont::Normal);
    f.setFontItalic(l.i);
    f.setFontUnderline(l.ul);
    f.setFontStrikeOut(l.strike);
    if (l.fg.isValid())
        f.setForeground(l.fg);
    if (l.bg.isValid())
        f.setBackground(l.bg);
    if (l.vert == 1)
        f.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
    else if (l.vert == 2)
        f.setVerticalAlignment(QTextCharFormat::AlignSubScript);
    return f;
}

// Twips become pixels at 15 to one, so an indent of 720 gives 48. Zero values are left unset.
QTextBlockFormat blockFormat(const ParaState &p) {
    QTextBlockFormat f;
    switch (p.align) {
    case 1: f.setAlignment(Qt::AlignHCenter); break;
    case 2: f.setAlignment(Qt::AlignRight); break;
    case 3: f.setAlignment(Qt::AlignJustify); break;
    default: break;
    }
    if (p.li)
        f.setLeftMargin(p.li / 15.0);
    if (p.ri)
        f.setRightMargin(p.ri / 15.0);
    if (p.fi)
        f.setTextIndent(p.fi / 15.0);
    if (p.sb)
        f.setTopMargin(p.sb / 15.0);
    if (p.sa)
        f.setBottomMargin(p.sa / 15.0);
    return f;
}

class Builder {
public:
    // Keeps a reference to the vector itself, so pictures added while the file is read are found
    // too. The vector must outlive the builder.
    Builder(QTextDocument *doc, const std::vector<Picture> &pictures) : doc_(doc), pictures_(pictures) {}

    void runs(QTextCursor &c, const Para &p) {
        for (const Run &r : p.runs) {
            if (r.picture >= 0) {
                const Picture &pic = pictures_[size_t(r.picture)];
                c.insertImage(pictureFormat(doc_, pic.bytes, pic.size));
            } else {
                c.insertText(r.text, format(r.look));
            }
        }
    }
    // Documents use few looks: each one's format is made once.
    const QTextCharFormat &format(const Look &l) {
        for (const auto &[look, fmt] : cache_)
            if (look == l)
                return fmt;
        // Drops the oldest entry, which keeps the linear search short in a document with very many
        // looks.
        if (cache_.size() > 32)
            cache_.erase(cache_.begin());
        cache_.emplace_back(l, charFormat(l));
        return cache_.back().second;
    }
    // Compares without intbl, so a paragraph in a cell and one in the text share a format.
    const QTextBlockFormat &format(const ParaState &p) {
        for (const auto &[pa, fmt] : blockCache_)
            if (pa.sameLook(p))
                return fmt;
        if (blockCache_.size() > 16)
            blockCache_.erase(blockCache_.begin());
        blockCache_.emplace_back(p, blockFormat(p));
        return blockCache_.back().second;
    }

private:
    QTextDocument *doc_;
    const std::vector<Picture> &pictures_;
    std::vector<std::pair<Look, QTextCharFormat>> cache_;
    std::vector<std::pair<ParaState, QTextBlockFormat>> blockCache_;
};

// Stands here because the class only saw Builder declared, and the unique_ptr needs the full type
// to delete it.
Reader::~Reader() = default;

void Reader::read(QTextDocument *doc) {
    // Built without undo steps, in one edit: the document's users hear of it once.
    const bool undo = doc->isUndoRedoEnabled();
    // Switched off before the clearing, so neither that nor the building is recorded. The caller's
    // setting is put back at the end.
    doc->setUndoRedoEnabled(false);
    doc->clear();
    doc_ = doc;
    // Must exist before parse(), which already emits paragraphs and tables.
    builder_ = std::make_unique<Builder>(doc, pictures_);
    cursor_ = QTextCursor(doc);
    cursor_.beginEditBlock();
    parse(nullptr);
    // The last paragraphs may still be waiting in the batch and have to go in before the edit
    // closes.
    insertBatch();
    cursor_.endEditBlock();
    cursor_ = QTextCursor();
    doc->setUndoRedoEnabled(undo);
    doc->setModified(false);
}

// The look of every character of the paragraph and of its mark, when they share
// one and hold no picture.
const Look *singleLook(const Para &p) {
    for (const Run &r : p.runs)
        if (r.picture >= 0 || !(r.look == p.end))
            return nullptr;
    return &p.end;
}

// Either extends the waiting batch or writes it and starts a block. Three like paragraphs A, B and
// C make one block and then one insertion of A, B and C with separators between. The size is
// tested before adding, so a batch may exceed the limit by one paragraph.
void Reader::emitParagraph(const Para &p) {
    if (!doc_)
        return;
    Builder &b = *builder_;
    const Look *one = singleLook(p);
    constexpr qsizetype kBatchChars = 1 << 16;  // a bounded buffer; larger gains nothing
    if (one && batching_ && p.pa.sameLook(batchPara_) && *one == batchLook_ && batch_.size() < kBatchChars) {
        // The insertion gives the new block the current block's format and the
        // text's format as its mark's: those of this paragraph.
        batch_ += QChar::ParagraphSeparator;
        for (const Run &r : p.runs)
            batch_ += r.text;
        return;
    }
    // The earlier text must be in the document before the cursor opens a new block after it.
    insertBatch();
    if (fresh_) {
        cursor_.setBlockFormat(b.format(p.pa));
        cursor_.setBlockCharFormat(b.format(p.end));
    } else {
        cursor_.insertBlock(b.format(p.pa), b.format(p.end));
    }
    fresh_ = false;
    emitted_ = true;
    lastTable_ = false;
    if (one) {
        // The block exists already and only its text waits, so insertBatch() has nothing to insert
        // for a lone empty paragraph.
        batching_ = true;
        batchLook_ = *one;
        batchPara_ = p.pa;
        for (const Run &r : p.runs)
            batch_ += r.text;
    } else {
        b.runs(cursor_, p);
    }
}

void Reader::insertBatch() {
    if (!batching_)
        return;
    if (!batch_.isEmpty())
        cursor_.insertText(batch_, builder_->format(batchLook_));
    batch_.clear();
    batching_ = false;
}

// The first row's definition gives the widths, border and alignment of the whole table. The grid
// is as wide as the longest row, and the missing cells of shorter rows stay empty.
void Reader::emitTable() {
    if (!doc_ || table_.empty())
        return;
    // Text before the table may still wait in the batch; written later, it would land after the
    // table.
    insertBatch();
    Builder &b = *builder_;
    int cols = 1;
    for (const Row &r : table_)
        cols = std::max(cols, int(r.cells.size()));
    const RowDef &def = table_.front().def;
    QTextTableFormat tf;
    tf.setCellSpacing(0);
    tf.setCellPadding(10 / 15.0);  // \trgaph10
    tf.setBorderCollapse(true);
    tf.setBorder(def.border ? 1 : 0);
    tf.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
    QColor border(Qt::black);
    if (def.borderColour > 0 && def.borderColour < int(colours_.size()) && colours_[def.borderColour].isValid())
        border = colours_[def.borderColour];
    tf.setBorderBrush(border);
    if (def.align == 0)
        tf.setAlignment(Qt::AlignLeft);
    else if (def.align == 1)
        tf.setAlignment(Qt::AlignHCenter);
    else if (def.align == 2)
        tf.setAlignment(Qt::AlignRight);
    QList<QTextLength> widths;
    int left = 0;
    // Each width is the distance from the edge before it: edges 1440 and 4320 give 96 and 192
    // pixels. An edge that does not move right gives one twip, and a column without an edge is
    // left to the layout.
    for (int j = 0; j < cols; ++j) {
        if (j < int(def.cellx.size())) {
            // No column narrower than a twip or wider than the widest page.
            widths << QTextLength(QTextLength::FixedLength,
                                  std::clamp(def.cellx[size_t(j)] - left, 1, kMaxIndent) / 15.0);
            left = def.cellx[size_t(j)];
        } else {
            widths << QTextLength();
        }
    }
    tf.setColumnWidthConstraints(widths);
    QTextTable *t = cursor_.insertTable(int(table_.size()), cols, tf);
    for (int r = 0; r < int(table_.size()); ++r) {
        const Row &row = table_[size_t(r)];
        for (int j = 0; j < int(row.cells.size()); ++j) {
            QTextCursor cc = t->cellAt(r, j).firstCursorPosition();
            bool first = true;
            for (const Para &p : row.cells[size_t(j)]) {
                if (first) {
                    // A new cell already has an empty block, which the first paragraph takes over;
                    // only the later ones insert a block.
                    cc.setBlockFormat(b.format(p.pa));
                    cc.setBlockCharFormat(b.format(p.end));
                } else {
                    cc.insertBlock(b.format(p.pa), b.format(p.end));
                }
                first = false;
                b.runs(cc, p);
            }
        }
    }
    // insertTable() leaves the cursor in the first cell. The end of the document is the empty
    // block after the table, which the next paragraph uses.
    cursor_.movePosition(QTextCursor::End);
    fresh_ = true;
    emitted_ = true;
    lastTable_ = true;
}

}  // namespace

bool readDocument(const QByteArray &rtf, QTextDocument *doc, QString *error) {
    Reader r(rtf);
    // Has to come before read(), which clears the document at once.
    if (!r.check(error))
        return false;
    r.read(doc);
    return true;
}

// Goes by the leading bytes, not by what the file claims. An empty result means that the kind is
// not supported.
QByteArray pictureKind(const QByteArray &b) {
    if (b.startsWith("\x89PNG\r\n\x1a\n"))
        return "png";
    if (b.size() > 3 && uchar(b[0]) == 0xFF && uchar(b[1]) == 0xD8 && uchar(b[2]) == 0xFF)
        return "jpeg";
    return QByteArray();
}

// Reads the size from the header without decoding the image. An invalid size means that none was
// found.
QSize pictureSize(const QByteArray &b) {
    auto be16 = [&](qsizetype i) { return (uchar(b[i]) << 8) | uchar(b[i + 1]); };
    const QByteArray kind = pictureKind(b);
    // In a PNG the 8-byte signature and 8 bytes of chunk header come before the width at 16 and
    // the height at 20, both 32-bit with the high byte first. Hence at least 24 bytes are needed.
    if (kind == "png" && b.size() >= 24) {
        const qint64 w = (qint64(be16(16)) << 16) | be16(18);
        const qint64 h = (qint64(be16(20)) << 16) | be16(22);
        if (w > 0 && h > 0 && w < 1000000 && h < 1000000)
            return QSize(int(w), int(h));
        return QSize();
    }
    if (kind == "jpeg") {
        qsizetype i = 2;
        // Leaves room for the farthest byte read below, i + 8, so be16() needs no test of its own.
        while (i + 9 < b.size()) {
            if (uchar(b[i]) != 0xFF) {
                ++i;
                continue;
            }
            const uchar m = uchar(b[i + 1]);
            // Markers may be preceded by any number of 0xFF fill bytes, so only one is passed
            // over.
            if (m == 0xFF) {
                ++i;
                continue;
            }
            // These markers stand alone, without a length field to jump by.
            if (m == 0xD8 || m == 0x01 || (m >= 0xD0 && m <= 0xD7)) {
                i += 2;
                continue;
            }
            // The frame headers hold the height at i + 5 and the width at i + 7. C4, C8 and CC lie
            // in the same range but are no frame headers.
            if (m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC)
                return QSize(be16(i + 7), be16(i + 5));
            const int len = be16(i + 2);
            // The length includes its own two bytes, so a smaller value is invalid and the search
            // ends.
            if (len < 2)
                return QSize();
            i += 2 + len;
        }
    }
    return QSize();
}

// Registers the bytes with the document and describes an image that refers to them by name. The
// name comes from a hash of the content, so a picture used twice shares one resource.
QTextImageFormat pictureFormat(QTextDocument *doc, const QByteArray &bytes, QSizeF displaySize) {
    const QString name = QStringLiteral("corvane-picture:")
                         + QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
    const QUrl url(name);
    doc->addResource(QTextDocument::ImageResource, url, bytes);
    // Without a size to show, the image's own is used, or 32 by 32 when that cannot be read
    // either.
    if (displaySize.isEmpty()) {
        const QSize own = pictureSize(bytes);
        displaySize = own.isValid() ? QSizeF(own) : QSizeF(32, 32);
    }
    QTextImageFormat f;
    f.setName(name);
    f.setWidth(displaySize.width());
    f.setHeight(displaySize.height());
    // The encoded bytes also travel with the format, so they can be had from the image in the text
    // without a lookup of the resource.
    f.setProperty(kPictureBytesProperty, bytes);
    return f;
}

}  // namespace Rtf
