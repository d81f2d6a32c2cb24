/*
 * Converts an agenda event between its fields in memory and its fixed 274-byte record, and names
 * reminder codes. Writing and reading use the same offsets and widths, so a change to one must be
 * mirrored in the other and in the blank record that pads short input. Texts pass through the code
 * page in both directions, and normaliseWidths() applies that round trip in memory alone.
 */
#include "agenda/engine/EvAgenda.h"

#include "agenda/engine/Windows1252.h"
#include "common/fonctionsTrov.h"

#include <QtEndian>
#include <cstring>

namespace {

// Exactly width bytes are written, with no terminator: "09:30" in a field of 8 becomes 5 bytes and
// 3 blanks, and a longer text loses its end.
void putText(char *dst, int width, const QString &text) {
    const QByteArray b = Windows1252::encode(text);
    const qsizetype n = std::min<qsizetype>(b.size(), width);
    std::memcpy(dst, b.constData(), size_t(n));
    std::memset(dst + n, ' ', size_t(width - n));
}

void putInt16(char *dst, int16_t v) { qToLittleEndian<qint16>(v, dst); }

int16_t getInt16(const char *src) { return qFromLittleEndian<qint16>(src); }

// Cut or blank-pad a text to its stored width, through the code page, so that
// the in-memory record holds what a read of the file would give back.
QString storedText(const QString &text, int width) {
    // Sized for the widest text field; a larger width would overrun it.
    char buf[EvAgenda::kCommentaire];
    putText(buf, width, text);
    return Windows1252::decode(buf, width);
}

}  // namespace

QDate EvAgenda::date() const { return fonctionsTrov::OleVersDate(dateEv); }

void EvAgenda::setDate(const QDate &d) { dateEv = fonctionsTrov::DateVersOle(d); }

const QByteArray &EvAgenda::blankBytes() {
    static const QByteArray blank = [] {
        QByteArray b(kLength, '\0');
        std::memset(b.data() + kOffTitre, ' ', kTitre);
        // A single fill covers both times and the comment, 8 + 8 + 200 bytes, which relies on
        // these fields being adjacent.
        std::memset(b.data() + kOffHeureDebut, ' ', kOffNumImage - kOffHeureDebut);
        return b;
    }();
    return blank;
}

QByteArray EvAgenda::toBytes() const {
    // Nothing is cleared first, so the writes below must cover all 274 bytes: 40 + 8 + 8 + 8 + 200
    // for the date and texts, 10 for the five integers.
    QByteArray out(kLength, Qt::Uninitialized);
    char *d = out.data();
    putText(d + kOffTitre, kTitre, titre);
    quint64 bits = 0;
    // Copying the bits rather than converting the value keeps the date exact, NaN included.
    std::memcpy(&bits, &dateEv, sizeof bits);
    qToLittleEndian<quint64>(bits, d + kOffDate);
    putText(d + kOffHeureDebut, kHeure, heureDebut);
    putText(d + kOffHeureFin, kHeure, heureFin);
    putText(d + kOffCommentaire, kCommentaire, commentaire);
    putInt16(d + kOffNumImage, numImage);
    putInt16(d + kOffCodeRappel, codeRappel);
    putInt16(d + kOffBeep, Beep);
    putInt16(d + kOffRappelSave, RappelSave);
    putInt16(d + kOffAlerteEnCours, alerteEnCours);
    return out;
}

EvAgenda EvAgenda::fromBytes(const QByteArray &bytes) { return fromBytes(bytes.constData(), bytes.size()); }

EvAgenda EvAgenda::fromBytes(const char *bytes, qsizetype length) {
    const char *s = bytes;
    // Declared outside the if because s may point into it until the last field is read.
    QByteArray padded;
    if (length < kLength) {
        // A 100-byte buffer yields full title, date and times, the first 36 characters of the
        // comment, then blanks; numImage reads 0, not the default 1 of a new event.
        padded = blankBytes();
        // Skips the copy for an empty buffer, whose pointer may be null. Otherwise data() detaches
        // padded, leaving the shared blank record intact.
        if (length > 0)
            std::memcpy(padded.data(), bytes, size_t(length));
        s = padded.constData();
    }
    EvAgenda ev;
    ev.titre = Windows1252::decode(s + kOffTitre, kTitre);
    const quint64 bits = qFromLittleEndian<quint64>(s + kOffDate);
    std::memcpy(&ev.dateEv, &bits, sizeof bits);
    ev.heureDebut = Windows1252::decode(s + kOffHeureDebut, kHeure);
    ev.heureFin = Windows1252::decode(s + kOffHeureFin, kHeure);
    ev.commentaire = Windows1252::decode(s + kOffCommentaire, kCommentaire);
    ev.numImage = getInt16(s + kOffNumImage);
    ev.codeRappel = getInt16(s + kOffCodeRappel);
    ev.Beep = getInt16(s + kOffBeep);
    ev.RappelSave = getInt16(s + kOffRappelSave);
    ev.alerteEnCours = getInt16(s + kOffAlerteEnCours);
    return ev;
}

// Equality compares texts with their trailing blanks, so an event built in memory needs this
// before it can match its stored copy.
void EvAgenda::normaliseWidths() {
    titre = storedText(titre, kTitre);
    heureDebut = storedText(heureDebut, kHeure);
    heureFin = storedText(heureFin, kHeure);
    commentaire = storedText(commentaire, kCommentaire);
}

bool EvAgenda::operator==(const EvAgenda &o) const {
    // Dates compare by their stored bits, so that two copies of one record with
    // an unreadable (NaN) date still compare equal.
    return std::memcmp(&dateEv, &o.dateEv, sizeof dateEv) == 0 && titre == o.titre && heureDebut == o.heureDebut
           && heureFin == o.heureFin && commentaire == o.commentaire && numImage == o.numImage
           && codeRappel == o.codeRappel && Beep == o.Beep && RappelSave == o.RappelSave
           && alerteEnCours == o.alerteEnCours;
}

namespace Rappel {

QString label(int code) {
    switch (code) {
    case 1: return QStringLiteral("Rappel 5'");
    case 2: return QStringLiteral("Rappel 15'");
    case 3: return QStringLiteral("Rappel Toutes les heures");
    case 4: return QStringLiteral("Rappel Tous les jours");
    case 5: return QStringLiteral("Rappel Toutes les semaines");
    case 6: return QStringLiteral("Rappel Tous les mois");
    case 7: return QStringLiteral("Rappel -> 1 fois");
    // Codes outside 1 to 7 go on to the range tests: -3 gives "Inactif", -9 "Rendez-vous", 0 an
    // empty string.
    default: break;
    }
    if (code >= -7 && code <= -1)
        return QStringLiteral("Inactif");
    if (code >= -10 && code <= -8)
        return QStringLiteral("Rendez-vous");
    return QString();
}

}  // namespace Rappel
