// Any texts as the backup's stored settings: one line of the input per value,
// the shared values first, then task by task ("\x01" alone leaves a value out).
// The reader must never crash, must give values within their ranges, and what
// it gives, written back in the stored text forms, must read back the same.
#include "common/fonctionsTrov.h"
#include "services/engine/BackupSettings.h"

#include <QHash>
#include <QStringList>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>

using namespace backup;

namespace {

void require(bool ok, const char *what) {
    if (!ok) {
        std::fprintf(stderr, "backup settings rule broken: %s\n", what);
        std::abort();
    }
}

// Every key the reader asks for, in the order the input fills them.
const QStringList &keys() {
    static const QStringList k = [] {
        QStringList out;
        Settings defaults;
        settingsToValues(defaults, [&](const QString &key, const QString &) { out.append(key); });
        // The shared values come last in the stored order; the input fills them first.
        QStringList shared;
        QStringList tasks;
        for (const QString &key : out)
            (key.startsWith(QLatin1String("back_up\\Settings\\")) ? shared : tasks).append(key);
        return shared + tasks;
    }();
    return k;
}

Settings read(const QHash<QString, QString> &values) {
    return settingsFromValues([&](const QString &key, QString *value) {
        const auto it = values.constFind(key);
        if (it == values.constEnd())
            return false;
        *value = *it;
        return true;
    });
}

void checkRanges(const Settings &s) {
    require(s.vitesse >= 1 && s.vitesse <= 100, "speed within 1..100");
    require(s.tacheEnCours >= 0 && s.tacheEnCours < kNbTaches, "chosen task within 0..29");
    QString heure = s.heure;
    require(s.heure.size() == 8 && fonctionsTrov::VerifHeure(heure, true) && heure == s.heure,
            "time of day in its full form");
    for (const TaskSettings &t : s.tasks) {
        require(t.maxProgress >= 1 && t.maxProgress <= std::numeric_limits<qint32>::max() / 2,
                "steps of the last run positive and doubling without overflow");
        require(t.maxTime == -1.0f || (std::isfinite(t.maxTime) && t.maxTime >= 0.0f && t.maxTime <= 86400.0f),
                "duration unknown or within a day");
    }
}

bool same(const Settings &a, const Settings &b) {
    if (a.heure != b.heure || a.jours != b.jours || a.vitesse != b.vitesse || a.ignorerTilde != b.ignorerTilde
        || a.montrer != b.montrer || a.tacheEnCours != b.tacheEnCours)
        return false;
    for (int i = 0; i < kNbTaches; ++i) {
        const TaskSettings &x = a.tasks[size_t(i)];
        const TaskSettings &y = b.tasks[size_t(i)];
        if (x.source != y.source || x.destination != y.destination || x.dirHidden != y.dirHidden
            || x.dirReadOnly != y.dirReadOnly || x.fileHidden != y.fileHidden || x.fileSystem != y.fileSystem
            || x.ticked != y.ticked || x.maxProgress != y.maxProgress)
            return false;
        // The duration is stored as text with seven significant digits.
        if (x.maxTime != y.maxTime && std::fabs(double(x.maxTime) - double(y.maxTime)) > 0.01)
            return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    const QList<QByteArray> lines = input.split('\n');
    QHash<QString, QString> values;
    for (qsizetype i = 0; i < lines.size() && i < keys().size(); ++i)
        if (lines[i] != "\x01")
            values.insert(keys()[i], QString::fromUtf8(lines[i]));

    const Settings first = read(values);
    checkRanges(first);

    QHash<QString, QString> written;
    settingsToValues(first, [&](const QString &key, const QString &value) { written.insert(key, value); });
    const Settings again = read(written);
    checkRanges(again);
    require(same(first, again), "settings written back read the same");
    return 0;
}
