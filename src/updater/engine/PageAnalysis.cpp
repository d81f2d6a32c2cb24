/*
 * Reads a listing page: bodyHtml() decodes the bytes and cuts out the body, and analyse() takes
 * the first matching link's file name and revision from page text. Each early return leaves the
 * outcome at LinkNotFound with no name or revision filled in.
 */
#include "updater/engine/PageAnalysis.h"

#include <QRegularExpression>
#include <QStringDecoder>

PageAnalysis PageAnalysis::analyse(const QString &page, const QString &prefix, int installedRevision) {
    PageAnalysis r;
    const QString needle = QStringLiteral("<a href=\"") + prefix.toLower();
    const qsizetype p = page.toLower().indexOf(needle);  // 0-based: the '<'
    if (p < 0)
        return r;
    const qsizetype nameStart = p + 9;  // first character after the double quote
    const qsizetype q = page.indexOf(QLatin1String(".exe"), p + 8);
    if (q < 0)
        return r;

    // Walks back over at most six ASCII digits, so toInt() cannot overflow: 1234567.exe gives
    // 234567, and 0042.exe gives 42.
    qsizetype first = q;
    while (first > nameStart && q - first < 6 && page.at(first - 1).isDigit() && page.at(first - 1).unicode() < 128)
        --first;
    const QString digits = page.mid(first, q - first);
    const QString name = page.mid(nameStart, q + 4 - nameStart);

    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9._-]+\\.exe$"));
    if (digits.isEmpty() || !plain.match(name).hasMatch() || name.size() > 200)
        return r;

    r.fichierDistant = name;
    r.revisionDigits = digits;
    r.revision = digits.toInt();
    // An equal revision counts as not newer.
    r.outcome = installedRevision >= r.revision ? NotNewer : Newer;
    return r;
}

QString bodyHtml(const QByteArray &page) {
    QStringDecoder decode("windows-1252");
    const QString text = decode(page);
    static const QRegularExpression open(QStringLiteral("<body[^>]*>"), QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = open.match(text);
    if (!m.hasMatch())
        return text;
    const qsizetype start = m.capturedEnd();
    const qsizetype end = text.indexOf(QLatin1String("</body"), start, Qt::CaseInsensitive);
    // Without a closing tag, -1 takes everything up to the end.
    return text.mid(start, end < 0 ? -1 : end - start);
}
