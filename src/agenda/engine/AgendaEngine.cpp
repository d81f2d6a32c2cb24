#include "agenda/engine/AgendaEngine.h"

#include "agenda/engine/Windows1252.h"
#include "common/FileUtils.h"
#include "common/fonctionsTrov.h"
#include "platform/Clock.h"
#include "platform/DataRoot.h"
#include "platform/SafeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QtEndian>
#include <cmath>
#include <cstring>

using namespace fonctionsTrov;

namespace {

constexpr qint64 L = RecordFile::lRecord;

double readDouble(const char *p) {
    const quint64 bits = qFromLittleEndian<quint64>(p);
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

int16_t readInt16(const char *p) { return qFromLittleEndian<qint16>(p); }

// The safety copies kept before a rewrite drops something from agenda.dat.
const QString kCopieVerification = QStringLiteral("avant-verification-agenda.dat");
const QString kCopieReecriture = QStringLiteral("avant-reecriture-agenda.dat");
const QString kCopieInvalide = QStringLiteral("invalide-agenda.dat");

// A rewrite that goes through RecordFile::counted drops the bytes of an
// incomplete last record (or beyond the counted ones).
bool hasIncompleteRecord(const QByteArray &file) { return file.size() % L != 0; }

QString lastCleanPath() { return DataRoot::path(QStringLiteral("tmp-agenda\\lastClean.txt")); }

// The first line of lastClean.txt as a date; a missing or unreadable one counts
// as 01/01/1980, so that the cleaning runs and writes a good one. A date after
// today (a clock set wrong once) would hold the archiving off for good: it counts
// as unreadable too.
QDate lastCleaningDate(const QDate &today) {
    const QDate defaut(1980, 1, 1);
    QFile f(lastCleanPath());
    if (!f.open(QIODevice::ReadOnly))
        return defaut;
    QByteArray line = f.readLine(4096);
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    const QDate d = TexteDate(Windows1252::decode(line));
    return d.isValid() && d <= today ? d : defaut;
}

}  // namespace

// ---------------------------------------------------------------------------
namespace RecordFile {

qint64 recordCount(qint64 length) {
    if (length <= 0)
        return 0;
    const qint64 q = length / L, r = length % L;
    if (2 * r > L)
        return q + 1;
    if (2 * r == L)
        return q + (q % 2);
    return q;
}

QByteArray counted(const QByteArray &file) {
    const qint64 n = recordCount(file.size());
    if (n * L <= file.size())
        return file.left(n * L);
    QByteArray out = file;
    out.append(EvAgenda::blankBytes().constData() + (file.size() % L), L - (file.size() % L));
    return out;
}

QList<EvAgenda> records(const QByteArray &file) {
    const QByteArray recs = counted(file);
    QList<EvAgenda> out;
    out.reserve(recs.size() / L);
    for (qsizetype o = 0; o + L <= recs.size(); o += L)
        out.append(EvAgenda::fromBytes(recs.constData() + o, L));
    return out;
}

double dateAt(const QByteArray &records, qint64 n) {
    return readDouble(records.constData() + (n - 1) * L + EvAgenda::kOffDate);
}

}  // namespace RecordFile

// ---------------------------------------------------------------------------
namespace AgendaRecords {

AgendaIndex buildIndex(const QByteArray &file) {
    const QByteArray recs = RecordFile::counted(file);
    const qint64 n = recs.size() / L;
    AgendaIndex idx;
    idx.titres.reserve(n);
    idx.dates.reserve(n);
    // Neighbouring records mostly share a day: its text is made once.
    quint64 lastBits = ~quint64(0);
    QString lastDate;
    for (qint64 i = 0; i < n; ++i) {
        const char *r = recs.constData() + i * L;
        const QString titre = Windows1252::decode(r + EvAgenda::kOffTitre, EvAgenda::kTitre);
        const quint64 bits = qFromLittleEndian<quint64>(r + EvAgenda::kOffDate);
        if (bits != lastBits) {
            lastBits = bits;
            lastDate = trimBlanks(DateTexte(OleVersDate(readDouble(r + EvAgenda::kOffDate))));
        }
        idx.titres.append(titre);
        idx.dates.append(lastDate + u' ' + trimBlanks(titre));
        if (idx.numAlerte == 0) {
            const int16_t code = readInt16(r + EvAgenda::kOffCodeRappel);
            if (readInt16(r + EvAgenda::kOffAlerteEnCours) == 1 || Rappel::isActive(code)) {
                idx.numAlerte = long(i + 1);
                idx.evAlerte = EvAgenda::fromBytes(r, L);
            }
        }
    }
    return idx;
}

bool RecordValide(EvAgenda &ev) {
    // A time part, NaN or a value outside the calendar gives no "jj/mm/aaaa" text;
    // nor does the value 0 of an empty record, which reads as a bare time of day.
    const double d = ev.dateEv;
    bool dateOk = std::isfinite(d) && d == std::trunc(d) && d != 0.0;
    if (dateOk) {
        QString texte = DateTexte(OleVersDate(d));
        dateOk = VerifDate(texte, true);
    }
    if (!dateOk)
        return false;
    QString heure = ev.heureDebut;
    const bool ok = VerifHeure(heure, true);
    ev.heureDebut = heure;
    return ok;
}

// Replaces, in one stored text field, ";" by "," and double quotes by blanks
// (NettoieTexteCsv); the field is decoded only when it holds one of them.
void cleanField(char *field, int width) {
    if (!std::memchr(field, ';', size_t(width)) && !std::memchr(field, '"', size_t(width)))
        return;
    const QByteArray b = Windows1252::encode(NettoieTexteCsv(Windows1252::decode(field, width)));
    std::memcpy(field, b.constData(), size_t(std::min<qsizetype>(b.size(), width)));
}

QByteArray verified(const QByteArray &file, qint64 *dropped) {
    const QByteArray recs = RecordFile::counted(file);
    const qint64 n = recs.size() / L;
    QByteArray out;
    out.reserve(recs.size());
    qint64 refused = 0;
    // The bytes of a kept record are copied and patched in place: the code page
    // reads and writes back every byte unchanged, so only the fields that change
    // need converting.
    for (qint64 i = 0; i < n; ++i) {
        const char *r = recs.constData() + i * L;
        EvAgenda ev;
        ev.dateEv = readDouble(r + EvAgenda::kOffDate);
        ev.heureDebut = Windows1252::decode(r + EvAgenda::kOffHeureDebut, EvAgenda::kHeure);
        const QString heureLue = ev.heureDebut;
        if (!RecordValide(ev)) {
            ++refused;
            continue;
        }
        out.append(r, L);
        char *w = out.data() + out.size() - L;
        if (ev.heureDebut != heureLue) {
            const QByteArray h = Windows1252::encode(ev.heureDebut).leftJustified(EvAgenda::kHeure, ' ', true);
            std::memcpy(w + EvAgenda::kOffHeureDebut, h.constData(), EvAgenda::kHeure);
        }
        cleanField(w + EvAgenda::kOffCommentaire, EvAgenda::kCommentaire);
        cleanField(w + EvAgenda::kOffTitre, EvAgenda::kTitre);
    }
    if (dropped)
        *dropped = refused;
    return out;
}

bool anyValid(const QByteArray &file) {
    const QByteArray recs = RecordFile::counted(file);
    for (qsizetype o = 0; o + L <= recs.size(); o += L) {
        EvAgenda ev;
        ev.dateEv = readDouble(recs.constData() + o + EvAgenda::kOffDate);
        ev.heureDebut = Windows1252::decode(recs.constData() + o + EvAgenda::kOffHeureDebut, EvAgenda::kHeure);
        if (RecordValide(ev))
            return true;
    }
    return false;
}

Rewrite rewritten(const QByteArray &file, long a, const EvAgenda &ev, int mode) {
    Rewrite rw;
    const QByteArray recs = RecordFile::counted(file);
    const qint64 n = recs.size() / L;
    if (mode != Update && mode != Add && mode != Delete) {
        rw.error = QStringLiteral("Mode d'écriture inconnu : %1").arg(mode);
        return rw;
    }
    if (mode == Add)
        a = long(n + 1);
    else if (a < 1 || a > n) {
        rw.error = QStringLiteral("L'événement n°%1 n'existe pas (%2 enregistrements).").arg(a).arg(n);
        return rw;
    }

    const QByteArray evBytes = mode == Delete ? QByteArray() : ev.toBytes();
    const QDate evDate = ev.date();
    const QString evHeure = Windows1252::decode(evBytes.constData() + EvAgenda::kOffHeureDebut, EvAgenda::kHeure);
    bool placed = mode == Delete;
    if (!placed && (!evDate.isValid() || !LireHeure(evHeure, nullptr))) {
        // Every comparison would fail the same way and leave it last: say so once.
        TestChrono(evDate, evHeure, evDate, evHeure);
    }
    const bool evReadable = evDate.isValid() && LireHeure(evHeure, nullptr);

    rw.bytes.reserve((n + 1) * L);
    long pos = 0;
    for (qint64 i = 1; i <= n; ++i) {
        if (i == a)
            continue;
        const char *r = recs.constData() + (i - 1) * L;
        if (!placed && evReadable) {
            const QDate d = OleVersDate(readDouble(r + EvAgenda::kOffDate));
            const QString h = Windows1252::decode(r + EvAgenda::kOffHeureDebut, EvAgenda::kHeure);
            if (TestChrono(evDate, evHeure, d, h)) {
                rw.bytes += evBytes;
                placed = true;
                rw.result = ++pos;
            }
        }
        rw.bytes.append(r, L);
        ++pos;
    }
    if (!placed) {
        rw.bytes += evBytes;
        rw.result = ++pos;
    }
    if (mode == Delete)
        rw.result = a;
    rw.ok = true;
    return rw;
}

Split splitForArchive(const QByteArray &file, double cutoffOle) {
    const QByteArray recs = RecordFile::counted(file);
    const qint64 n = recs.size() / L;
    Split s;
    s.kept.reserve(recs.size());
    for (qint64 i = 1; i <= n; ++i) {
        const char *r = recs.constData() + (i - 1) * L;
        // Whatever its code; an unreadable (NaN) date is not later, so it goes to
        // the archive rather than being dropped by the next verification.
        if (RecordFile::dateAt(recs, i) > cutoffOle)
            s.kept.append(r, L);
        else {
            s.archived.append(r, L);
            ++s.archivedCount;
        }
    }
    return s;
}

EvAgenda demoRecord() {
    EvAgenda ev;
    ev.titre = QStringLiteral("Evénement 1 (automatique pour démo)");
    ev.setDate(Clock::today());
    ev.heureDebut = Clock::time().toString(QStringLiteral("hh:mm:ss"));
    ev.heureFin = QString(EvAgenda::kHeure, u' ');
    ev.commentaire = QStringLiteral("Evénement créé automatique pour démarrer l'agenda");
    ev.numImage = 1;
    ev.codeRappel = 7;
    ev.Beep = 1;
    ev.RappelSave = 0;
    ev.alerteEnCours = 0;
    ev.normaliseWidths();
    return ev;
}

QList<long> locate(const QByteArray &file, const QList<RecordRef> &refs) {
    const QByteArray recs = RecordFile::counted(file);
    const long n = long(recs.size() / L);
    auto keyAt = [&](long i) { return RecordKey::of(EvAgenda::fromBytes(recs.constData() + (i - 1) * L, L)); };
    QList<long> found(refs.size(), 0);
    QSet<long> taken;
    for (qsizetype r = 0; r < refs.size(); ++r) {
        const long h = refs[r].hint;
        if (h >= 1 && h <= n && !taken.contains(h) && keyAt(h) == refs[r].key) {
            found[r] = h;
            taken.insert(h);
        }
    }
    for (qsizetype r = 0; r < refs.size(); ++r) {
        if (found[r] != 0)
            continue;
        long only = 0;
        int matches = 0;
        for (long i = 1; i <= n && matches < 2; ++i)
            if (!taken.contains(i) && keyAt(i) == refs[r].key) {
                only = i;
                ++matches;
            }
        if (matches == 1) {
            found[r] = only;
            taken.insert(only);
        }
    }
    return found;
}

QByteArray replacedInPlace(const QByteArray &file, long n, const EvAgenda &ev) {
    const qint64 count = RecordFile::recordCount(file.size());
    if (n < 1 || n > count)
        return QByteArray();
    QByteArray bytes = file;
    if (bytes.size() < count * L)
        bytes = RecordFile::counted(bytes);
    EvAgenda copy = ev;
    copy.normaliseWidths();
    bytes.replace(qsizetype(n - 1) * L, L, copy.toBytes());
    return bytes;
}

}  // namespace AgendaRecords

// ---------------------------------------------------------------------------
namespace {
std::unique_ptr<AgendaEngine> &sharedEngine() {
    static std::unique_ptr<AgendaEngine> engine;
    return engine;
}
}  // namespace

AgendaEngine::AgendaEngine(QObject *parent) : QObject(parent) {}
AgendaEngine::~AgendaEngine() = default;

AgendaEngine &AgendaEngine::shared() {
    if (!sharedEngine())
        sharedEngine() = std::make_unique<AgendaEngine>();
    return *sharedEngine();
}

void AgendaEngine::releaseShared() { sharedEngine().reset(); }

struct AgendaEngine::Reader::Impl {
    QFile file;
};

AgendaEngine::Reader::Reader(const QString &path) : d(std::make_unique<Impl>()) {
    d->file.setFileName(path);
    d->file.open(QIODevice::ReadOnly);
}

AgendaEngine::Reader::~Reader() = default;

bool AgendaEngine::Reader::isOpen() const { return d->file.isOpen(); }

bool AgendaEngine::Reader::record(long n, EvAgenda *ev) {
    if (n < 1 || !d->file.isOpen() || !d->file.seek(qint64(n - 1) * L))
        return false;
    const QByteArray bytes = d->file.read(L);
    if (bytes.size() != L)
        return false;
    *ev = EvAgenda::fromBytes(bytes);
    return true;
}

AgendaEngine::Contents AgendaEngine::contents() const {
    Contents c;
    QFile f(dataFile());
    c.exists = f.exists();
    if (!c.exists)
        return c;
    if (!f.open(QIODevice::ReadOnly)) {
        c.ok = false;
        c.openFailed = true;
        return c;
    }
    c.bytes = f.readAll();
    if (f.error() != QFileDevice::NoError) {
        c.ok = false;
        c.bytes.clear();
    }
    return c;
}

QList<EvAgenda> AgendaEngine::records() const { return RecordFile::records(contents().bytes); }

long AgendaEngine::recordCount() const { return long(RecordFile::recordCount(QFileInfo(dataFile()).size())); }

bool AgendaEngine::readRecord(long n, EvAgenda *ev, QString *error) const {
    QFile f(dataFile());
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = f.errorString();
        return false;
    }
    const qint64 count = RecordFile::recordCount(f.size());
    if (n < 1 || n > count || !f.seek(qint64(n - 1) * L)) {
        if (error)
            *error = QStringLiteral("Numéro d'enregistrement incorrect");
        return false;
    }
    *ev = EvAgenda::fromBytes(f.read(L));
    return true;
}

