/*
 * Turns fixed-length agenda records into display lines, export files, search hits and a merged
 * agenda. Store::load reads a whole archive and writes the same bytes to the working copy;
 * writeRecord then changes that file first and the memory second. Record i starts at byte i * 274,
 * and the filter's hits and the rows given to contenuExport and fusion use this same numbering, so
 * they hold only for the bytes they were made from. Fields are decoded from Windows-1252 where
 * text is needed, while the Dat export and the merge move raw bytes. contenuExport and fusion only
 * build bytes: writing them is a separate step.
 */
#include "agenda/engine/ArchiveRecords.h"

#include "agenda/engine/AgendaEngine.h"
#include "agenda/engine/ExchangeFormat.h"
#include "agenda/engine/Windows1252.h"
#include "common/FileUtils.h"
#include "common/fonctionsTrov.h"
#include "platform/DataRoot.h"
#include "platform/RegularFile.h"
#include "platform/SafeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace fonctionsTrov {

// The result can be longer than the text, since a ligature gives two letters ("œuvre", 5
// characters, becomes "oeuvre", 6); the 8 extra characters reserved only spare a reallocation. The
// filter's byte table has room for two characters per byte, so a replacement of three letters here
// would be cut there.
QString SansAccents(const QString &texte) {
    QString out;
    out.reserve(texte.size() + 8);
    for (const QChar ch : texte) {
        switch (ch.unicode()) {
        case u'à': case u'â': case u'ä': case u'å': case u'á': out += u'a'; break;
        case u'é': case u'è': case u'ê': case u'ë': out += u'e'; break;
        case u'î': case u'ï': case u'ì': case u'í': out += u'i'; break;
        case u'ô': out += u'o'; break;
        case u'ù': case u'û': case u'ú': out += u'u'; break;
        case u'ç': out += u'c'; break;
        case u'ñ': out += u'n'; break;
        case u'æ': out += QStringLiteral("ae"); break;
        case u'œ': out += QStringLiteral("oe"); break;
        case u'Ç': out += u'C'; break;
        case u'Å': out += u'A'; break;
        case u'É': case u'È': out += u'E'; break;
        case u'Æ': out += QStringLiteral("AE"); break;
        case u'Ñ': out += u'N'; break;
        case u'Œ': out += QStringLiteral("OE"); break;
        default: out += ch; break;
        }
    }
    return out;
}

}  // namespace fonctionsTrov

