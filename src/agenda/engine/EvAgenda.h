#pragma once
#include <QByteArray>
#include <QDate>
#include <QString>
#include <cstdint>

// One agenda event: a 274-byte record of agenda\agenda.dat (and of every other
// record file: scratch copies, archives, backups). Little-endian integers, the
// date as an OLE Automation date (double), texts one byte per character in
// Windows-1252, blank-padded.
struct EvAgenda {
    static constexpr int kLength = 274;  // lRecord
    static constexpr int kTitre = 40, kHeure = 8, kCommentaire = 200;

    QString titre;        // 40 characters as stored (trailing blanks kept)
    double dateEv = 0;    // days since 30/12/1899; writers store whole days
    QString heureDebut;   // "hh:mm:ss"
    QString heureFin;     // "hh:mm:ss" or 8 blanks
    QString commentaire;  // 200 characters as stored
    int16_t numImage = 1;
    int16_t codeRappel = 0;
    int16_t Beep = 0;
    int16_t RappelSave = 0;
    int16_t alerteEnCours = 0;

    // The date part of dateEv; invalid when dateEv is not a usable date (NaN, out of range).
    QDate date() const;
    void setDate(const QDate &d);

    // Byte-exact conversion. fromBytes reads the first 274 bytes (a shorter buffer is blank/zero-padded).
    QByteArray toBytes() const;
    static EvAgenda fromBytes(const QByteArray &bytes);

    // Texts cut or blank-padded to their widths, as a write stores them.
    void normaliseWidths();

    bool operator==(const EvAgenda &o) const;
};

// The reminder codes.
namespace Rappel {
constexpr int16_t Once = 7;
constexpr int16_t RdvBasse = -8, RdvNormale = -9, RdvHaute = -10;
inline bool isActive(int code) { return code >= 1 && code <= 7; }
inline bool isAppointment(int code) { return code <= -8 && code >= -10; }
// The label the text exports write for a code ("Rendez-vous", "Inactif", "Rappel 5'"...).
QString label(int code);
}  // namespace Rappel
