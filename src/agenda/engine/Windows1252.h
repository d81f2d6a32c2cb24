#pragma once
#include <QByteArray>
#include <QString>

// Windows-1252, the code page of every record file and text file the agenda
// exchanges with other installations: one byte per character.
namespace Windows1252 {

// A character the code page cannot hold becomes "?" (one per character).
QByteArray encode(QStringView text);
QString decode(const char *bytes, qsizetype length);
// The characters of `text` the code page cannot hold, each once, in the order
// they first appear (a surrogate pair is one character): what encode turns into "?".
QString unencodable(QStringView text);
inline QString decode(const QByteArray &bytes) { return decode(bytes.constData(), bytes.size()); }

}  // namespace Windows1252
