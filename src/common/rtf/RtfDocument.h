#pragma once
#include <QByteArray>
#include <QSizeF>
#include <QString>
#include <QTextFormat>

class QTextDocument;
class QTextImageFormat;

// RTF files to and from the editor's document model (QTextDocument), in both
// directions for: font names and sizes, bold, italic, underline, strike-through,
// text colour and highlight (\cfN, \highlightN over the colour table), paragraph
// alignment and indents, tables (column widths, row alignment, borders), pictures
// (PNG and JPEG blips, kept as their file bytes) and every Unicode character.
// What writeDocument() writes, readDocument() reads back to the same document, so
// a second save gives the same bytes. Documents of other word processors open with
// what they hold of the above; the rest (styles, lists, headers, fields'
// instructions, other picture kinds) is skipped.
//
// The reader is meant for files from anywhere: groups nest at most kMaxDepth deep,
// binary and picture data never run past the end of the file, and nothing is ever
// fetched from outside (no links followed, no pictures included by name).
namespace Rtf {

constexpr int kMaxDepth = 256;

// The picture's own file bytes (PNG or JPEG), kept in its image format so that a
// save writes them back unchanged.
constexpr int kPictureBytesProperty = QTextFormat::UserProperty + 0x52;

// Replaces the content of `doc` by the RTF document `rtf`. False, with the reason in
// French in `error`, when the bytes are not an RTF document; `doc` is then untouched.
bool readDocument(const QByteArray &rtf, QTextDocument *doc, QString *error = nullptr);

// The whole document as an RTF file (7-bit ASCII).
QByteArray writeDocument(const QTextDocument &doc);

// "png", "jpeg" or empty, from the bytes' signature.
QByteArray pictureKind(const QByteArray &bytes);
// The picture's size in pixels read from its header, without decoding it.
QSize pictureSize(const QByteArray &bytes);
// An image format for PNG or JPEG bytes, registered in `doc` under a name of its
// own, shown at `displaySize` pixels (the picture's own size when empty).
QTextImageFormat pictureFormat(QTextDocument *doc, const QByteArray &bytes, QSizeF displaySize = QSizeF());

}  // namespace Rtf
