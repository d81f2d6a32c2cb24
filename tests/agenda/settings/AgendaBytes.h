#pragma once
#include "agenda/engine/AgendaEngine.h"

#include <QByteArray>
#include <QStringList>

// An agenda file of demo records, one per title, in this order: what the FTP
// tests put on the server or in agenda.dat and compare afterwards.
inline QByteArray agendaOf(const QStringList &titles) {
    QByteArray out;
    for (const QString &t : titles) {
        EvAgenda ev = AgendaRecords::demoRecord();
        ev.titre = t.leftJustified(40, ' ');
        out += ev.toBytes();
    }
    return out;
}
