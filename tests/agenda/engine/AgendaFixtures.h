#pragma once
#include "agenda/engine/AgendaEngine.h"
#include "agenda/engine/Windows1252.h"
#include "common/fonctionsTrov.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>
#include <initializer_list>
#include <utility>

// Small builders for hand-made agenda files.
namespace fixtures {

inline EvAgenda ev(const QDate &date, const QString &heure, const QString &titre, int code = 7) {
    EvAgenda e;
    e.titre = titre;
    e.setDate(date);
    e.heureDebut = heure;
    e.heureFin = QString(8, u' ');
    e.commentaire = QStringLiteral("commentaire de ") + titre;
    e.numImage = 1;
    e.codeRappel = int16_t(code);
    e.Beep = 1;
    e.normaliseWidths();
    return e;
}

inline QByteArray file(std::initializer_list<EvAgenda> evs) {
    QByteArray b;
    for (const EvAgenda &e : evs)
        b += e.toBytes();
    return b;
}

// The trimmed titles of a record file, in order.
inline QStringList titles(const QByteArray &bytes) {
    QStringList t;
    const QByteArray recs = RecordFile::counted(bytes);
    for (qsizetype i = 0; i + EvAgenda::kLength <= recs.size(); i += EvAgenda::kLength)
        t << EvAgenda::fromBytes(recs.mid(i, EvAgenda::kLength)).titre.trimmed();
    return t;
}

// The editor's two lists as texts, made one record after the other: the title
// as stored, and "jj/mm/aaaa", a blank and the trimmed title.
inline std::pair<QStringList, QStringList> indexLists(const QByteArray &bytes) {
    QStringList titres, dates;
    const QByteArray recs = RecordFile::counted(bytes);
    for (qsizetype i = 0; i + EvAgenda::kLength <= recs.size(); i += EvAgenda::kLength) {
        const EvAgenda e = EvAgenda::fromBytes(recs.mid(i, EvAgenda::kLength));
        titres << e.titre;
        dates << fonctionsTrov::trimBlanks(fonctionsTrov::DateTexte(fonctionsTrov::OleVersDate(e.dateEv))) + u' '
                     + fonctionsTrov::trimBlanks(e.titre);
    }
    return {titres, dates};
}

inline EvAgenda recordOf(const QByteArray &bytes, int n) {
    return EvAgenda::fromBytes(bytes.mid(qsizetype(n - 1) * EvAgenda::kLength, EvAgenda::kLength));
}

}  // namespace fixtures
