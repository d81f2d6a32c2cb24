/*
 * Fills one buffer with fixed-length event records, back to back, deriving each field from the
 * event's index and the shape, with no randomness. The iCalendar export takes such a buffer and
 * steps through it by the same record length. Both therefore rely on EvAgenda for the layout.
 */
#include "AgendaGenerator.h"

#include "agenda/engine/EvAgenda.h"

#include <QTime>

#include <algorithm>
#include <cmath>

namespace AgendaGenerator {

QByteArray records(long n, const Shape &shape) {
    QByteArray out;
    out.reserve(n * EvAgenda::kLength);
    // May be below 1: with 365 events it is 0.5, so an event falls on every other day.
    const double perDay = shape.oneDay ? double(n) : double(n) / 730.0;
    auto heure = [](int sec) { return QTime(0, 0).addSecs(sec).toString(QStringLiteral("hh:mm:ss")); };
    for (long i = 0; i < n; ++i) {
        EvAgenda e;
        const long jour = long(double(i) / perDay);
        e.setDate(shape.oneDay ? shape.middle : shape.middle.addDays(-365 + jour));
        // The day's events spread from 07:00 to 20:00, in order.
        const long premier = long(std::ceil(double(jour) * perDay)), dernier = long(std::ceil(double(jour + 1) * perDay));
        // dernier is the first index of the next day, so 20:00 itself is excluded. With n = 1460,
        // event 5 is on day 2, whose range is 4 to 6: 25200 + 1 * 46800 / 2 = 48600, or 13:30.
        const int s = int(7 * 3600 + (i - premier) * (13 * 3600) / std::max(1L, dernier - premier));
        e.heureDebut = heure(s);
        e.titre = QStringLiteral("Événement n°%1").arg(i);
        e.numImage = 1;
        if (shape.titlesOnly) {
            e.codeRappel = -7;
        } else {
            const bool rdv = i % 3 == 0;
            e.heureFin = rdv ? heure(std::min(s + (1 + int(i % 3)) * 3600, 86399)) : QString();
            e.commentaire = QStringLiteral("Commentaire de l'événement %1, réunion d'équipe.").arg(i);
            e.codeRappel = int16_t(rdv ? -8 - int(i % 3) : (i % 7 == 0 ? 5 : -int(i % 7)));
            e.Beep = 1;
        }
        e.normaliseWidths();
        out += e.toBytes();
    }
    return out;
}

QByteArray iCalendar(const QByteArray &records) {
    QByteArray out = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//halvenir//bench//FR\r\n";
    // Stops before an incomplete record at the end, so fromBytes is never given a short one.
    for (qsizetype o = 0; o + EvAgenda::kLength <= records.size(); o += EvAgenda::kLength) {
        const EvAgenda e = EvAgenda::fromBytes(records.constData() + o, EvAgenda::kLength);
        const QTime debut = QTime::fromString(e.heureDebut, QStringLiteral("hh:mm:ss"));
        out += "BEGIN:VEVENT\r\nDTSTART:" + e.date().toString(QStringLiteral("yyyyMMdd")).toLatin1() + 'T'
               + debut.toString(QStringLiteral("hhmmss")).toLatin1() + "\r\nSUMMARY:" + e.titre.trimmed().toUtf8()
               + "\r\nEND:VEVENT\r\n";
    }
    out += "END:VCALENDAR\r\n";
    return out;
}

}  // namespace AgendaGenerator
