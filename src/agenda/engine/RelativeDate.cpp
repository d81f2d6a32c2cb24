/*
 * Words the distance between two days in French: phrase() handles the days nearest today itself
 * and leaves the others to countText(), which gives a count and its unit. The AFairePour()
 * overloads supply the clock's date as today, and a QDateTime counts by its date alone.
 */
#include "agenda/engine/RelativeDate.h"

#include "common/fonctionsTrov.h"
#include "platform/Clock.h"

namespace RelativeDate {

namespace {
constexpr qint64 kFarthest = 2000000;  // beyond this the phrase is empty
}

// Counts are cut down, not rounded: 21 days give 3 semaines, 64 give 2 mois, 731 give 23 mois, 732
// give 2 ans. Only n = 1 would clash with the plural units, and phrase() words that distance
// itself.
QString countText(qint64 n) {
    if (n < 1 || n > kFarthest)
        return QString();
    if (n <= 20)
        return QString::number(n) + QStringLiteral(" jours");
    if (n <= 63)
        return QString::number(n / 7) + QStringLiteral(" semaines");
    if (n <= 731)
        return QString::number(static_cast<qint64>(static_cast<double>(n) / 30.5)) + QStringLiteral(" mois");
    return QString::number(n / 365) + QStringLiteral(" ans");
}

QString phrase(const QDate &today, const QDate &date1, int Options) {
    if (!today.isValid() || !date1.isValid())
        return QString();
    const qint64 d = today.daysTo(date1);
    const QString aFaire = QStringLiteral("A faire ");
    switch (d) {
    case 0:
        return aFaire + QStringLiteral("Aujourd'hui");
    case 1:
        return aFaire + QStringLiteral("Demain");
    case 2:
        return aFaire + QStringLiteral("après-demain");
    case -1:
        // A nonzero Options words a past day as still to be done, zero as done.
        return Options != 0 ? QStringLiteral("A faire hier") : QStringLiteral("Fait hier");
    default:
        break;
    }
    const QString count = countText(d > 0 ? d : -d);
    if (count.isEmpty())
        return QString();
    if (d > 0)
        return aFaire + QStringLiteral("dans ") + count;
    return (Options != 0 ? QStringLiteral("A faire il y a ") : QStringLiteral("Fait il y a ")) + count;
}

QString AFairePour(const QDate &date1, int Options) { return phrase(Clock::today(), date1, Options); }

QString AFairePour(const QDateTime &date1, int Options) { return AFairePour(date1.date(), Options); }

QString dayLabel(const QDate &day) {
    return fonctionsTrov::NomJour(day) + QLatin1Char(' ') + fonctionsTrov::DateTexte(day);
}

}  // namespace RelativeDate
