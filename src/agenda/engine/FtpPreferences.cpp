/*
 * Stores the FTP preferences as a text file in code page 1252, one value per line, and reads them
 * back. format lays out a switch, the host, the user, a second switch, the number of names, the
 * names, an index and a last switch; write puts those bytes on disk. read opens the same path and
 * hands the bytes to parse, which relies on position alone, so the order in both functions must
 * change together. Damage does not stop the reading outright: parse returns what it could place,
 * with the first problem noted in damage.
 */
#include "agenda/engine/FtpPreferences.h"

#include "agenda/engine/Windows1252.h"
#include "platform/DataRoot.h"
#include "platform/RegularFile.h"
#include "platform/SafeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace FtpPreferencesFile {

namespace {

// A switch line: "0" or "1" (a stray "2" counts as on: grey is never meant to be kept).
std::optional<int> switchValue(const QString &line) {
    bool ok = false;
    const int v = line.trimmed().toInt(&ok);
    if (!ok || v < 0 || v > 2)
        return std::nullopt;
    return v == 0 ? 0 : 1;
}

// Empty, non-numeric or int-overflowing text gives nullopt, which callers can tell from a real 0.
std::optional<int> number(const QString &line) {
    bool ok = false;
    const int v = line.trimmed().toInt(&ok);
    return ok ? std::optional<int>(v) : std::nullopt;
}

}  // namespace

QString path() { return DataRoot::path("agenda/agendaFtpSettings.txt"); }

bool exists() { return QFileInfo::exists(path()); }

QByteArray format(const FtpPreferences &p) {
    QStringList lines;
    // A grey 2 is stored as 1 for chkFtp but as 0 for chkMp and chkShow.
    lines << (p.chkFtp == 0 ? QStringLiteral("0") : QStringLiteral("1")) << p.host << p.user
          << QString::number(p.chkMp == 1 ? 1 : 0) << QString::number(p.names.size());
    lines += p.names;
    lines << QString::number(p.index) << QString::number(p.chkShow == 1 ? 1 : 0);
    QByteArray out;
    for (const QString &l : lines) {
        // A line break inside a value would shift every later line.
        QString v = l;
        v.remove('\r');
        v.remove('\n');
        out += Windows1252::encode(v) + "\r\n";
    }
    return out;
}

bool write(const FtpPreferences &p, QString *error) {
    QDir().mkpath(QFileInfo(path()).absolutePath());
    return SafeFile::writeWhole(path(), format(p), error);
}

Reading parse(const QByteArray &bytes) {
    Reading r;
    QStringList lines;
    qsizetype start = 0;
    // A last line without a line feed still counts, and a final line feed adds no empty line.
    while (start < bytes.size()) {
        qsizetype end = bytes.indexOf('\n', start);
        if (end < 0)
            end = bytes.size();
        QByteArray line = bytes.mid(start, end - start);
        if (line.endsWith('\r'))
            line.chop(1);
        lines << Windows1252::decode(line);
        start = end + 1;
    }
    qsizetype at = 0;
    // Past the end, this records the cut unless an earlier problem is already noted.
    auto next = [&]() -> std::optional<QString> {
        if (at < lines.size())
            return lines.at(at++);
        if (r.damage.isEmpty())
            r.damage = QStringLiteral("fichier coupé à la ligne %1").arg(at + 1);
        ++at;
        return std::nullopt;
    };
    auto note = [&](const QString &what) {
        if (r.damage.isEmpty())
            r.damage = what;
    };

    if (auto l = next()) {
        r.chkFtp = switchValue(*l);
        if (!r.chkFtp)
            note(QStringLiteral("ligne 1 : interrupteur illisible"));
    }
    if (auto l = next())
        r.host = *l;
    if (auto l = next())
        r.user = *l;
    if (auto l = next()) {
        r.chkMp = switchValue(*l);
        if (!r.chkMp)
            note(QStringLiteral("ligne 4 : interrupteur illisible"));
    }
    const auto countLine = next();
    if (!countLine)
        return r;
    const auto count = number(*countLine);
    if (!count || *count < 0) {
        // Without a count nothing after it can be placed: the names, the index and
        // the show switch keep what they were.
        note(QStringLiteral("ligne 5 : nombre d'agendas illisible"));
        return r;
    }
    // Names gather in a local list so that r.names receives a complete list or nothing.
    QStringList names;
    for (int i = 0; i < *count; ++i) {
        const auto l = next();
        if (!l)
            return r;  // cut inside the names: the list stays as it was
        names << *l;
    }
    r.names = names;
    if (auto l = next()) {
        const auto idx = number(*l);
        // With three names, 0 to 2 are accepted and 3 is noted as damage. An empty list has no
        // valid index, so any readable number passes without being kept.
        if (idx && *idx >= 0 && *idx < names.size())
            r.index = *idx;
        else if (!(idx && names.isEmpty()))
            note(QStringLiteral("ligne %1 : index hors de la liste").arg(at));
    }
    if (auto l = next()) {
        r.chkShow = switchValue(*l);
        if (!r.chkShow)
            note(QStringLiteral("ligne %1 : interrupteur illisible").arg(at));
    }
    return r;
}

// nullopt means the file could not be opened; damaged content still returns a Reading.
std::optional<Reading> read(QString *error) {
    QFile f(path());
    RegularFile::Kind kind;
    if (!RegularFile::openForReading(f, &kind)) {
        if (error)
            *error = RegularFile::standsInTheWay(kind) ? RegularFile::whatItIs(kind) : f.errorString();
        return std::nullopt;
    }
    return parse(f.readAll());
}

}  // namespace FtpPreferencesFile
