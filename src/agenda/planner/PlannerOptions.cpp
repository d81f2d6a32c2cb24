/*
 * Stores the planner's options as Windows-1252 text, four resolution flags followed by the start
 * and end texts, and keeps the displayed hours consistent. encode() and read() must agree on that
 * line order. Times are counted in seconds: typedHour() and hourText() convert them from and to
 * text, and applyStart() and applyEnd() adjust both bounds so that at least four rows fit between
 * them.
 */
#include "agenda/planner/PlannerOptions.h"

#include "common/fonctionsTrov.h"
#include "platform/DataRoot.h"
#include "platform/RegularFile.h"
#include "platform/SafeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>

namespace PlannerOptions {

namespace {

// Division rounds toward zero, so negative values are handled apart to go down: -1 gives -3600,
// and -3600 stays.
qint64 floorHour(qint64 s) { return s < 0 ? -((-s + 3599) / 3600) * 3600 : s / 3600 * 3600; }
qint64 ceilHour(qint64 s) { return floorHour(s + 3599); }

// A resolution line: "True"/"False", or a number (0 is false, any other true).
bool readFlag(const QString &line, bool *value) {
    const QString t = line.trimmed();
    if (t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0) {
        *value = true;
        return true;
    }
    if (t.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0) {
        *value = false;
        return true;
    }
    bool ok = false;
    // Text that is neither word nor number fails and leaves *value untouched.
    const double n = t.toDouble(&ok);
    if (!ok)
        return false;
    *value = n != 0;
    return true;
}

}  // namespace

QString filePath() { return DataRoot::path(QStringLiteral("agenda\\optionsSemainier.txt")); }

QByteArray encode(const Values &v) {
    QString text;
    for (bool b : v.reso)
        text += (b ? QStringLiteral("True") : QStringLiteral("False")) + QStringLiteral("\r\n");
    text += v.debut + QStringLiteral("\r\n") + v.fin + QStringLiteral("\r\n");
    QStringEncoder enc("windows-1252");
    return enc.encode(text);
}

bool write(const Values &v, QString *error) {
    const QString path = filePath();
    QDir().mkpath(QFileInfo(path).absolutePath());
    return SafeFile::writeWhole(path, encode(v), error);
}

// Fills `v` as it goes: after BadValue, the flags read before the bad line are already changed.
// Missing fifth or sixth lines leave debut or fin as the caller set them.
ReadStatus read(Values &v) {
    QFile f(filePath());
    if (!f.exists())
        return ReadStatus::Missing;
    if (!RegularFile::openForReading(f))
        return ReadStatus::Unreadable;
    QStringDecoder dec("windows-1252");
    QString text = dec.decode(f.readAll());
    f.close();
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QStringList lines = text.split(u'\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();

    for (int i = 0; i < 4; ++i) {
        bool chosen = false;
        if (i >= lines.size() || !readFlag(lines.at(i), &chosen))
            return ReadStatus::BadValue;
        // A true flag clears the others, so the last one wins: True, False, True, False leaves
        // only the third set.
        if (chosen) {
            v.reso.fill(false);
            v.reso[i] = true;
        } else {
            v.reso[i] = false;
        }
    }
    if (lines.size() > 4)
        v.debut = lines.at(4);
    if (lines.size() > 5)
        v.fin = lines.at(5);
    return ReadStatus::Read;
}

// Seconds per row for the first flag set, or 0 when none is.
int resolution(const std::array<bool, 4> &reso) {
    static constexpr int secondes[4] = {300, 900, 1800, 3600};
    for (int i = 0; i < 4; ++i)
        if (reso[i])
            return secondes[i];
    return 0;
}

// Only the part before the colon counts: "9:45" gives 32400 and "-2:00" gives 0. On failure
// *seconds is left alone.
bool typedHour(const QString &text, qint64 *seconds) {
    const qsizetype colon = text.indexOf(u':');
    if (colon < 0)
        return false;
    bool ok = false;
    const qint64 h = text.left(colon).trimmed().toLongLong(&ok);
    if (!ok)
        return false;
    *seconds = std::clamp<qint64>(h, 0, kLastHour / 3600) * 3600;
    return true;
}

QString hourText(qint64 seconds) {
    const qint64 h = floorHour(seconds) / 3600;
    return (h < 10 && h >= 0 ? QStringLiteral("0") : QString()) + QString::number(h) + QStringLiteral(":00");
}

// The start gives way first: 10:00 asked with an end of 11:00 and 30-minute rows becomes 9:00.
// Only when that would fall before midnight does the end move later.
void applyStart(qint64 start, qint64 &debut, qint64 &fin, int reso) {
    qint64 s = std::min(start, fin - 4 * qint64(reso));
    if (s < 0) {
        s = 0;
        fin = std::max(fin, ceilHour(4 * qint64(reso)));
    }
    debut = floorHour(s);
}

void applyEnd(qint64 end, qint64 &debut, qint64 &fin, int reso) {
    // Rounded up to the hour: the box shows whole hours, and a span of four
    // 5-minute rows would otherwise fall back to the start's own hour.
    qint64 s = ceilHour(std::max(end, debut + 4 * qint64(reso)));
    // Past the last hour the end stops there, and the start moves back if needed to keep four
    // rows.
    if (s > kLastHour) {
        s = kLastHour;
        debut = std::min(debut, floorHour(kLastHour - 4 * qint64(reso)));
    }
    fin = s;
}

}  // namespace PlannerOptions
