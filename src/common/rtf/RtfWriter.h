#pragma once
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <functional>

// A small writer of RTF documents: plain texts escaped for RTF, bordered tables
// and the document framing. Everything it produces is 7-bit ASCII; characters
// beyond ASCII go out as code-page 1252 bytes (\'hh) or, when that code page
// lacks them, as Unicode (\uN?).
namespace Rtf {

// Plain text as RTF text: "\" "{" "}" are escaped, TAB becomes \tab, other
// control characters and 1252 characters beyond ASCII become \'hh, anything the
// code page lacks becomes \uN? (N signed 16-bit, one per UTF-16 unit). CR and LF
// are kept: readers ignore them in the text, as in the document's fixed parts.
QString escape(QStringView text);

// A width in centimetres as twips (566.93 a centimetre), halves to the even number.
int twips(double cm);

// Row alignment codes: 0 left (\trql), 1 right (\trqr), 2 centred (\trqc); any other none.
enum Align { Left = 0, Right = 1, Centre = 2 };

// One bordered table: every cell has left and bottom borders, the first row top
// borders too and the last column right borders, single lines of width 1 in
// colour 1. Cells hold plain texts (escaped here).
struct Table {
    QList<double> widthsCm;    // one per column
    QList<QStringList> rows;   // rows[i][j]: row i + 1, column j + 1
    int align = Left;
};

// The table as one fragment: "\par", the rows, "\pard\par". False, with the
// reason in `error`, when a row has not one text per column or there is no column.
// `eachRow` (optional) is told of row i (from 1) of n before it is written.
bool tableFragment(const Table &table, QString *fragment, QString *error,
                   const std::function<void(int i, int n)> &eachRow = {});

// A document grown by fragments appended at its end, framed by a header that
// declares code page 1252, one font and the colour table (colour 1 black).
class Document {
public:
    void append(const QString &fragment) { body_ += fragment; }
    const QString &body() const { return body_; }
    // The document's whole RTF text: header, fragments, closing brace.
    QString text() const;
    // The file: the RTF text followed by CR LF, as bytes.
    QByteArray fileBytes() const;

    static QString header();

private:
    QString body_;
};

}  // namespace Rtf
