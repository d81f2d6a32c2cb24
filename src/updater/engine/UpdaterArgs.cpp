/*
 * Turns the updater's one text argument into checked fields; a single bad field rejects the whole
 * line.
 */
#include "updater/engine/UpdaterArgs.h"

#include <QRegularExpression>

namespace {

// The pattern admits no slash, but it would let "." and ".." through, so these two are refused by
// name.
bool isPlainName(const QString &s) {
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9._-]+$"));
    return plain.match(s).hasMatch() && s != "." && s != "..";
}

}  // namespace

QString UpdaterArgs::programFileName() const {
    if (processExeName.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive))
        return processExeName.chopped(4);
    return processExeName;
}

std::optional<UpdaterArgs> UpdaterArgs::parse(const QString &commandLine) {
    const QStringList fields = commandLine.split(QChar(9));
    if (fields.size() < 4)
        return std::nullopt;
    // Ten digits cannot overflow toLongLong; 2147483648 still matches and is stopped by the range
    // test. With a sign or a space nothing is converted, and ok stays false.
    static const QRegularExpression decimal(QStringLiteral("^[0-9]{1,10}$"));
    bool ok = false;
    const qlonglong revision = decimal.match(fields.at(1)).hasMatch() ? fields.at(1).toLongLong(&ok) : -1;
    if (!ok || revision > 2147483647)
        return std::nullopt;
    if (!isPlainName(fields.at(0)) || !isPlainName(fields.at(3)) || fields.at(2).isEmpty())
        return std::nullopt;
    UpdaterArgs a;
    a.fields = fields;
    a.prefix = fields.at(0);
    a.installedRevision = static_cast<int>(revision);
    a.productName = fields.at(2);
    a.processExeName = fields.at(3);
    return a;
}
