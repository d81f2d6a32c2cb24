/*
 * Turns the backup settings into stored text values and back. Reading starts from a default-built
 * Settings and replaces a field only when its stored text is present and acceptable, so one
 * damaged value never spoils the others. The conversion itself works on a lookup or write
 * callback, and loadSettings and saveSettings merely bind these to the registry. Reading and
 * writing must use the same key names and text forms, since a mismatch raises no error and just
 * brings the default back.
 */
#include "services/engine/BackupSettings.h"

#include "common/fonctionsTrov.h"
#include "platform/Registry.h"

#include <QLocale>
#include <cmath>
#include <limits>

namespace backup {

namespace {

// Ends with a backslash, unlike the result of taskKey, so shared value names are appended to it
// directly.
const QString kShared = QStringLiteral("back_up\\Settings\\");

// Task 3 with "maxTime" gives "back_up\Settings3\maxTime".
QString key(int task, const char *value) { return taskKey(task) + u'\\' + QLatin1String(value); }

// A check value is "0" or "1"; anything else leaves the default.
bool readFlag(const ValueLookup &value, const QString &path, bool fallback) {
    QString v;
    if (!value(path, &v))
        return fallback;
    v = v.trimmed();
    if (v == QLatin1String("0"))
        return false;
    if (v == QLatin1String("1"))
        return true;
    return fallback;
}

// A number outside low..high is dropped, not clamped: "250" for Vitesse (1 to 100) gives the
// default 2, not 100. Parsing as 64 bits lets the range test run before the value is narrowed to
// int.
int readInt(const ValueLookup &value, const QString &path, int low, int high, int fallback) {
    QString v;
    if (!value(path, &v))
        return fallback;
    bool ok = false;
    const qlonglong n = v.trimmed().toLongLong(&ok);
    if (!ok || n < low || n > high)
        return fallback;
    return int(n);
}

// A value stored as empty text counts as present and replaces the fallback.
QString readText(const ValueLookup &value, const QString &path, const QString &fallback) {
    QString v;
    return value(path, &v) ? v : fallback;
}

QString flag(bool b) { return b ? QStringLiteral("1") : QStringLiteral("0"); }

}  // namespace

QString taskKey(int task) { return QStringLiteral("back_up\\Settings") + QString::number(task); }

QString maxTimeText(float seconds) {
    QLocale loc = QLocale::system();
    // Without this, 12345 seconds could be stored with a thousands separator, such as "12,345".
    loc.setNumberOptions(QLocale::OmitGroupSeparator);
    return loc.toString(double(seconds), 'g', 7);
}

float parseMaxTime(const QString &text) {
    const QString t = text.trimmed();
    bool ok = false;
    QLocale loc = QLocale::system();
    loc.setNumberOptions(QLocale::OmitGroupSeparator);
    double v = loc.toDouble(t, &ok);
    // Text the system locale rejects gets a second try with a decimal point, which helps when the
    // number format has changed since it was stored.
    if (!ok)
        v = QLocale::c().toDouble(t, &ok);
    // A day holds 86400 s: a longer or negative duration (other than -1) cannot be a measure.
    if (!ok || !std::isfinite(v) || (v != -1.0 && (v < 0.0 || v > 86400.0)))
        return -1.0f;
    return float(v);
}

QString heureLue(const QString &stored) {
    // Works on a copy because VerifHeure may rewrite the text into its full form, and that
    // rewritten text is what gets returned.
    QString heure = stored;
    return fonctionsTrov::VerifHeure(heure, true) ? heure : Settings().heure;
}

Settings loadSettings() {
    return settingsFromValues([](const QString &key, QString *value) {
        // Asking for existence first keeps a missing value, which takes the default, apart from
        // one stored empty.
        if (!Registry::exists(key))
            return false;
        *value = Registry::read(key);
        return true;
    });
}

Settings settingsFromValues(const ValueLookup &value) {
    Settings s;
    for (int i = 0; i < kNbTaches; ++i) {
        TaskSettings &t = s.tasks[size_t(i)];
        t.source = readText(value, key(i, "SourceText"), t.source);
        t.destination = readText(value, key(i, "DestinationText"), t.destination);
        t.dirHidden = readFlag(value, key(i, "chkDirHide"), t.dirHidden);
        t.dirReadOnly = readFlag(value, key(i, "chkDirReadOnly"), t.dirReadOnly);
        t.fileHidden = readFlag(value, key(i, "chkFileHide"), t.fileHidden);
        t.fileSystem = readFlag(value, key(i, "chkFileSys"), t.fileSystem);
        // The upper limit is half the 32-bit maximum because BackupWalk doubles its progress
        // maximum when a run outgrows it: 1073741823 doubled is 2147483646, which still fits.
        t.maxProgress = readInt(value, key(i, "maxProgress"), 1, std::numeric_limits<qint32>::max() / 2, t.maxProgress);
        QString temps;
        if (value(key(i, "maxTime"), &temps))
            t.maxTime = parseMaxTime(temps);
        t.ticked = readFlag(value, key(i, "chkTacheActive"), t.ticked);
    }
    s.heure = heureLue(readText(value, kShared + QStringLiteral("Heure"), s.heure));
    s.montrer = readFlag(value, kShared + QStringLiteral("chkMontrer"), s.montrer);
    for (int d = 0; d < 7; ++d)
        s.jours[size_t(d)] = readFlag(value, kShared + QStringLiteral("jour") + QString::number(d), false);
    s.vitesse = readInt(value, kShared + QStringLiteral("Vitesse"), 1, 100, s.vitesse);
    s.ignorerTilde = readFlag(value, kShared + QStringLiteral("chkTilde"), s.ignorerTilde);
    // The limit follows kNbTaches, so the index read here always fits the tasks array.
    s.tacheEnCours = readInt(value, kShared + QStringLiteral("TacheEnCours"), 0, kNbTaches - 1, s.tacheEnCours);
    return s;
}

void saveSettings(const Settings &s) {
    settingsToValues(s, [](const QString &key, const QString &value) { Registry::write(key, value); });
}

// Makes 282 writes: nine for each of the 30 tasks, then twelve shared ones. Ranges are checked on
// reading only.
void settingsToValues(const Settings &s, const std::function<void(const QString &, const QString &)> &write) {
    for (int i = 0; i < kNbTaches; ++i) {
        const TaskSettings &t = s.tasks[size_t(i)];
        write(key(i, "SourceText"), t.source);
        write(key(i, "DestinationText"), t.destination);
        write(key(i, "chkDirHide"), flag(t.dirHidden));
        write(key(i, "chkDirReadOnly"), flag(t.dirReadOnly));
        write(key(i, "chkFileHide"), flag(t.fileHidden));
        write(key(i, "chkFileSys"), flag(t.fileSystem));
        write(key(i, "maxProgress"), QString::number(t.maxProgress));
        write(key(i, "maxTime"), maxTimeText(t.maxTime));
        write(key(i, "chkTacheActive"), flag(t.ticked));
    }
    write(kShared + QStringLiteral("Heure"), s.heure);
    write(kShared + QStringLiteral("Vitesse"), QString::number(s.vitesse));
    write(kShared + QStringLiteral("chkTilde"), flag(s.ignorerTilde));
    write(kShared + QStringLiteral("chkMontrer"), flag(s.montrer));
    write(kShared + QStringLiteral("TacheEnCours"), QString::number(s.tacheEnCours));
    for (int d = 0; d < 7; ++d)
        write(kShared + QStringLiteral("jour") + QString::number(d), flag(s.jours[size_t(d)]));
}

}  // namespace backup
