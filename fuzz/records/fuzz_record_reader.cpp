// Any bytes as agenda.dat: the index, the verification, the ordered rewrite and
// the cleaning's split must hold their rules and never crash.
#include "agenda/engine/AgendaEngine.h"
#include "platform/Dialogs.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

void require(bool ok, const char *what) {
    if (!ok) {
        std::fprintf(stderr, "record reader rule broken: %s\n", what);
        std::abort();
    }
}

// The comparison message of unreadable moments must not wait for a click.
ScriptedDialogs &silentDialogs() {
    // Created on the first call and kept for the whole run, so each input reuses the same object
    // after clear().
    static ScriptedDialogs *d = new ScriptedDialogs();
    return *d;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    silentDialogs().clear();
    const QByteArray file(reinterpret_cast<const char *>(data), qsizetype(size));
    // The count comes from the file's size alone, before any content is read. Every later check
    // measures the index, the kept records and the rewrites against it.
    const qint64 n = RecordFile::recordCount(file.size());
    constexpr int L = EvAgenda::kLength;

    const AgendaIndex idx = AgendaRecords::buildIndex(file);
    require(idx.count() == n && idx.dates().size() == n, "one index item per counted record");
    // Record numbers start at 1, so 0 means there is no next alert and n is the last record. The
    // alert's own state is tested only when the number is above 0.
    require(idx.numAlerte >= 0 && idx.numAlerte <= n, "next alert within the file");
    if (idx.numAlerte > 0)
        require(idx.evAlerte.alerteEnCours == 1 || Rappel::isActive(idx.evAlerte.codeRappel), "next alert is open or active");
    for (const QString &t : idx.titres())
        require(t.size() == EvAgenda::kTitre, "titles keep their 40 characters");

    const QByteArray recs = RecordFile::counted(file);
    require(recs.size() == n * L, "counted records are whole");
    for (qint64 i = 0; i < n; ++i) {
        const QByteArray one = recs.mid(i * L, L);
        // Arbitrary bytes must survive the decoding, even in fields that hold no sensible value;
        // otherwise a rewrite would alter records nobody edited.
        require(EvAgenda::fromBytes(one).toBytes() == one, "a record reads and writes back byte for byte");
    }

    qint64 dropped = -1;
    const QByteArray kept = AgendaRecords::verified(file, &dropped);
    // With 5 counted records and 2 dropped, kept must hold exactly 3 * L bytes.
    require(kept.size() % L == 0 && kept.size() / L + dropped == n, "verification keeps or drops each record");
    qint64 again = -1;
    // A second pass over the kept bytes must drop nothing and change nothing, so verifying an
    // already verified file has no effect.
    require(AgendaRecords::verified(kept, &again) == kept && again == 0, "verification is stable");
    for (qint64 i = 0; i < kept.size() / L; ++i) {
        EvAgenda ev = EvAgenda::fromBytes(kept.mid(i * L, L));
        require(AgendaRecords::RecordValide(ev), "kept records are valid");
    }
    // The refusals are counted again here, record by record, from the undamaged input. A match
    // with dropped shows that verified() applies RecordValide and no other rule.
    qint64 refused = 0;
    for (qint64 i = 0; i < n; ++i) {
        EvAgenda ev = EvAgenda::fromBytes(recs.mid(i * L, L));
        refused += AgendaRecords::RecordValide(ev) ? 0 : 1;
    }
    require(refused == dropped, "verification drops the records the rule refuses");
    for (qint64 i = 0; i < n; ++i) {
        const EvAgenda ev = EvAgenda::fromBytes(recs.mid(i * L, L));
        require(idx.titre(long(i)) == ev.titre, "a row's title is its record's");
    }

    if (n > 0) {
        const EvAgenda first = EvAgenda::fromBytes(recs.left(L));
        // Record 1 is replaced by itself, yet the ordered rewrite may place it elsewhere, so its
        // position is read from up.result. Being 1-based, that position becomes the byte offset
        // (result - 1) * L.
        const auto up = AgendaRecords::rewritten(file, 1, first, AgendaRecords::Update);
        require(up.ok && up.bytes.size() == n * L && up.result >= 1 && up.result <= n, "update keeps the count");
        require(up.bytes.mid((up.result - 1) * L, L) == recs.left(L), "update stores the record where it says");
        // Deleting record n leaves the first n - 1 records as a plain prefix: with n = 3, the
        // result must equal the first 2 * L bytes.
        const auto del = AgendaRecords::rewritten(file, long(n), first, AgendaRecords::Delete);
        require(del.ok && del.bytes == recs.left((n - 1) * L), "deleting the last record drops only it");
    }
    EvAgenda added;
    added.titre = QStringLiteral("ajout");
    added.setDate(QDate(2030, 1, 1));
    added.heureDebut = QStringLiteral("12:00:00");
    // An addition passes 0 as the record number, since no existing record is replaced. The result
    // may reach n + 1, and for a file without records it can only be 1.
    const auto add = AgendaRecords::rewritten(file, 0, added, AgendaRecords::Add);
    require(add.ok && add.bytes.size() == (n + 1) * L && add.result >= 1 && add.result <= n + 1, "add grows by one");
    require(add.bytes.mid((add.result - 1) * L, L) == added.toBytes(), "add stores the record where it says");

    // Only sizes are compared: the two parts must add up to all the counted records, and the
    // archived part must match its own count. Which records go where is not tested.
    const auto split = AgendaRecords::splitForArchive(file, 47000.0);
    require(split.kept.size() + split.archived.size() == n * L && split.archived.size() == split.archivedCount * L,
            "cleaning keeps or archives each record");
    return 0;
}
