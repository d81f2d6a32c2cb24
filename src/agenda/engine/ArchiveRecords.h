#pragma once
#include "agenda/engine/EvAgenda.h"

#include <QByteArray>
#include <QString>
#include <QStringMatcher>
#include <cstdint>
#include <vector>

namespace fonctionsTrov {
// Accents folded as the archive filter needs them: each character compared exactly
// (case and code point) with a fixed table and replaced by its plain form
// ("é" -> "e", "æ" -> "ae", "Œ" -> "OE"); capitals other than Ç, Å, É, È, Æ,
// Ñ and Œ and letters such as ö or ü stay as they are.
QString SansAccents(const QString &texte);
}  // namespace fonctionsTrov

// Archived events: a record file shown line by line in the archive browser,
// read and edited through its working copy tmp-agenda\tmpArchive.dat, exported
// to record or text files and merged back into the agenda. No window here.
namespace Archive {

QString workingCopyPath();     // <root>/tmp-agenda/tmpArchive.dat
QString defaultArchivePath();  // <root>/tmp-agenda/full_archives.dat

// The display line of a record (without its check mark): date "jj/mm/aaaa", a
// blank, 40 characters ("R " for an appointment else two blanks, the title
// without its trailing blanks, then "·" up to 40; cut at 40), a blank, the
// comment without its trailing blanks (longer than 80: its first 76 and "[..]").
QString ligneArchive(const EvAgenda &ev);
// The same from the 274 bytes of a record, as stored.
QString ligneArchive(const char *record);

// The browser's texts.
QString texteTitre(qint64 count);                      // Label1
QString texteInfos(qint64 selected, qint64 checked);   // labInfos: "3 lignes sélectionnées / 2 lignes cochées"
QString texteTrouves(qint64 found);                    // labNbEv: "0 élément trouvé", "2 éléments trouvés"

// The records of the archive on show, in memory and in the working copy, kept
// in step: record i (from 0) is line i of the browser and record i + 1 of the file.
class Store {
public:
    struct LoadResult {
        bool ok = false;
        bool missing = false;  // the chosen file does not exist
        qint64 leftover = 0;   // bytes after the last whole record, left out
        QString error;         // in French, when not ok
    };
    // Reads `archivePath` and copies it byte for byte to the working copy
    // (through a complete new copy; when the archive is the working copy itself
    // it is only read). On failure the store is empty and the working copy
    // untouched. Only whole records are listed.
    LoadResult load(const QString &archivePath);
    void clear();

    qint64 count() const { return count_; }
    const char *recordAt(qint64 i) const { return bytes_.constData() + i * EvAgenda::kLength; }
    EvAgenda record(qint64 i) const { return EvAgenda::fromBytes(recordAt(i), EvAgenda::kLength); }
    // The whole records, shared (copying is cheap until the store changes).
    QByteArray records() const { return bytes_.left(count_ * EvAgenda::kLength); }

    // Writes record i into the working copy (a complete new copy), then here.
    // False leaves both as they were.
    bool writeRecord(qint64 i, const EvAgenda &ev, QString *error);

private:
    QByteArray bytes_;   // the working copy's whole content, leftover bytes included
    qint64 count_ = 0;
};

// ---- Export ----

enum class Format { Dat = 0, CsvQuoted = 1, CsvBare = 2, Tab = 3 };
QString extension(Format f);   // "dat", "csv", "csv", "txt"
QString guillemet(Format f);   // "\"" for CsvQuoted, else empty
QString separateur(Format f);  // ";" or TAB
// The option's two-line caption and its tooltip.
QString legende(Format f);
QString infoBulle(Format f);
// <root>/tmp-agenda/<yyyy-mm-dd_hh-mm-ss>_export.<extension>
QString nomExport(Format f);

// The bytes of an export of `rows` (indexes of `records`, in that order): the
// records as stored for Dat; for the text forms the header and one line per
// record (EvenementEnLigne), Windows-1252, each line ending with CR LF.
QByteArray contenuExport(const QByteArray &records, const std::vector<qint64> &rows, Format f);
// Writes it as the whole content of `path` (creating its folder); a file of that
// name is replaced whole. False (with `error`) leaves any old file as it was.
bool ecrireExport(const QString &path, const QByteArray &bytes, QString *error);

// ---- Filter ----

// The search of the filter window: a record matches when its 40-character title
// followed by its 200-character comment (blanks included) holds `filtre`,
// letters compared without regard to case, both folded by SansAccents first
// when `sansAccents`. Returns the matching indexes of the first `lineCount`
// records, in order.
class Filter {
public:
    Filter(const QString &filtre, bool sansAccents);
    bool matches(const char *record) const;
    std::vector<qint64> run(const QByteArray &records, qint64 lineCount) const;

private:
    // Each byte of a record as folded text: at most two characters.
    struct Folded {
        char16_t c[2];
        uint8_t n;
    };
    Folded table_[256];
    QString needle_;
    QStringMatcher matcher_;
};

// ---- Import into the agenda ----

struct Merge {
    QByteArray appended;  // the agenda's records then the imported ones, as appended
    QByteArray merged;    // the same records in order of date and start time
    qint64 imported = 0;  // records added
    qint64 skipped = 0;   // checked records the agenda's load would drop (date or time unusable)
};
// The agenda's records as its engine counts them followed by the records `rows` of `records` that
// the load's check accepts (start time normalised as the load does), then the
// whole set ordered by date and start time read as values. Records of the same
// moment keep their order: the agenda's first, then the imported ones in list order.
Merge fusion(const QByteArray &agendaFile, const QByteArray &records, const std::vector<qint64> &rows);

}  // namespace Archive
