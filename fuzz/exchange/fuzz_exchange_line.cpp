// The exchange file's line reader under a fuzzer: any bytes, cut into lines,
// go through the line check and the line reader. Neither may crash, and what
// they accept must hold together:
// - the lines, joined again by CR LF, give back the text;
// - a line that passes the check and reads gives a record within the check's
//   ranges, dated as the check said;
// - that record, written again as an export line, passes the check and reads
//   back into the same record, unless its texts hold a CR (a CR LF that the
//   removal of quotes brought together becomes LF on the way out).
#include "agenda/engine/EvAgenda.h"
#include "agenda/engine/ExchangeFormat.h"
#include "agenda/engine/Windows1252.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

void exiger(bool condition, const char *quoi) {
    if (!condition) {
        std::fprintf(stderr, "exchange line invariant broken: %s\n", quoi);
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QString texte = Windows1252::decode(reinterpret_cast<const char *>(data), qsizetype(size));
    const QStringList lignes = ExchangeFormat::decouperLignes(texte);

    QString rejoint = lignes.join(QStringLiteral("\r\n"));
    if (texte.endsWith(QStringLiteral("\r\n")))
        rejoint += QStringLiteral("\r\n");
    exiger(rejoint == texte, "lines joined by CR LF give the text back");

    for (const QString &ligne : lignes) {
        exiger(!ligne.contains(QStringLiteral("\r\n")), "no CR LF inside a line");
        ExchangeFormat::enTeteAccepte(ligne);
        const ExchangeFormat::LigneVerifiee v = ExchangeFormat::verifieLigne(ligne);
        const EvAgenda r = ExchangeFormat::lireLigne(ligne);
        exiger(r.toBytes().size() == EvAgenda::kLength, "a read record is 274 bytes");
        exiger(r.alerteEnCours == 0, "alerteEnCours is never read from a line");
        if (!v.valide || ExchangeFormat::estMarqueurErreur(r))
            continue;
        exiger(r.date() == v.dateLigne, "the record's date is the checked one");
        exiger(r.numImage >= 1, "picture number 1 or more");
        exiger(r.codeRappel >= -10 && r.codeRappel <= 7, "reminder code -10..7");
        exiger(r.Beep == 0 || r.Beep == 1, "beep 0 or 1");

        const bool avecCr = r.titre.contains(u'\r') || r.heureDebut.contains(u'\r') || r.heureFin.contains(u'\r')
                            || r.commentaire.contains(u'\r');
        if (avecCr)
            continue;
        const QString encore = fonctionsTrov::EvenementEnLigne(r, QStringLiteral("\""), QStringLiteral(";"));
        exiger(ExchangeFormat::verifieLigne(encore).valide, "an exported line passes the check");
        exiger(ExchangeFormat::lireLigne(encore) == r, "an exported line reads back into its record");
    }
    return 0;
}
