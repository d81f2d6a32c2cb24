#pragma once
#include <QString>

// Writes a long spreadsheet formula that repeats one pattern for a range of
// characters: in the pattern, each lower-case "x" becomes the range's character
// ("x1+" from A to E gives "A1+B1+C1+D1+E1+").
//
// The range runs in the order of the Windows-1252 code page, the one the
// spreadsheet's column letters and most of its users' texts come from. Its five
// unassigned codes are skipped; a bound outside the code page is refused.
namespace FormulaGenerator {

struct Request {
    QString pattern;
    QString first;  // only its first character counts
    QString last;
    bool addEquals = true;      // the result starts with "="
    bool dropLastChar = true;   // the result loses its last character
};

struct Result {
    enum Status { Ok, EmptyBound, BoundOutsideCodePage } status = Ok;
    QString text;
    QChar refused;  // the bound refused, for BoundOutsideCodePage
};

Result build(const Request &request);

// The Windows-1252 code of a character, or -1 when the code page lacks it.
int codeOf(QChar c);
// The character of a Windows-1252 code; a null QChar for an unassigned code.
QChar charOf(int code);

}  // namespace FormulaGenerator
