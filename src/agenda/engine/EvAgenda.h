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
    // Where each field starts in the 274 bytes.
    static constexpr int kOffTitre = 0, kOffDate = 40, kOffHeureDebut = 48, kOffHeureFin = 56,
                         kOffCommentaire = 64, kOffNumImage = 264, kOffCodeRappel = 266, kOffBeep = 268,
                         kOffRappelSave = 270, kOffAlerteEnCours = 272;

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

    // Byte-exact conversion. fromBytes reads the first 274 bytes; the bytes a
    // shorter buffer lacks read as blanks in the texts and zeros in the numbers.
    QByteArray toBytes() const;
    static EvAgenda fromBytes(const QByteArray &bytes);
    static EvAgenda fromBytes(const char *bytes, qsizetype length);
    // An empty record as stored: blank texts, zero date and numbers (the padding of fromBytes).
    static const QByteArray &blankBytes();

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
inline bool isKnown(int code) { return code >= -10 && code <= 7; }
// The label the text exports write for a code: "Rappel 5'" ... "Rappel -> 1 fois"
// for 1 to 7, "Inactif" for -1 to -7, "Rendez-vous" for -8 to -10, empty for 0
// and for any code outside -10..7.
QString label(int code);
}  // namespace Rappel