long AgendaEngine::locate(const AgendaRecords::RecordKey &key, long hint) const {
    const Contents c = contents();
    if (!c.ok)
        return 0;
    return AgendaRecords::locate(c.bytes, {AgendaRecords::RecordRef{key, hint}}).value(0);
}

bool AgendaEngine::writeInPlace(long n, const EvAgenda &ev, QString *error) {
    auto fail = [&](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    QByteArray bytes;
    QString err;
    if (!QFileInfo::exists(dataFile()))
        return fail(QStringLiteral("Fichier introuvable : %1").arg(QDir::toNativeSeparators(dataFile())));
    if (!readWhole(dataFile(), &bytes, &err, false))
        return fail(err);
    const QByteArray written = AgendaRecords::replacedInPlace(bytes, n, ev);
    if (written.isEmpty())
        return fail(QStringLiteral("Enregistrement %1 absent du fichier").arg(n));
    if (!replaceWhole(dataFile(), written, &err))
        return fail(err);
    Q_EMIT changed(Change::InPlace);
    return true;
}

AgendaEngine::DeleteOutcome AgendaEngine::deleteRecords(const QList<AgendaRecords::RecordRef> &refs) {
    DeleteOutcome out;
    QByteArray source;
    if (!readWhole(dataFile(), &source, &out.error, false))
        return out;
    const QByteArray recs = RecordFile::counted(source);
    const long n = long(recs.size() / L);
    out.numbers = AgendaRecords::locate(source, refs);
    for (qsizetype r = 0; r < out.numbers.size(); ++r)
        if (out.numbers[r] == 0) {
            out.gone = int(r);
            return out;
        }
    const QSet<long> going(out.numbers.cbegin(), out.numbers.cend());
    QByteArray kept;
    kept.reserve(recs.size());
    for (long k = 1; k <= n; ++k)
        if (!going.contains(k))
            kept.append(recs.constData() + (k - 1) * L, L);
    if (kept.isEmpty()) {
        out.wouldEmpty = true;
        return out;
    }
    if (hasIncompleteRecord(source) && keepSafetyCopy(source, kCopieReecriture, &out.error).isEmpty())
        return out;
    const QString scratch = DataRoot::path(QStringLiteral("agenda\\agenda.tmp"));
    const bool ok = writeScratch(scratch, kept, &out.error) && replaceWhole(dataFile(), kept, &out.error);
    QFile::remove(scratch);
    if (!ok)
        return out;
    out.ok = true;
    Q_EMIT changed(Change::Deleted);
    return out;
}

AgendaEngine::MergeOutcome AgendaEngine::mergeImport(const QString &safetyCopy,
                                                     const std::function<QByteArray(const QByteArray &)> &merge) {
    MergeOutcome out;
    QByteArray current;
    if (!readWhole(dataFile(), &current, &out.error, true))
        return out;
    const QString folder = QFileInfo(safetyCopy).absolutePath();
    if (!QDir().mkpath(folder)) {
        out.error = FileUtils::errorDescription(76) + QStringLiteral(" : ") + QDir::toNativeSeparators(folder);
        return out;
    }
    if (!replaceWhole(safetyCopy, current, &out.error))
        return out;
    if (!replaceWhole(dataFile(), merge(current), &out.error))
        return out;
    out.ok = true;
    Q_EMIT changed(Change::Imported);
    return out;
}

// ---------------------------------------------------------------------------
QString AgendaEngine::dataFile() { return DataRoot::path(QStringLiteral("agenda\\agenda.dat")); }

AgendaEngine::FileState AgendaEngine::dataFileState() const {
    const QFileInfo fi(dataFile());
    if (!fi.exists())
        return FileState::Missing;
    if (fi.size() == 0)
        return FileState::Empty;
    if (fi.size() < 10)
        return FileState::TooShort;
    return FileState::Usable;
}

bool AgendaEngine::readWhole(const QString &path, QByteArray *out, QString *error, bool missingIsEmpty) {
    QFile f(path);
    if (missingIsEmpty && !f.exists()) {
        out->clear();
        return true;
    }
    if (!f.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("Lecture impossible du fichier %1").arg(QDir::toNativeSeparators(path));
        return false;
    }
    *out = f.readAll();
    if (f.error() != QFileDevice::NoError || out->size() != f.size()) {
        *error = QStringLiteral("Lecture incomplète du fichier %1").arg(QDir::toNativeSeparators(path));
        return false;
    }
    traffic.read += out->size();
    return true;
}

bool AgendaEngine::writeScratch(const QString &path, const QByteArray &bytes, QString *error) {
    QFile::remove(path);
    if (!SafeFile::writeWhole(path, bytes)) {
        *error = QStringLiteral("Écriture impossible du fichier %1").arg(QDir::toNativeSeparators(path));
        return false;
    }
    traffic.written += bytes.size();
    return true;
}

bool AgendaEngine::replaceWhole(const QString &target, const QByteArray &bytes, QString *error) {
    // The complete new copy is written beside the target, then renamed over it:
    // one whole file, old or new, always stands under the name.
    QDir().mkpath(QFileInfo(target).absolutePath());
    SafeFile f(target);
    const QString echec = QStringLiteral("Remplacement impossible du fichier %1").arg(QDir::toNativeSeparators(target));
    if (!f.open() || !f.write(bytes)) {
        *error = echec;
        return false;
    }
    if (beforeReplace) {
        const QString injected = beforeReplace(target);
        if (!injected.isEmpty()) {
            f.abandon();
            *error = injected;
            return false;
        }
    }
    if (!f.commit()) {
        *error = echec;
        return false;
    }
    traffic.written += bytes.size();
    return true;
}

bool AgendaEngine::replaceDataFile(const QString &scratch, const QByteArray &bytes, QString *error) {
    QString err;
    const bool ok = (scratch.isEmpty() || writeScratch(scratch, bytes, &err)) && replaceWhole(dataFile(), bytes, &err);
    if (error)
        *error = err;
    if (ok)
        Q_EMIT changed(Change::Replaced);
    return ok;
}

QString AgendaEngine::keepSafetyCopy(const QByteArray &old, const QString &suffix, QString *error) {
    const QString folder = DataRoot::path(QStringLiteral("agenda\\sauvegardes"));
    const QString base = NomEstampille(suffix);
    // Two rewrites in the same second keep both copies.
    QString name = base;
    for (int n = 2; QFileInfo::exists(folder + u'/' + name); ++n)
        name = base.left(base.size() - 4) + u'-' + QString::number(n) + QStringLiteral(".dat");
    if (!replaceWhole(folder + u'/' + name, old, error))
        return QString();
    return name;
}

bool AgendaEngine::CreatNewAgendaFile(QString *error) {
    QString err;
    // Whatever the file held (the user chose to start afresh over it) stays in a copy.
    if (QFileInfo(dataFile()).size() > 0) {
        QByteArray old;
        if (!readWhole(dataFile(), &old, &err, false) || keepSafetyCopy(old, kCopieInvalide, &err).isEmpty()) {
            if (error)
                *error = err;
            return false;
        }
    }
    const bool ok = replaceWhole(dataFile(), AgendaRecords::demoRecord().toBytes(), &err);
    if (error)
        *error = err;
    if (ok)
        Q_EMIT changed(Change::Created);
    return ok;
}

AgendaEngine::ReadOutcome AgendaEngine::readFich() {
    ReadOutcome out;
    index_ = AgendaIndex();
    const FileState state = dataFileState();
    // An empty file is what a cleaning leaves when it archived every record: it
    // gets the demo record like a missing one.
    if (state == FileState::Missing || state == FileState::Empty) {
        if (!CreatNewAgendaFile(&out.error)) {
            out.ok = false;
            return out;
        }
    } else if (state == FileState::TooShort) {
        out.tooShort = true;
        return out;
    }
    QByteArray bytes;
    if (!readWhole(dataFile(), &bytes, &out.error, false)) {
        out.ok = false;
        return out;
    }
    if (RecordFile::recordCount(bytes.size()) > 0 && !AgendaRecords::anyValid(bytes)) {
        out.tooShort = true;
        return out;
    }
    index_ = AgendaRecords::buildIndex(bytes);
    out.numAlerte = index_.numAlerte;
    return out;
}

AgendaEngine::WriteOutcome AgendaEngine::WriteFich(long a, const EvAgenda &ev, int &mode) {
    WriteOutcome out;
    const QString tmpFolder = DataRoot::path(QStringLiteral("tmp-agenda"));
    const QString scratch = DataRoot::path(QStringLiteral("tmp-agenda\\agenda.tmp"));
    QDir().mkpath(tmpFolder);

    QByteArray source;
    if (!readWhole(dataFile(), &source, &out.error, true))
        return out;
    AgendaRecords::Rewrite rw = AgendaRecords::rewritten(source, a, ev, mode);
    if (!rw.ok) {
        out.error = rw.error;
        return out;
    }
    if (hasIncompleteRecord(source) && keepSafetyCopy(source, kCopieReecriture, &out.error).isEmpty())
        return out;
    if (!writeScratch(scratch, rw.bytes, &out.error) || !replaceWhole(dataFile(), rw.bytes, &out.error))
        return out;

    if (mode == AgendaRecords::Add)
        mode = AgendaRecords::Update;
    out.ok = true;
    const ReadOutcome r = readFich();
    if (!r.ok)
        out.readError = r.error;
    out.numero = std::min(rw.result, index_.count());
    Q_EMIT changed(Change::Record);
    return out;
}

AgendaEngine::Outcome AgendaEngine::VerifAgenda() {
    Outcome out;
    if (!QFileInfo::exists(dataFile()))
        return out;
    // The FTP preferences (and the download of the remote agenda) come here.
    QFile::remove(DataRoot::path(QStringLiteral("agenda\\agenda.tmp")));

    QByteArray source;
    if (!readWhole(dataFile(), &source, &out.error, false)) {
        out.ok = false;
        return out;
    }
    // A file too short to hold one record is left for readFich, which asks the
    // user about a file of 1 to 9 bytes and shows an empty agenda otherwise.
    if (RecordFile::recordCount(source.size()) == 0)
        return out;
    const QByteArray kept = AgendaRecords::verified(source, &out.records);
    // Not one record would survive: this is not an agenda (a file shifted by a
    // byte, another kind of file). It stays whole for readFich's question.
    if (kept.isEmpty()) {
        out.notAnAgenda = true;
        return out;
    }
    // A file that needs no change is left as it is.
    if (kept == source)
        return out;
    out.ran = true;
    if (out.records > 0 || hasIncompleteRecord(source)) {
        out.safetyCopy = keepSafetyCopy(source, kCopieVerification, &out.error);
        if (out.safetyCopy.isEmpty()) {
            out.ok = false;
            return out;
        }
    }
    if (!replaceWhole(dataFile(), kept, &out.error))
        out.ok = false;
    else
        Q_EMIT changed(Change::Verified);
    return out;
}

AgendaEngine::Outcome AgendaEngine::NettoyageAgenda(int moisArchivage) {
    Outcome out;
    if (!QFileInfo::exists(dataFile()))
        return out;
    const QString tmpFolder = DataRoot::path(QStringLiteral("tmp-agenda"));
    QDir().mkpath(tmpFolder);

    const QDate today = Clock::today();
    if (lastCleaningDate(today).daysTo(today) < 15)
        return out;
    auto fail = [&out]() { out.ok = false; return out; };

    QByteArray source;
    if (!readWhole(dataFile(), &source, &out.error, false))
        return fail();
    // A file that is not an agenda is neither archived nor rewritten: readFich
    // asks the user about it, and the cleaning runs once the file is an agenda.
    if (!AgendaRecords::anyValid(source)) {
        out.notAnAgenda = true;
        return out;
    }
    out.ran = true;

    // Written before any record moves: a cleaning that fails halfway counts as
    // done for the next 15 days.
    const QString texte = DateTexte(today) + QStringLiteral("\r\nJJ/MM/AAAA\r\n")
                          + QStringLiteral("(Date du dernier nettoyage des anciens événements)\r\n");
    if (!replaceWhole(lastCleanPath(), Windows1252::encode(texte), &out.error))
        return fail();

    const QString scratch = DataRoot::path(QStringLiteral("tmp-agenda\\agenda.tmp"));
    QFile::remove(scratch);

    const QString archivePath = DataRoot::path(QStringLiteral("tmp-agenda\\full_archives.dat"));
    QByteArray archive;
    if (!readWhole(archivePath, &archive, &out.error, true))
        return fail();

    const double cutoff = DateVersOle(today.addDays(-qint64(moisArchivage) * 30));
    const AgendaRecords::Split split = AgendaRecords::splitForArchive(source, cutoff);
    out.records = split.archivedCount;

    // The archive gets its new records before they leave the data file: a failure
    // after this point can duplicate records, never lose them.
    if (split.archivedCount > 0 || !QFileInfo::exists(archivePath)) {
        const QByteArray grown = RecordFile::counted(archive) + split.archived;
        if (!replaceWhole(archivePath, grown, &out.error))
            return fail();
    }
    if (split.archivedCount > 0) {
        const QString copie = DataRoot::path(QStringLiteral("tmp-agenda/") + NomEstampille(QStringLiteral("archive-agenda.dat")));
        if (!replaceWhole(copie, source, &out.error))
            return fail();
    }
    if (hasIncompleteRecord(source)) {
        out.safetyCopy = keepSafetyCopy(source, kCopieReecriture, &out.error);
        if (out.safetyCopy.isEmpty())
            return fail();
    }
    if (!writeScratch(scratch, split.kept, &out.error) || !replaceWhole(dataFile(), split.kept, &out.error))
        return fail();
    if (split.archivedCount > 0)
        Q_EMIT changed(Change::Cleaned);
    return out;
}
