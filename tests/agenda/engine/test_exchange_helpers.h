/*
 * Builds records and files for the exchange tests and reads the stored agenda back. ev() makes a
 * padded record, records() joins such records into the bytes of a data file, and lireRecords()
 * cuts those bytes into records again.
 */
#pragma once
#include "agenda/engine/EvAgenda.h"
#include "agenda/engine/Windows1252.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

// Records and files for the exchange-format tests.
namespace exchange_test {

inline EvAgenda ev(const QString &titre, const QDate &date, const QString &debut, const QString &fin,
                   const QString &commentaire, int image, int code, int beep = 0, int save = 0) {
    EvAgenda r;
    r.titre = titre;
    r.setDate(date);
    r.heureDebut = debut;
    r.heureFin = fin;
    r.commentaire = commentaire;
    r.numImage = int16_t(image);
    r.codeRappel = int16_t(code);
    r.Beep = int16_t(beep);
    r.RappelSave = int16_t(save);
    r.alerteEnCours = 0;
    // Comes last, because it brings the texts set above to their stored widths; without it a
    // record would not equal one read from a line.
    r.normaliseWidths();
    return r;
}

inline QByteArray records(const QList<EvAgenda> &list) {
    QByteArray out;
    for (const EvAgenda &r : list)
        out += r.toBytes();
    return out;
}

// Lines joined and ended by CR LF, in Windows-1252.
inline QByteArray fichier(const QStringList &lignes) {
    QByteArray out;
    for (const QString &l : lignes)
        out += Windows1252::encode(l) + "\r\n";
    return out;
}

inline QList<EvAgenda> lireRecords(const QByteArray &bytes) {
    QList<EvAgenda> out;
    // A tail shorter than a whole record is left out.
    for (qsizetype i = 0; i + EvAgenda::kLength <= bytes.size(); i += EvAgenda::kLength)
        out.append(EvAgenda::fromBytes(bytes.mid(i, EvAgenda::kLength)));
    return out;
}

inline QString titreNet(const EvAgenda &r) { return r.titre.trimmed(); }

}  // namespace exchange_test