namespace Archive {

namespace {

// Held as 64 bits so that offsets such as i * L stay right for archives beyond 2 GB.
constexpr qint64 L = EvAgenda::kLength;
const QChar kPoint(0x00B7);  // the middle dot that fills the title column

// Fields lie at arbitrary offsets in a record, so they are read byte-wise as little-endian and not
// through a cast pointer, which could be misaligned.
qint16 int16At(const char *p) { return qFromLittleEndian<qint16>(p); }
double doubleAt(const char *p) {
    // The byte order is settled on an integer, then the bits are copied into the double: memcpy is
    // the way to reinterpret them without breaking the aliasing rules.
    const quint64 bits = qFromLittleEndian<quint64>(p);
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

// A text field without its trailing blanks.
QString trailingTrimmed(const char *p, int width) {
    // Trims on the bytes, before decoding, so the padding is never converted. Only the blank
    // counts as padding; a field of blanks alone gives an empty text.
    int n = width;
    while (n > 0 && p[n - 1] == ' ')
        --n;
    return Windows1252::decode(p, n);
}

QString dateColumn(double dateEv) {
    const QDate d = fonctionsTrov::OleVersDate(dateEv);
    // A date that does not read keeps its column, so that the lines stay aligned.
    return d.isValid() ? fonctionsTrov::DateTexte(d) : QStringLiteral("--/--/----");
}

// The two-character mark counts in the 40 of the column, so at most 38 characters of the title
// show. A reminder code of -8 gives "R ", -7 gives two blanks. A 10-character title makes 12 with
// its mark and is followed by 28 dots.
QString buildLine(const QString &date, int codeRappel, const QString &titre, const QString &commentaire) {
    QString col = (codeRappel < -7 ? QStringLiteral("R ") : QStringLiteral("  ")) + titre;
    if (col.size() > 40)
        col.truncate(40);
    else
        col += QString(40 - col.size(), kPoint);
    QString line;
    line.reserve(10 + 1 + 40 + 1 + 80);
    line += date;
    line += u' ';
    line += col;
    line += u' ';
    // A comment of 80 characters shows whole; one of 81 becomes its first 76 and the 4 of "[..]",
    // 80 again, so the comment column has a fixed maximum.
    if (commentaire.size() > 80)
        line += commentaire.left(76) + QStringLiteral("[..]");
    else
        line += commentaire;
    return line;
}

// French keeps the singular for 0 as well as 1, hence the test n > 1. The word is glued to the
// number, so the forms passed in must bring their own leading blank.
QString plural(qint64 n, const char *singular, const char *pluralForm) {
    return QString::number(n) + QString::fromUtf8(n > 1 ? pluralForm : singular);
}

// The start time as seconds, or -1 when it does not read as a time of day.
int secondsOf(const char *record) {
    // The value -1 lies below midnight (0), so fusion puts a record with an unreadable time ahead
    // of the others of its day.
    int s = -1;
    if (!fonctionsTrov::LireHeure(Windows1252::decode(record + EvAgenda::kOffHeureDebut, EvAgenda::kHeure), &s))
        return -1;
    return s;
}

}  // namespace

QString workingCopyPath() { return DataRoot::path(QStringLiteral("tmp-agenda/tmpArchive.dat")); }
QString defaultArchivePath() { return DataRoot::path(QStringLiteral("tmp-agenda/full_archives.dat")); }

QString ligneArchive(const EvAgenda &ev) {
    // Trims the decoded fields by the same rule as trailingTrimmed does the stored bytes, so that
    // both overloads give the same line for the same event.
    auto trailing = [](const QString &t) {
        qsizetype n = t.size();
        while (n > 0 && t.at(n - 1) == u' ')
            --n;
        return t.left(n);
    };
    return buildLine(dateColumn(ev.dateEv), ev.codeRappel, trailing(ev.titre), trailing(ev.commentaire));
}

QString ligneArchive(const char *r) {
    return buildLine(dateColumn(doubleAt(r + EvAgenda::kOffDate)), int16At(r + EvAgenda::kOffCodeRappel),
                     trailingTrimmed(r + EvAgenda::kOffTitre, EvAgenda::kTitre),
                     trailingTrimmed(r + EvAgenda::kOffCommentaire, EvAgenda::kCommentaire));
}

QString texteTitre(qint64 count) {
    return QString::number(count) + QStringLiteral(" enregistrements trouvés - * pour item coché ; R pour RDV\n"
                                                   "Les événements du fichier tmp-agenda/full_archives.dat sont "
                                                   "listés ci-dessous :");
}

QString texteInfos(qint64 selected, qint64 checked) {
    // Noun and participle of each half agree with that half's own count: 2 and 1 give "2 lignes
    // sélectionnées / 1 ligne cochée".
    return plural(selected, " ligne", " lignes") + QString::fromUtf8(selected > 1 ? " sélectionnées" : " sélectionnée") +
           QStringLiteral(" / ") + plural(checked, " ligne", " lignes") +
           QString::fromUtf8(checked > 1 ? " cochées" : " cochée");
}

QString texteTrouves(qint64 found) {
    return plural(found, " élément", " éléments") + QString::fromUtf8(found > 1 ? " trouvés" : " trouvé");
}

// ---------------------------------------------------------------------------
// Store

void Store::clear() {
    bytes_.clear();
    count_ = 0;
}

Store::LoadResult Store::load(const QString &archivePath) {
    LoadResult res;
    // Emptied before anything can fail, so that each early return below leaves an empty store and
    // not the previous archive.
    clear();
    const QFileInfo info(archivePath);
    QFile in(archivePath);
    RegularFile::Kind kind = RegularFile::Kind::Missing;
    // Absence is tested apart from the other failures because the caller is told of it through
    // `missing`, with its own message.
    if (RegularFile::kindOf(archivePath) == RegularFile::Kind::Missing) {
        res.missing = true;
        res.error = QStringLiteral("Le fichier archive n'existe pas :\n") + QDir::toNativeSeparators(archivePath);
        return res;
    }
    if (!RegularFile::openForReading(in, &kind)) {
        if (RegularFile::standsInTheWay(kind)) {
            res.error = RegularFile::cannotRead(archivePath, kind);
            return res;
        }
        res.error = QStringLiteral("Le fichier archive ne peut pas être lu :\n") + QDir::toNativeSeparators(archivePath) +
                    QStringLiteral("\n") + in.errorString();
        return res;
    }
    QByteArray bytes = in.readAll();
    // readAll returns what it got before an error, so a partial read looks like a shorter file.
    // Without this check that shortened content would replace the working copy.
    if (in.error() != QFileDevice::NoError) {
        res.error = QStringLiteral("Le fichier archive ne peut pas être lu :\n") + QDir::toNativeSeparators(archivePath) +
                    QStringLiteral("\n") + in.errorString();
        return res;
    }
    in.close();

    // The working copy is rebuilt from the archive, unless the archive is the working copy.
    const QString work = workingCopyPath();
    const QFileInfo workInfo(work);
    // Canonical paths see through links and ".." to the same file under two spellings. The
    // existence test comes first because the canonical path of a missing file is empty and says
    // nothing.
    const bool sameFile = workInfo.exists() && workInfo.canonicalFilePath() == info.canonicalFilePath();
    if (!sameFile) {
        QDir().mkpath(QFileInfo(work).absolutePath());
        QString error;
        if (!SafeFile::writeWhole(work, bytes, &error)) {
            res.error = QStringLiteral("La copie de travail ne peut pas être écrite :\n") +
                        QDir::toNativeSeparators(work) + QStringLiteral("\n") + error;
            return res;
        }
    }
    // Taken over only once the working copy is written, so memory and file hold the same bytes.
    bytes_ = std::move(bytes);
    // Integer division leaves out a partial record at the end: 600 bytes give 2 records (548
    // bytes) and 52 left over. Those 52 stay in bytes_, so writeRecord writes them back unchanged.
    count_ = bytes_.size() / L;
    res.leftover = bytes_.size() - count_ * L;
    res.ok = true;
    return res;
}

bool Store::writeRecord(qint64 i, const EvAgenda &ev, QString *error) {
    if (i < 0 || i >= count_) {
        if (error)
            *error = QStringLiteral("Enregistrement hors du fichier");
        return false;
    }
    // Works on a copy because the caller's event is const and its fields must be brought to their
    // stored widths: the memcpy below takes exactly one record of 274 bytes.
    EvAgenda copy = ev;
    copy.normaliseWidths();
    // The two arrays share their data until next.data() detaches this one, so bytes_ keeps the old
    // content while the file is being written and is replaced only on success.
    QByteArray next = bytes_;
    const QByteArray rec = copy.toBytes();
    std::memcpy(next.data() + i * L, rec.constData(), size_t(L));
    if (!SafeFile::writeWhole(workingCopyPath(), next, error))
        return false;
    bytes_ = std::move(next);
    return true;
}

// ---------------------------------------------------------------------------
// Export

QString extension(Format f) {
    switch (f) {
    case Format::Dat: return QStringLiteral("dat");
    case Format::CsvQuoted:
    case Format::CsvBare: return QStringLiteral("csv");
    case Format::Tab: return QStringLiteral("txt");
    }
    return QString();
}

QString guillemet(Format f) { return f == Format::CsvQuoted ? QStringLiteral("\"") : QString(); }

QString separateur(Format f) { return f == Format::Tab ? QStringLiteral("\t") : QStringLiteral(";"); }

QString legende(Format f) {
    switch (f) {
    case Format::Dat: return QStringLiteral(".dat\n     données au format agenda.dat");
    case Format::CsvQuoted:
        return QStringLiteral(".csv\n     données au format tableau - \" donnée1 \" ; \" donnée2\" ; ... ");
    case Format::CsvBare: return QStringLiteral(".csv\n     données au format tableau -  donnée1  ;  donnée2 ; ... ");
    case Format::Tab: return QStringLiteral(".txt\n     données au format tableau - donnée1 [tab] donnée2 [tab] ...");
    }
    return QString();
}

QString infoBulle(Format f) {
    switch (f) {
    case Format::Dat: return QString();
    case Format::CsvQuoted:
        return QStringLiteral("données encadrées par des guillemets et sépararées par des points virgules");
    case Format::CsvBare: return QStringLiteral("données sans guillemets et sépararées par des points virgules");
    case Format::Tab: return QStringLiteral("données sans guillemets séparées par des tabulations");
    }
    return QString();
}

QString nomExport(Format f) {
    return DataRoot::path(QStringLiteral("tmp-agenda/") + fonctionsTrov::NomEstampille(QStringLiteral("export.") + extension(f)));
}

// Rows outside the records are skipped without a word. The order of `rows` is kept, and an index
// given twice is exported twice.
QByteArray contenuExport(const QByteArray &records, const std::vector<qint64> &rows, Format f) {
    const qint64 count = records.size() / L;
    QByteArray out;
    if (f == Format::Dat) {
        // The Dat form copies the stored bytes without decoding, so a record leaves exactly as it
        // stands in the archive, and no header is added.
        out.reserve(qsizetype(rows.size()) * L);
        for (qint64 r : rows)
            if (r >= 0 && r < count)
                out.append(records.constData() + r * L, L);
        return out;
    }
    const QString q = guillemet(f);
    const QString sep = separateur(f);
    // Only an estimate to limit reallocations: 300 bytes a line and 200 for the header. Longer
    // lines simply make the array grow.
    out.reserve(qsizetype(rows.size()) * 300 + 200);
    out += Windows1252::encode(ExchangeFormat::enTeteArchives(q, sep));
    out += "\r\n";
    for (qint64 r : rows) {
        if (r < 0 || r >= count)
            continue;
        const EvAgenda ev = EvAgenda::fromBytes(records.constData() + r * L, L);
        out += Windows1252::encode(fonctionsTrov::EvenementEnLigne(ev, q, sep));
        out += "\r\n";
    }
    return out;
}

bool ecrireExport(const QString &path, const QByteArray &bytes, QString *error) {
    const QString folder = QFileInfo(path).absolutePath();
    // mkpath also succeeds when the folder already exists, so a failure here means that the folder
    // cannot be had at all.
    if (!QDir().mkpath(folder)) {
        if (error)
            *error = QStringLiteral("Le dossier ne peut pas être créé : ") + QDir::toNativeSeparators(folder);
        return false;
    }
    return SafeFile::writeWhole(path, bytes, error);
}

// ---------------------------------------------------------------------------
// Filter

namespace {

// Case folded the way a text comparison without regard to case sees letters.
void foldCase(QString &s) {
    for (QChar &c : s)
        c = c.toCaseFolded();
}

}  // namespace

// Folds the 256 possible bytes once, so that matches only looks each byte up instead of decoding
// and folding every record. The needle goes through the same steps in the same order, accents then
// case: "É" gives "E", then "e". The order counts: a capital that SansAccents leaves alone, such
// as "À", becomes "à" and keeps its accent.
Filter::Filter(const QString &filtre, bool sansAccents) {
    for (int b = 0; b < 256; ++b) {
        const char byte = char(b);
        QString s = Windows1252::decode(&byte, 1);
        if (sansAccents)
            s = fonctionsTrov::SansAccents(s);
        foldCase(s);
        Folded &f = table_[b];
        // Capped at the two places of Folded::c. With accents removed, the byte of "œ" fills both
        // with "oe".
        f.n = uint8_t(std::min<qsizetype>(s.size(), 2));
        for (int k = 0; k < f.n; ++k)
            f.c[k] = s.at(k).unicode();
    }
    needle_ = sansAccents ? fonctionsTrov::SansAccents(filtre) : filtre;
    foldCase(needle_);
    // Case-sensitive on purpose: both sides are already folded, so a plain comparison is enough.
    matcher_ = QStringMatcher(needle_, Qt::CaseSensitive);
}

bool Filter::matches(const char *record) const {
    // An empty search selects no record rather than the whole archive.
    if (needle_.isEmpty())
        return false;
    // Title then comment: they lie side by side in the record.
    constexpr int kSearched = EvAgenda::kTitre;
    // Sized for the worst case, each byte of both fields giving two characters: 2 * (40 + 200) =
    // 480.
    char16_t buffer[2 * (kSearched + EvAgenda::kCommentaire)];
    int n = 0;
    auto add = [&](const char *p, int width) {
        for (int i = 0; i < width; ++i) {
            const Folded &f = table_[uint8_t(p[i])];
            buffer[n++] = f.c[0];
            if (f.n > 1)
                buffer[n++] = f.c[1];
        }
    };
    // Both fields go into one text with their padding, so a search can run from the end of the
    // title into the comment, provided it holds the blanks between them.
    add(record + EvAgenda::kOffTitre, EvAgenda::kTitre);
    add(record + EvAgenda::kOffCommentaire, EvAgenda::kCommentaire);
    return matcher_.indexIn(QStringView(buffer, n)) >= 0;
}

std::vector<qint64> Filter::run(const QByteArray &records, qint64 lineCount) const {
    std::vector<qint64> hits;
    // The smaller of the two counts, so that a list longer than the records does not lead to a
    // read past their end.
    const qint64 count = std::min<qint64>(lineCount, records.size() / L);
    for (qint64 i = 0; i < count; ++i)
        if (matches(records.constData() + i * L))
            hits.push_back(i);
    return hits;
}

// ---------------------------------------------------------------------------
// Import

Merge fusion(const QByteArray &agendaFile, const QByteArray &records, const std::vector<qint64> &rows) {
    Merge m;
    m.appended = RecordFile::counted(agendaFile);
    const qint64 available = records.size() / L;
    for (qint64 r : rows) {
        // An index outside the records is passed over and not counted in `skipped`, which tells
        // only of records refused by the check.
        if (r < 0 || r >= available)
            continue;
        const char *p = records.constData() + r * L;
        EvAgenda ev = EvAgenda::fromBytes(p, L);
        if (!AgendaRecords::RecordValide(ev)) {
            ++m.skipped;
            continue;
        }
        // Byte for byte, but for the start time as the load would normalise it ("9:05" -> "09:05:00").
        QByteArray rec(p, L);
        // Padded with blanks or cut to exactly the field's width, so the memcpy fills the whole
        // field and leaves nothing of the old time behind.
        const QByteArray heure = Windows1252::encode(ev.heureDebut).leftJustified(EvAgenda::kHeure, ' ', true);
        std::memcpy(rec.data() + EvAgenda::kOffHeureDebut, heure.constData(), size_t(EvAgenda::kHeure));
        m.appended += rec;
        ++m.imported;
    }

    // The moment of each record as values: its day, then its start time in seconds.
    struct Key {
        // A floating-point day leaves room for minus infinity, which sorts before every real date.
        double day;
        int seconds;
        qint64 index;
    };
    const qint64 total = m.appended.size() / L;
    std::vector<Key> keys;
    keys.reserve(size_t(total));
    for (qint64 i = 0; i < total; ++i) {
        const char *p = m.appended.constData() + i * L;
        const QDate d = fonctionsTrov::OleVersDate(doubleAt(p + EvAgenda::kOffDate));
        // A record whose date does not read (the next load drops it) goes first and stays with its neighbours.
        const double day = d.isValid() ? double(d.toJulianDay()) : -std::numeric_limits<double>::infinity();
        // Seconds order times as values: "9:05" is 32700 and comes before "10:00", 36000, though
        // as text it would come after.
        keys.push_back({day, secondsOf(p), i});
    }
    // Stability is what keeps records of the same moment in the order of m.appended, agenda first.
    // Records without a readable date share the same day value and are ordered among themselves by
    // time.
    std::stable_sort(keys.begin(), keys.end(), [](const Key &a, const Key &b) {
        if (a.day != b.day)
            return a.day < b.day;
        return a.seconds < b.seconds;
    });
    m.merged.reserve(m.appended.size());
    // Copies whole records by index, so sorting moves only the small keys and m.appended stays in
    // its unsorted order for the caller.
    for (const Key &k : keys)
        m.merged.append(m.appended.constData() + k.index * L, L);
    return m;
}

}  // namespace Archive
