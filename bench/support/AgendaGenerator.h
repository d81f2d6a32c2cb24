#pragma once
#include <QByteArray>
#include <QDate>

// Agendas for the benchmarks, as agenda.dat's bytes: n events sorted by day and
// start time over two years around a day (the year before it, the year after),
// or all on that day. Alerts of every code and appointments of the three
// priorities lasting one to three hours, as the editor accepts them; or events
// holding a title, a date and a start time alone.
namespace AgendaGenerator {

struct Shape {
    QDate middle = QDate(2030, 5, 15);  // a Wednesday
    bool oneDay = false;                // every event on `middle`
    bool titlesOnly = false;            // no comment, no end, an inactive alert
};

QByteArray records(long n, const Shape &shape = {});

// The same events as iCalendar, as calcurse imports them: each event's start and title.
QByteArray iCalendar(const QByteArray &records);

}  // namespace AgendaGenerator
