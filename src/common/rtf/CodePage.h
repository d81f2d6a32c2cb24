#pragma once
#include <QByteArray>
#include <QString>

// Code pages of RTF text: \'hh bytes are read in the code page of the current
// font (its \fcharset) or of the document (\ansicpg). Code page 1252, the one
// this program writes, is a table; the others go through Qt's converters.
namespace RtfCodePage {

// The byte of `c` in code page 1252; false when the code page lacks it.
bool to1252(char16_t c, uchar *out);
char16_t from1252(uchar b);

// The code page a font's \fcharset stands for (0 for "the document's own").
int forCharset(int charset);

// Decodes bytes of the given Windows code page (1252 when unknown or unavailable).
QString decode(int codePage, const QByteArray &bytes);

}  // namespace RtfCodePage
