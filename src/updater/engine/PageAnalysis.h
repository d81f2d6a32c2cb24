#pragma once
#include <QByteArray>
#include <QString>

// Reading the maker's listing page: the first link to a setup whose file name
// starts with the prefix, and the revision written before its ".exe".
//
// The link is "<a href=" and a double quote followed at once by the prefix,
// compared in lower case; only the first one counts. The name runs from the
// prefix to the first ".exe" (exact, lower case) after it; the revision is the
// at most six digits just before that ".exe". The name must be a plain file name
// (prefix, letters, digits, ".", "-", "_", then ".exe"): anything else, like no
// digit before ".exe", counts as no link found.
struct PageAnalysis {
    enum Outcome { LinkNotFound, NotNewer, Newer };
    Outcome outcome = LinkNotFound;
    QString fichierDistant;   // the link's file name as written in the page
    QString revisionDigits;   // as written
    int revision = 0;

    static PageAnalysis analyse(const QString &pageHtml, const QString &prefix, int installedRevision);
};

// The text a browser reports for the body of a fetched document: what lies
// between <body ...> and </body> when the page has them, else the whole page.
// Bytes are read one per character (Windows-1252) so that positions hold.
QString bodyHtml(const QByteArray &page);
