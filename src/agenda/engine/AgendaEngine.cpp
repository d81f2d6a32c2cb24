#include "agenda/engine/AgendaEngine.h"

#include "agenda/engine/ArchiveAppend.h"
#include "agenda/engine/Windows1252.h"
#include "common/FileUtils.h"
#include "common/fonctionsTrov.h"
#include "platform/Clock.h"
#include "platform/DataRoot.h"
#include "platform/RegularFile.h"
#include "platform/SafeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <QtEndian>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

// The refusal of what stands where a file is read: a folder, a pipe, a device.
QString notAFile(const QString &path, RegularFile::Kind kind) { return RegularFile::cannotRead(path, kind); }

QString lastCleanPath() { return DataRoot::path(QStringLiteral("tmp-agenda\\lastClean.txt")); }

// A folder's entries made durable (a rename or a new name in it).
void syncFolderOf(const QString &path) {
    const int dir = ::open(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

// The hidden name of a dated copy waiting to become `target`: not a name of the
// writer's temporary files, which the start takes away, as the start may have
// to give it its name (see nameWaitingCopies).
QString waitingPrefix(const QString &targetFileName) { return u'.' + targetFileName + QStringLiteral(".attente-"); }

bool g_noSecondNames = false;  // tests: a file system without hard links

// A free waiting name for `target`, beside it.
QString freeWaitingName(const QString &target) {
    const QString prefix = QFileInfo(target).absolutePath() + u'/' + waitingPrefix(QFileInfo(target).fileName());
    for (int essai = 0; essai < 16; ++essai) {
        const QString name = prefix + QString::number(QRandomGenerator::global()->bounded(0x1000000u), 16);
        struct stat st {};
        if (::lstat(QFile::encodeName(name).constData(), &st) != 0 && errno == ENOENT)
            return name;
    }
    return QString();
}

// A second name for the regular file `from`, beside `target` under a waiting
// name; empty when none can be made (a linked file, a file system without them).
QString secondName(const QString &from, const QString &target) {
    if (g_noSecondNames || QFileInfo(from).isSymLink())
        return QString();
    for (int essai = 0; essai < 16; ++essai) {
        const QString name = freeWaitingName(target);
        if (name.isEmpty())
            return QString();
        if (::link(QFile::encodeName(from).constData(), QFile::encodeName(name).constData()) == 0)
            return name;
        if (errno != EEXIST)
            return QString();
    }
    return QString();
}

// Gives `from` the name `to` unless a file already has it: 0, EEXIST, or why not.
int nameWithoutReplacing(const QByteArray &from, const QByteArray &to) {
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    // A file system that cannot refuse by itself: the name is looked at first
    // (only the start, holding the folder's lock, names these copies).
    struct stat st {};
    if (::lstat(to.constData(), &st) == 0)
        return EEXIST;
    return ::rename(from.constData(), to.constData()) == 0 ? 0 : errno;
}

// Whether two regular files hold the same bytes: -1 when one cannot be read.
int sameContent(const QString &a, const QString &b) {
    QFile fa(a), fb(b);
    if (!RegularFile::openForReading(fa) || !RegularFile::openForReading(fb))
        return -1;
    if (fa.size() != fb.size())
        return 0;
    constexpr qint64 piece = 1 << 20;
    for (;;) {
        const QByteArray x = fa.read(piece), y = fb.read(piece);
        if (fa.error() != QFileDevice::NoError || fb.error() != QFileDevice::NoError)
            return -1;
        if (x != y)
            return 0;
        if (x.isEmpty())
            return 1;
    }
}

// The first line of lastClean.txt as a date; a missing or unreadable one counts
// as 01/01/1980, so that the cleaning runs and writes a good one. A date after
// today (a clock set wrong once) would hold the archiving off for good: it counts
// as unreadable too.
QDate lastCleaningDate(const QDate &today) {
    const QDate defaut(1980, 1, 1);
    QFile f(lastCleanPath());
    if (!RegularFile::openForReading(f))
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

static QString indexDate(const char *record, const QString &titre) {
    return trimBlanks(DateTexte(OleVersDate(readDouble(record + EvAgenda::kOffDate)))) + u' ' + trimBlanks(titre);
}

static long firstAlert(const QByteArray &records, EvAgenda *ev) {
    const qsizetype n = records.size() / L;
    for (qsizetype i = 0; i < n; ++i) {
        const char *r = records.constData() + i * L;
        if (readInt16(r + EvAgenda::kOffAlerteEnCours) == 1 || Rappel::isActive(readInt16(r + EvAgenda::kOffCodeRappel))) {
            if (ev)
                *ev = EvAgenda::fromBytes(r, L);
            return long(i + 1);
        }
    }
    return 0;
}

AgendaIndex buildIndex(const QByteArray &file) {
    AgendaIndex idx;
    idx.records = RecordFile::counted(file);
    idx.numAlerte = firstAlert(idx.records, &idx.evAlerte);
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

static bool byteMoment(const char *r, double *day);

QByteArray verified(const QByteArray &file, qint64 *dropped) {
    if (dropped)
        *dropped = 0;
    // A file of whole records that all stand as the program writes them (after an
    // import, at most loads) is kept as it is, without a copy to compare.
    if (file.size() % L == 0) {
        bool tel = true;
        for (qsizetype o = 0; tel && o < file.size(); o += L) {
            const char *r = file.constData() + o;
            double jour = 0;
            tel = byteMoment(r, &jour) && !std::memchr(r + EvAgenda::kOffTitre, ';', EvAgenda::kTitre)
                  && !std::memchr(r + EvAgenda::kOffTitre, '"', EvAgenda::kTitre)
                  && !std::memchr(r + EvAgenda::kOffCommentaire, ';', EvAgenda::kCommentaire)
                  && !std::memchr(r + EvAgenda::kOffCommentaire, '"', EvAgenda::kCommentaire);
        }
        if (tel)
            return file;
    }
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
        // A whole day between 31/12/1899 and 31/12/9999 with a start time written
        // "hh:mm:ss" is valid as it stands: the texts need not be made.
        double jour = 0;
        if (byteMoment(r, &jour)) {
            out.append(r, L);
            char *w = out.data() + out.size() - L;
            cleanField(w + EvAgenda::kOffCommentaire, EvAgenda::kCommentaire);
            cleanField(w + EvAgenda::kOffTitre, EvAgenda::kTitre);
            continue;
        }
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

// A start time written the one way the program writes it, "hh:mm:ss": such
// texts sort as their moments do.
static bool canonicalTime(const char *h) {
    auto digit = [](char c) { return c >= '0' && c <= '9'; };
    return digit(h[0]) && digit(h[1]) && h[2] == ':' && digit(h[3]) && digit(h[4]) && h[5] == ':' && digit(h[6])
           && digit(h[7]) && (h[0] < '2' || (h[0] == '2' && h[1] <= '3')) && h[3] <= '5' && h[6] <= '5';
}

// The moment of a record as bytes compare it: false when its date is not a whole
// day or its time is not written "hh:mm:ss" (the general rule then decides).
static bool byteMoment(const char *r, double *day) {
    *day = readDouble(r + EvAgenda::kOffDate);
    return std::isfinite(*day) && *day == std::trunc(*day) && *day > 0 && *day <= 2958465.0 && canonicalTime(r + EvAgenda::kOffHeureDebut);
}

static int compareMoments(const char *x, double dx, const char *y, double dy) {
    if (dx != dy)
        return dx < dy ? -1 : 1;
    return std::memcmp(x + EvAgenda::kOffHeureDebut, y + EvAgenda::kOffHeureDebut, EvAgenda::kHeure);
}

// True when every record's moment reads as bytes and none is earlier than the one
// before it: the rewrites of such a file find places by binary search.
static bool sortedByMoment(const QByteArray &recs) {
    const qsizetype n = recs.size() / L;
    double prev = 0, day = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const char *r = recs.constData() + i * L;
        if (!byteMoment(r, &day) || (i > 0 && compareMoments(r - L, prev, r, day) > 0))
            return false;
        prev = day;
    }
    return true;
}

// In a file sorted by moment, whether `ev` put in place of record a (from 1)
// keeps that place by the ordering rule: not earlier than the record before it,
// strictly earlier than the one after it.
static bool keepsPlace(const QByteArray &recs, long a, const char *ev) {
    const long n = long(recs.size() / L);
    double d = 0;
    if (a < 1 || a > n || !byteMoment(ev, &d))
        return false;
    const char *prev = recs.constData() + qsizetype(a - 2) * L, *next = recs.constData() + qsizetype(a) * L;
    return (a == 1 || compareMoments(prev, readDouble(prev + EvAgenda::kOffDate), ev, d) <= 0)
           && (a == n || compareMoments(ev, d, next, readDouble(next + EvAgenda::kOffDate)) < 0);
}

// The rewrite of a sorted file whose moments all read as bytes: the new place is
// found by a binary search and the bytes are copied in three runs. The result is
// the general rule's, which a file that is not sorted, or a moment it cannot read
// that way, is left to (false).
static bool fastRewrite(const QByteArray &recs, long a, const QByteArray &evBytes, int mode, Rewrite *rw) {
    const long n = long(recs.size() / L);
    const char *base = recs.constData();
    auto rec = [&](long i) { return base + qsizetype(i - 1) * L; };  // i from 1
    if (mode == Delete) {
        rw->bytes.reserve(recs.size());
        rw->bytes.append(base, qsizetype(a - 1) * L);
        rw->bytes.append(rec(a) + L, qsizetype(n - a) * L);
        rw->result = a;
        rw->ok = true;
        return true;
    }
    double evDay = 0;
    if (!byteMoment(evBytes.constData(), &evDay))
        return false;
    // The other records, in order, must be sorted and readable.
    const long m = mode == Add ? n : n - 1;
    auto other = [&](long j) { return rec(j < a ? j : j + 1); };  // j from 1 to m
    double prevDay = 0;
    for (long j = 1; j <= m; ++j) {
        double d = 0;
        if (!byteMoment(other(j), &d) || (j > 1 && compareMoments(other(j - 1), prevDay, other(j), d) > 0))
            return false;
        prevDay = d;
    }
    // The first other record strictly later than ev.
    long lo = 1, hi = m + 1;
    while (lo < hi) {
        const long mid = lo + (hi - lo) / 2;
        const char *r = other(mid);
        if (compareMoments(evBytes.constData(), evDay, r, readDouble(r + EvAgenda::kOffDate)) < 0)
            hi = mid;
        else
            lo = mid + 1;
    }
    rw->bytes.reserve(qsizetype(m + 1) * L);
    auto appendOthers = [&](long from, long to) {  // others from..to-1
        if (from >= to)
            return;
        const long x0 = from < a ? from : from + 1, x1 = (to - 1) < a ? to - 1 : to;
        if (x0 < a && x1 > a) {  // the run straddles the record taken out
            rw->bytes.append(rec(x0), qsizetype(a - x0) * L);
            rw->bytes.append(rec(a + 1), qsizetype(x1 - a) * L);
        } else {
            rw->bytes.append(rec(x0), qsizetype(x1 - x0 + 1) * L);
        }
    };
    appendOthers(1, lo);
    rw->bytes += evBytes;
    appendOthers(lo, m + 1);
    rw->result = lo;
    rw->ok = true;
    return true;
}

// In a file sorted by moment, where `ev` goes by the ordering rule: for an update
// of record a (from 1) among the others, for an add (a = count + 1) among all of
// them. 0 when its moment does not read as bytes (the general rule then decides).
static long sortedPlace(const QByteArray &recs, long a, const char *ev, int mode) {
    const long n = long(recs.size() / L);
    double evDay = 0;
    if (!byteMoment(ev, &evDay))
        return 0;
    const long m = mode == Add ? n : n - 1;
    auto other = [&](long j) { return recs.constData() + qsizetype((j < a ? j : j + 1) - 1) * L; };
    long lo = 1, hi = m + 1;
    while (lo < hi) {
        const long mid = lo + (hi - lo) / 2;
        const char *r = other(mid);
        if (compareMoments(ev, evDay, r, readDouble(r + EvAgenda::kOffDate)) < 0)
            hi = mid;
        else
            lo = mid + 1;
    }
    return lo;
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
    if (fastRewrite(recs, a, evBytes, mode, &rw))
        return rw;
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

QString AgendaIndex::titre(long i) const {
    if (i < 0 || i >= count())
        return QString();
    return Windows1252::decode(records.constData() + qsizetype(i) * L + EvAgenda::kOffTitre, EvAgenda::kTitre);
}

QString AgendaIndex::date(long i) const {
    if (i < 0 || i >= count())
        return QString();
    return AgendaRecords::indexDate(records.constData() + qsizetype(i) * L, titre(i));
}

QList<long> AgendaIndex::rowsStartingWith(const QString &debut, long limit) const {
    QList<long> out;
    const long n = std::min(limit, count());
    // Neighbouring records mostly share a day: its text is made once. A date text
    // shorter than 10 characters lets the title into the compared part.
    quint64 lastBits = ~quint64(0);
    bool complet = false, pareil = false;  // the day's text has 10 characters; they are `debut`
    for (long i = 0; i < n; ++i) {
        const char *r = records.constData() + qsizetype(i) * L;
        const quint64 bits = qFromLittleEndian<quint64>(r + EvAgenda::kOffDate);
        if (bits != lastBits) {
            lastBits = bits;
            const QString jour = trimBlanks(DateTexte(OleVersDate(readDouble(r + EvAgenda::kOffDate))));
            complet = jour.size() >= 10;
            pareil = complet && QStringView(jour).left(10) == debut;
        }
        if (complet ? pareil : date(i).left(10) == debut)
            out.append(i);
    }
    return out;
}

QStringList AgendaIndex::titres() const {
    QStringList out;
    out.reserve(count());
    for (long i = 0; i < count(); ++i)
        out.append(titre(i));
    return out;
}

QStringList AgendaIndex::dates() const {
    QStringList out;
    out.reserve(count());
    for (long i = 0; i < count(); ++i)
        out.append(date(i));
    return out;
}

// ---------------------------------------------------------------------------
namespace {
// Unique over every engine of the program, so a window never mistakes another engine's index for its own.
quint64 nextGeneration() {
    static quint64 last = 0;
    return ++last;
}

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
    QByteArray bytes;  // whole records only
    bool open = false;
};

AgendaEngine::Reader::Reader(const QString &path) : d(std::make_unique<Impl>()) {
    QFile f(path);
    if (RegularFile::openForReading(f)) {
        d->open = true;
        d->bytes = f.readAll();
        d->bytes.truncate(d->bytes.size() - d->bytes.size() % L);
    }
}

AgendaEngine::Reader::Reader(const QByteArray &bytes) : d(std::make_unique<Impl>()) {
    d->open = true;
    d->bytes = bytes;
    if (d->bytes.size() % L)
        d->bytes.truncate(d->bytes.size() - d->bytes.size() % L);
}

AgendaEngine::Reader::~Reader() = default;

bool AgendaEngine::Reader::isOpen() const { return d->open; }

long AgendaEngine::Reader::count() const { return long(d->bytes.size() / L); }

bool AgendaEngine::Reader::record(long n, EvAgenda *ev) {
    if (n < 1 || n > count())
        return false;
    *ev = EvAgenda::fromBytes(d->bytes.constData() + qsizetype(n - 1) * L, L);
    return true;
}

double AgendaEngine::Reader::dateAt(long n) const { return RecordFile::dateAt(d->bytes, n); }

long AgendaEngine::Reader::firstOnOrAfter(double ole) const {
    long lo = 1, hi = count() + 1;
    while (lo < hi) {
        const long mid = lo + (hi - lo) / 2;
        if (std::trunc(dateAt(mid)) < ole)  // the day of the record, as the planner counts it
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

std::unique_ptr<AgendaEngine::Reader> AgendaEngine::reader() const {
    if (!QFileInfo::exists(dataFile()))
        return std::make_unique<Reader>(dataFile());  // not open
    return std::make_unique<Reader>(fileBytes());
}

AgendaEngine::Stamp AgendaEngine::stampOf(const QString &path) {
    Stamp st;
    struct stat sb;
    if (::stat(QFile::encodeName(path).constData(), &sb) != 0)
        return st;
    st.exists = true;
    st.inode = quint64(sb.st_ino);
    st.size = qint64(sb.st_size);
    st.mtimeNs = qint64(sb.st_mtim.tv_sec) * 1000000000 + sb.st_mtim.tv_nsec;
    st.ctimeNs = qint64(sb.st_ctim.tv_sec) * 1000000000 + sb.st_ctim.tv_nsec;
    return st;
}

namespace {
qint64 nowNs() {
    timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}
// File times move by clock ticks: a change within this long of the stamp could
// leave the times as they were, so such a stamp is checked against the bytes once.
constexpr qint64 kRacyNs = 50'000'000;
}  // namespace

bool AgendaEngine::cachedBytes(QByteArray *out) const {
    if (!cacheValid_)
        return false;
    const Stamp now = stampOf(dataFile());
    if (!now.exists || !(now == cacheStamp_)) {
        cacheValid_ = false;
        cache_.clear();
        return false;
    }
    // Bytes the engine wrote itself are what the file holds. Bytes it read may
    // have been changed again within the same clock tick, the times unmoved:
    // such a stamp is checked against the disk once.
    if (!cacheTrusted_ && std::max(now.mtimeNs, now.ctimeNs) + kRacyNs > cacheTakenNs_) {
        QFile f(dataFile());
        if (!RegularFile::openForReading(f))
            return false;
        const QByteArray disk = f.readAll();
        if (f.error() != QFileDevice::NoError)
            return false;
        if (disk != cache_) {
            cache_ = disk;
            ++cacheVersion_;
        }
        cacheTakenNs_ = nowNs();
        cacheStamp_ = stampOf(dataFile());
        cacheValid_ = cacheStamp_ == now;
    }
    *out = cache_;
    return true;
}

void AgendaEngine::remember(const QByteArray &bytes, bool ownWrite) const {
    cacheTakenNs_ = nowNs();
    cacheStamp_ = stampOf(dataFile());
    cacheValid_ = cacheStamp_.exists && cacheStamp_.size == bytes.size();
    cacheTrusted_ = ownWrite;
    if (!cache_.isSharedWith(bytes)) {
        cache_ = cacheValid_ ? bytes : QByteArray();
        ++cacheVersion_;
    }
}

void AgendaEngine::restamp() const {
    cacheTakenNs_ = nowNs();
    cacheStamp_ = stampOf(dataFile());
    cacheValid_ = cacheValid_ && cacheStamp_.exists && cacheStamp_.size == cache_.size();
}

bool AgendaEngine::sortedNow(const QByteArray &bytes) const {
    if (!cacheValid_ || !bytes.isSharedWith(cache_))
        return AgendaRecords::sortedByMoment(RecordFile::counted(bytes));
    if (sortedVersion_ != cacheVersion_) {
        sorted_ = AgendaRecords::sortedByMoment(RecordFile::counted(cache_));
        sortedVersion_ = cacheVersion_;
    }
    return sorted_;
}

QByteArray AgendaEngine::fileBytes() const {
    QByteArray b;
    if (cachedBytes(&b))
        return b;
    const Contents c = contents();
    return c.bytes;
}

AgendaEngine::Contents AgendaEngine::contents() const {
    Contents c;
    if (cachedBytes(&c.bytes)) {
        c.exists = true;
        return c;
    }
    QFile f(dataFile());
    c.exists = f.exists();
    if (!c.exists)
        return c;
    if (!RegularFile::openForReading(f)) {
        c.ok = false;
        c.openFailed = true;
        return c;
    }
    c.bytes = f.readAll();
    if (f.error() != QFileDevice::NoError) {
        c.ok = false;
        c.bytes.clear();
    } else {
        remember(c.bytes, false);
    }
    return c;
}

QList<EvAgenda> AgendaEngine::records() const { return RecordFile::records(contents().bytes); }

long AgendaEngine::recordCount() const { return long(RecordFile::recordCount(QFileInfo(dataFile()).size())); }

bool AgendaEngine::readRecord(long n, EvAgenda *ev, QString *error) const {
    QByteArray bytes;
    if (!cachedBytes(&bytes)) {
        QFile f(dataFile());
        RegularFile::Kind kind;
        if (!RegularFile::openForReading(f, &kind)) {
            if (error)
                *error = RegularFile::standsInTheWay(kind) ? notAFile(dataFile(), kind) : f.errorString();
            return false;
        }
        bytes = f.readAll();
        remember(bytes, false);
    }
    const qint64 count = RecordFile::recordCount(bytes.size());
    if (n < 1 || n > count) {
        if (error)
            *error = QStringLiteral("Numéro d'enregistrement incorrect");
        return false;
    }
    *ev = EvAgenda::fromBytes(bytes.mid(qsizetype(n - 1) * L, L));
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
    const qint64 count = RecordFile::recordCount(bytes.size());
    if (n < 1 || n > count)
        return fail(QStringLiteral("Enregistrement %1 absent du fichier").arg(n));
    if (bytes.size() < count * L) {
        // An incomplete last record is completed first: that is a new file, written whole.
        const QByteArray written = AgendaRecords::replacedInPlace(bytes, n, ev);
        if (!replaceWhole(dataFile(), written, &err))
            return fail(err);
        Q_EMIT changed(Change::InPlace);
        return true;
    }
    EvAgenda copy = ev;
    copy.normaliseWidths();
    const QByteArray record = copy.toBytes();
    bytes = QByteArray();  // the engine's copy changes where it stands: no second holder
    if (beforeReplace) {
        const QString injected = beforeReplace(dataFile());
        if (!injected.isEmpty())
            return fail(injected);
    }
    if (!writeRecordAt(n, record, &err))
        return fail(err);
    Q_EMIT changed(Change::InPlace);
    return true;
}

bool AgendaEngine::writeRecordAt(long n, const QByteArray &record, QString *error) {
    // One write of the whole record at its offset, then synced: a kill cannot
    // leave half a record, and the rest of the file is never touched.
    const qint64 offset = qint64(n - 1) * L;
    // A pipe or a device that took the file's place since it was read is never
    // written to (nor waited on).
    const int fd = RegularFile::openDescriptor(QFile::encodeName(dataFile()), O_WRONLY);
    const ssize_t w = fd < 0 ? -1 : ::pwrite(fd, record.constData(), size_t(L), offset);
    const bool synced = w == ssize_t(L) && ::fdatasync(fd) == 0;
    if (fd >= 0)
        ::close(fd);
    if (!synced) {
        cacheValid_ = false;
        *error = QStringLiteral("Écriture impossible du fichier %1").arg(QDir::toNativeSeparators(dataFile()));
        return false;
    }
    traffic.written += L;
    if (!cacheValid_ || cache_.size() < offset + L) {
        cacheValid_ = false;
        return true;
    }
    // The copy in memory, the index and the order flag follow the record, each
    // changed where it stands rather than made again.
    const bool indexFollows = indexValid_ && indexedFrom_.isSharedWith(cache_);
    const bool indexShares = index_.records.isSharedWith(cache_);
    const bool stillSorted = sortedVersion_ == cacheVersion_ && sorted_
                             && AgendaRecords::keepsPlace(RecordFile::counted(cache_), n, record.constData());
    indexedFrom_ = QByteArray();
    if (indexShares)
        index_.records = QByteArray();
    std::memcpy(cache_.data() + offset, record.constData(), size_t(L));
    if (indexShares)
        index_.records = cache_;
    else if (index_.records.size() >= offset + L)
        std::memcpy(index_.records.data() + offset, record.constData(), size_t(L));
    ++cacheVersion_;
    if (stillSorted)
        sortedVersion_ = cacheVersion_;
    cacheTrusted_ = true;
    restamp();
    if (indexFollows) {
        indexedFrom_ = cache_;
        indexRecordChanged(n);
    } else {
        indexValid_ = false;
    }
    return true;
}

void AgendaEngine::indexRecordChanged(long n) {
    index_.evAlerte = EvAgenda();
    index_.numAlerte = AgendaRecords::firstAlert(index_.records, &index_.evAlerte);
    indexChange_ = IndexChange{false, n - 1, 1, 1, indexGeneration_};
    indexGeneration_ = nextGeneration();
    noteIndexChange();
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
    const RegularFile::Kind kind = RegularFile::kindOf(dataFile());
    if (kind == RegularFile::Kind::Missing)
        return FileState::Missing;
    if (kind != RegularFile::Kind::Regular)
        return FileState::NotAFile;
    const QFileInfo fi(dataFile());
    if (fi.size() == 0)
        return FileState::Empty;
    if (fi.size() < 10)
        return FileState::TooShort;
    return FileState::Usable;
}

bool AgendaEngine::readWhole(const QString &path, QByteArray *out, QString *error, bool missingIsEmpty) {
    const bool isData = path == dataFile();
    if (isData && cachedBytes(out))
        return true;
    QFile f(path);
    // A link to nothing is a missing file (QFile::exists sees the link).
    if (missingIsEmpty && RegularFile::kindOf(path) == RegularFile::Kind::Missing) {
        out->clear();
        return true;
    }
    RegularFile::Kind kind;
    if (!RegularFile::openForReading(f, &kind)) {
        *error = RegularFile::standsInTheWay(kind)
                     ? notAFile(path, kind)
                     : QStringLiteral("Lecture impossible du fichier %1").arg(QDir::toNativeSeparators(path));
        return false;
    }
    *out = f.readAll();
    if (f.error() != QFileDevice::NoError || out->size() != f.size()) {
        *error = QStringLiteral("Lecture incomplète du fichier %1").arg(QDir::toNativeSeparators(path));
        return false;
    }
    traffic.read += out->size();
    if (isData)
        remember(*out, false);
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
    // What is not a file stays: the user put it there, and a link to a device
    // must not lead the new copy into the device's folder.
    if (const RegularFile::Kind kind = RegularFile::kindOf(target); RegularFile::standsInTheWay(kind)) {
        *error = QStringLiteral("Remplacement impossible du fichier %1 : %2")
                     .arg(QDir::toNativeSeparators(target), RegularFile::whatItIs(kind));
        if (target == dataFile())
            cacheValid_ = false;
        return false;
    }
    SafeFile f(target);
    const QString echec = QStringLiteral("Remplacement impossible du fichier %1").arg(QDir::toNativeSeparators(target));
    if (!f.open() || !f.write(bytes)) {
        *error = f.reason().isEmpty() ? echec : echec + QStringLiteral(" : ") + f.reason();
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
        if (target == dataFile())
            cacheValid_ = false;
        return false;
    }
    traffic.written += bytes.size();
    if (target == dataFile())
        remember(bytes, true);
    return true;
}

bool AgendaEngine::scratchTakesPlace(const QString &scratch, const QByteArray &bytes, QString *error) {
    const bool moved = [&] {
        if (!writeScratch(scratch, bytes, error))
            return false;
        if (QFileInfo(dataFile()).isSymLink())
            return replaceWhole(dataFile(), bytes, error);
        if (beforeReplace) {
            const QString injected = beforeReplace(dataFile());
            if (!injected.isEmpty()) {
                *error = injected;
                return false;
            }
        }
        if (::rename(QFile::encodeName(scratch).constData(), QFile::encodeName(dataFile()).constData()) != 0) {
            if (errno == EXDEV)
                return replaceWhole(dataFile(), bytes, error);
            *error = QStringLiteral("Remplacement impossible du fichier %1").arg(QDir::toNativeSeparators(dataFile()));
            return false;
        }
        syncFolderOf(dataFile());
        remember(bytes, true);
        return true;
    }();
    QFile::remove(scratch);  // its work is done either way
    return moved;
}

bool AgendaEngine::replaceDataFile(const QString &scratch, const QByteArray &bytes, QString *error) {
    QString err;
    const bool ok = (scratch.isEmpty() || writeScratch(scratch, bytes, &err)) && replaceWhole(dataFile(), bytes, &err);
    if (!scratch.isEmpty())
        QFile::remove(scratch);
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
    // What is not a file holds nothing to keep: the replacement below refuses it.
    if (dataFileState() != FileState::NotAFile && QFileInfo(dataFile()).size() > 0) {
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

void AgendaEngine::rebuildIndex(const QByteArray &bytes) {
    // The rows between the records the old and the new file share at their start
    // and at their end are the ones that changed: a change moves few rows.
    const QByteArray ancien = indexValid_ ? index_.records : QByteArray();
    index_ = AgendaRecords::buildIndex(bytes);
    const QByteArray &neuf = index_.records;
    const long nAncien = long(ancien.size() / L), nNeuf = long(neuf.size() / L);
    long debut = 0, fin = 0;
    while (debut < nAncien && debut < nNeuf
           && std::memcmp(ancien.constData() + debut * L, neuf.constData() + debut * L, size_t(L)) == 0)
        ++debut;
    while (fin < nAncien - debut && fin < nNeuf - debut
           && std::memcmp(ancien.constData() + (nAncien - 1 - fin) * L, neuf.constData() + (nNeuf - 1 - fin) * L,
                          size_t(L)) == 0)
        ++fin;
    const long retires = nAncien - debut - fin, ajoutes = nNeuf - debut - fin;
    if (debut + fin == 0 || ajoutes > nNeuf / 2)
        indexChange_ = IndexChange();
    else
        indexChange_ = IndexChange{false, debut, retires, ajoutes};
}

void AgendaEngine::noteIndexChange() {
    indexChange_.to = indexGeneration_;
    if (indexChange_.whole)
        indexLog_.clear();
    else
        indexLog_.append(indexChange_);
    constexpr qsizetype kKept = 16;
    if (indexLog_.size() > kKept)
        indexLog_.remove(0, indexLog_.size() - kKept);
}

QList<AgendaEngine::IndexChange> AgendaEngine::indexChangesSince(quint64 generation) const {
    for (qsizetype i = indexLog_.size() - 1; i >= 0; --i)
        if (indexLog_[i].from == generation)
            return indexLog_.mid(i);
    return {};
}

AgendaEngine::ReadOutcome AgendaEngine::readFich() {
    ReadOutcome out;
    const FileState state = dataFileState();
    auto emptyIndex = [this] {
        index_ = AgendaIndex();
        indexChange_ = IndexChange();
        indexValid_ = false;
        indexedFrom_.clear();
        indexGeneration_ = nextGeneration();
        noteIndexChange();
    };
    // An empty file is what a cleaning leaves when it archived every record: it
    // gets the demo record like a missing one.
    if (state == FileState::Missing || state == FileState::Empty) {
        if (!CreatNewAgendaFile(&out.error)) {
            emptyIndex();
            out.ok = false;
            return out;
        }
    } else if (state == FileState::TooShort) {
        emptyIndex();
        out.tooShort = true;
        return out;
    }
    QByteArray bytes;
    if (!readWhole(dataFile(), &bytes, &out.error, false)) {
        emptyIndex();
        out.ok = false;
        return out;
    }
    if (RecordFile::recordCount(bytes.size()) > 0 && !AgendaRecords::anyValid(bytes)) {
        out.tooShort = true;
        return out;
    }
    // The same bytes give the same index: a second re-read after a write keeps it.
    if (!indexValid_ || !(bytes.isSharedWith(indexedFrom_) || bytes == indexedFrom_)) {
        const quint64 avant = indexGeneration_;
        rebuildIndex(bytes);
        indexChange_.from = avant;
        indexedFrom_ = bytes;
        indexValid_ = true;
        indexGeneration_ = nextGeneration();
        noteIndexChange();
    }
    out.numAlerte = index_.numAlerte;
    return out;
}

bool AgendaEngine::writeOwnPlace(long a, const QByteArray &record, QByteArray &source, QString *error) {
    if (beforeReplace) {
        const QString injected = beforeReplace(dataFile());
        if (!injected.isEmpty()) {
            *error = injected;
            return false;
        }
    }
    source = QByteArray();  // the engine's copy changes where it stands: no second holder
    if (!writeRecordAt(a, record, error))
        return false;
    return true;
}

bool AgendaEngine::rewriteInMemory(long a, const QByteArray &record, int mode, long place, QByteArray &source,
                                   QString *error) {
    const bool wasSorted = sortedVersion_ == cacheVersion_ && sorted_;
    // The copy in memory is the only holder of its bytes while they move.
    source = QByteArray();
    indexedFrom_ = QByteArray();
    index_.records = QByteArray();
    const long n = long(cache_.size() / L);
    auto at = [this](long i) { return cache_.data() + qsizetype(i - 1) * L; };  // i from 1
    auto run = [](long count) { return size_t(count) * size_t(L); };
    char saved[L];
    if (mode == AgendaRecords::Update) {
        std::memcpy(saved, at(a), size_t(L));
        if (place < a)
            std::memmove(at(place + 1), at(place), run(a - place));
        else if (place > a)
            std::memmove(at(a), at(a + 1), run(place - a));
        std::memcpy(at(place), record.constData(), size_t(L));
    } else if (mode == AgendaRecords::Add) {
        cache_.resize(qsizetype(n + 1) * L);
        std::memmove(at(place + 1), at(place), run(n + 1 - place));
        std::memcpy(at(place), record.constData(), size_t(L));
    } else {
        std::memcpy(saved, at(a), size_t(L));
        std::memmove(at(a), at(a + 1), run(n - a));
        cache_.resize(qsizetype(n - 1) * L);
    }
    ++cacheVersion_;
    if (!replaceWhole(dataFile(), cache_, error)) {
        // The old file stands: the copy in memory moves back and the index stays as it was.
        if (mode == AgendaRecords::Update) {
            if (place < a)
                std::memmove(at(place), at(place + 1), run(a - place));
            else if (place > a)
                std::memmove(at(a + 1), at(a), run(place - a));
            std::memcpy(at(a), saved, size_t(L));
        } else if (mode == AgendaRecords::Add) {
            std::memmove(at(place), at(place + 1), run(n + 1 - place));
            cache_.resize(qsizetype(n) * L);
        } else {
            cache_.resize(qsizetype(n) * L);
            std::memmove(at(a + 1), at(a), run(n - a));
            std::memcpy(at(a), saved, size_t(L));
        }
        ++cacheVersion_;
        if (wasSorted)
            sortedVersion_ = cacheVersion_;
        index_.records = cache_;
        indexedFrom_ = cache_;
        return false;
    }
    if (wasSorted)
        sortedVersion_ = cacheVersion_;
    // The index follows: the rows between the old and the new place changed.
    index_.records = cache_;
    indexedFrom_ = cache_;
    index_.evAlerte = EvAgenda();
    index_.numAlerte = AgendaRecords::firstAlert(index_.records, &index_.evAlerte);
    if (mode == AgendaRecords::Update)
        indexChange_ = IndexChange{false, std::min(a, place) - 1, std::abs(a - place) + 1, std::abs(a - place) + 1, indexGeneration_};
    else if (mode == AgendaRecords::Add)
        indexChange_ = IndexChange{false, place - 1, 0, 1, indexGeneration_};
    else
        indexChange_ = IndexChange{false, a - 1, 1, 0, indexGeneration_};
    indexGeneration_ = nextGeneration();
    noteIndexChange();
    return true;
}

AgendaEngine::WriteOutcome AgendaEngine::WriteFich(long a, const EvAgenda &ev, int &mode) {
    WriteOutcome out;
    const QString tmpFolder = DataRoot::path(QStringLiteral("tmp-agenda"));
    const QString scratch = DataRoot::path(QStringLiteral("tmp-agenda\\agenda.tmp"));
    QDir().mkpath(tmpFolder);

    QByteArray source;
    if (!readWhole(dataFile(), &source, &out.error, true))
        return out;
    // A scratch copy left by an earlier run goes; the rewrite itself needs none,
    // as the new file is written whole beside the old one.
    auto clearScratch = [&] {
        QFile::remove(scratch);
        if (!QFileInfo::exists(scratch))
            return true;
        // something that is no file stands in its way
        out.error = QStringLiteral("Écriture impossible du fichier %1").arg(QDir::toNativeSeparators(scratch));
        return false;
    };
    // An update that leaves its record where it stands in a file sorted by moment
    // is told by the record's two neighbours, without a pass over the file.
    if (mode == AgendaRecords::Update && source.size() % L == 0) {
        const QByteArray record = ev.toBytes();
        if (AgendaRecords::keepsPlace(source, a, record.constData()) && sortedNow(source)) {
            if (!clearScratch() || !writeOwnPlace(a, record, source, &out.error))
                return out;
            out.ok = true;
            const ReadOutcome r = readFich();
            if (!r.ok)
                out.readError = r.error;
            out.numero = std::min(a, index_.count());
            Q_EMIT changed(Change::Record);
            return out;
        }
    }
    // A file of whole records, sorted, whose index is the copy in memory: the
    // records move within that copy, which is then written once.
    const long n = long(source.size() / L);
    if (source.size() % L == 0 && indexValid_ && indexedFrom_.isSharedWith(source) && source.isSharedWith(cache_)
        && ((mode == AgendaRecords::Update && a >= 1 && a <= n) || (mode == AgendaRecords::Delete && a >= 1 && a <= n)
            || mode == AgendaRecords::Add)) {
        const long from = mode == AgendaRecords::Add ? n + 1 : a;
        const QByteArray record = mode == AgendaRecords::Delete ? QByteArray() : ev.toBytes();
        const long place = mode == AgendaRecords::Delete ? a
                           : sortedNow(source)           ? AgendaRecords::sortedPlace(source, from, record.constData(), mode)
                                                         : 0;
        if (place > 0) {
            if (!clearScratch() || !rewriteInMemory(from, record, mode, place, source, &out.error))
                return out;
            if (mode == AgendaRecords::Add)
                mode = AgendaRecords::Update;
            out.ok = true;
            const ReadOutcome r = readFich();
            if (!r.ok)
                out.readError = r.error;
            out.numero = std::min(place, index_.count());
            Q_EMIT changed(Change::Record);
            return out;
        }
    }
    AgendaRecords::Rewrite rw = AgendaRecords::rewritten(source, a, ev, mode);
    if (!rw.ok) {
        out.error = rw.error;
        return out;
    }
    if (hasIncompleteRecord(source) && keepSafetyCopy(source, kCopieReecriture, &out.error).isEmpty())
        return out;
    if (!clearScratch())
        return out;
    // A record that keeps its place is written where it stands, as an alert's start is.
    const bool enPlace = mode == AgendaRecords::Update && rw.result == a && source.size() == rw.bytes.size()
                         && source.size() % L == 0;
    if (enPlace) {
        if (!writeOwnPlace(a, rw.bytes.mid(qsizetype(a - 1) * L, L), source, &out.error))
            return out;
    } else {
        if (!replaceWhole(dataFile(), rw.bytes, &out.error))
            return out;
    }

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

QStringList AgendaEngine::nameWaitingCopies() {
    QStringList named;
    const QString folder = DataRoot::path(QStringLiteral("tmp-agenda"));
    static const QRegularExpression waiting(QStringLiteral("^\\.(.+_archive-agenda\\.dat)\\.attente-[0-9a-f]{1,6}$"));
    struct stat agenda {};
    const bool hasAgenda = ::stat(QFile::encodeName(dataFile()).constData(), &agenda) == 0;
    const QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QString &name : names) {
        const QRegularExpressionMatch m = waiting.match(name);
        if (!m.hasMatch())
            continue;
        const QString path = folder + u'/' + name;
        const QByteArray hidden = QFile::encodeName(path);
        struct stat st {};
        if (::lstat(hidden.constData(), &st) != 0 || !S_ISREG(st.st_mode))
            continue;
        // Still agenda.dat as it was: the cleaning stopped before the new file
        // stood. A second name of agenda.dat tells by itself; a copy written
        // whole (a linked agenda.dat, a file system without second names) by
        // its bytes, as the new file is never the old one.
        bool replaced = !hasAgenda;
        if (hasAgenda && st.st_dev == agenda.st_dev && st.st_ino == agenda.st_ino)
            replaced = false;
        else if (hasAgenda) {
            const int same = st.st_size == agenda.st_size ? sameContent(path, dataFile()) : 0;
            if (same < 0)
                continue;  // kept hidden until agenda.dat can be read again
            replaced = same == 0;
        }
        const QString copie = folder + u'/' + m.captured(1);
        if (replaced) {
            const int err = nameWithoutReplacing(hidden, QFile::encodeName(copie));
            if (err == 0) {
                named << copie;
                continue;
            }
            if (err != EEXIST)
                continue;  // kept hidden for a later start rather than lost
        }
        ::unlink(hidden.constData());
    }
    if (!named.isEmpty())
        syncFolderOf(named.first());
    return named;
}

void AgendaEngine::refuseSecondNamesForTests(bool refuse) { g_noSecondNames = refuse; }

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
    auto step = [this](CleaningStep s) {
        if (atCleaningStep)
            atCleaningStep(s);
    };
    step(CleaningStep::Started);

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

    const QString scratch = DataRoot::path(QStringLiteral("tmp-agenda\\agenda.tmp"));
    QFile::remove(scratch);

    const double cutoff = DateVersOle(today.addDays(-qint64(moisArchivage) * 30));
    const AgendaRecords::Split split = AgendaRecords::splitForArchive(source, cutoff);
    out.records = split.archivedCount;

    // 1. The archive takes the records before they leave the data file, and no
    // copy it already holds: after a kill at any point the next start's cleaning does
    // the rest without losing or repeating an event.
    ArchiveAppend::Hooks hooks;
    hooks.afterPiece = [&step] { step(CleaningStep::ArchivePiece); };
    hooks.beforeCopy = beforeReplace;
    const ArchiveAppend::Outcome archived =
        ArchiveAppend::append(DataRoot::path(QStringLiteral("tmp-agenda\\full_archives.dat")), split.archived, hooks);
    if (!archived.ok) {
        out.error = archived.error;
        return fail();
    }
    traffic.written += archived.bytesWritten;
    out.archiveCopy = archived.copy;
    step(CleaningStep::ArchiveWritten);

    // 2. The data file as it was, in full, beside the archive. The old file keeps
    // that content once the new one takes its name: a second name for it is the
    // copy, without writing its bytes again; where there can be none (a linked
    // agenda.dat, a file system without them) the bytes, still in memory, are
    // written. Either way it waits under a hidden name (named or dropped at the
    // next start, see nameWaitingCopies) until the new data file stands: a kill
    // before that leaves no copy for the next cleaning to make a second time,
    // and no change of the data file ever reaches it.
    const QString copie =
        split.archivedCount > 0
            ? DataRoot::path(QStringLiteral("tmp-agenda/") + NomEstampille(QStringLiteral("archive-agenda.dat")))
            : QString();
    QString attente;
    if (!copie.isEmpty()) {
        attente = secondName(dataFile(), copie);
        if (attente.isEmpty()) {
            attente = freeWaitingName(copie);
            if (attente.isEmpty() || !replaceWhole(attente, source, &out.error)) {
                if (out.error.isEmpty())
                    out.error = QStringLiteral("Écriture impossible du fichier %1").arg(QDir::toNativeSeparators(copie));
                return fail();
            }
        }
        step(CleaningStep::CopyWaiting);
    }
    auto dropWaiting = [&attente] {
        if (!attente.isEmpty())
            QFile::remove(attente);
    };
    if (hasIncompleteRecord(source)) {
        out.safetyCopy = keepSafetyCopy(source, kCopieReecriture, &out.error);
        if (out.safetyCopy.isEmpty()) {
            dropWaiting();
            return fail();
        }
    }
    // 3. The data file without them.
    if (!scratchTakesPlace(scratch, split.kept, &out.error)) {
        dropWaiting();
        return fail();
    }
    // The dated copy takes its name. Should that fail, its bytes are written
    // under the name; failing that too, it keeps waiting for the next start.
    if (!attente.isEmpty()) {
        const QString injected = beforeReplace ? beforeReplace(copie) : QString();
        if (injected.isEmpty() && ::rename(QFile::encodeName(attente).constData(), QFile::encodeName(copie).constData()) == 0)
            syncFolderOf(copie);
        else if (replaceWhole(copie, source, &out.error))
            dropWaiting();
        else
            return fail();
        step(CleaningStep::CopyWritten);
    }
    if (split.archivedCount > 0)
        Q_EMIT changed(Change::Cleaned);
    step(CleaningStep::AgendaWritten);

    // 4. Done: only now the cleaning counts as made for the next 15 days. Until
    // then every start tries again.
    const QString texte = DateTexte(today) + QStringLiteral("\r\nJJ/MM/AAAA\r\n")
                          + QStringLiteral("(Date du dernier nettoyage des anciens événements)\r\n");
    if (!replaceWhole(lastCleanPath(), Windows1252::encode(texte), &out.error))
        return fail();
    step(CleaningStep::DateWritten);
    return out;
}
