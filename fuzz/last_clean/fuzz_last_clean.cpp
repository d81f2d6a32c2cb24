// Any bytes as tmp-agenda\lastClean.txt: the cleaning either waits (the first line
// is a date of the last 14 days) and leaves every file as it was, or runs and
// writes today's date; no record is ever lost between agenda.dat and the archive,
// and a date after today never holds the cleaning off.
#include "agenda/engine/AgendaEngine.h"
#include "agenda/engine/Windows1252.h"
#include "common/fonctionsTrov.h"
#include "platform/Clock.h"
#include "platform/DataRoot.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

void require(bool ok, const char *what) {
    if (!ok) {
        std::fprintf(stderr, "cleaning date rule broken: %s\n", what);
        std::abort();
    }
}

void put(const QString &path, const QByteArray &bytes) {
    QFile f(path);
    require(f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size(), "fixture written");
}

// A missing file gives the text "<absent>" rather than an empty array, so the checks can tell a
// file that was never created from one that is empty.
QByteArray get(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<absent>");
}

// Both the fixed clock and the expected-date test use this day. The text "01/05/2030" expected at
// the end is the same day written out, so the two must change together.
const QDate kToday(2030, 5, 1);

EvAgenda record(const QDate &d, const char *titre) {
    EvAgenda e;
    e.titre = QString::fromLatin1(titre);
    e.setDate(d);
    e.heureDebut = QStringLiteral("09:00:00");
    e.numImage = 1;
    e.codeRappel = 7;
    e.normaliseWidths();
    return e;
}

struct Place {
    QTemporaryDir dir;
    QByteArray agenda;
    Place() {
        DataRoot::setRoot(dir.path());
        Clock::setFixed(QDateTime(kToday, QTime(10, 0, 0)));
        QDir().mkpath(dir.path() + "/agenda");
        // Order matters here: the final checks take the first kLength bytes as the record to
        // archive and the rest as the one to keep. The 2020 record must therefore come first and
        // the June 2030 one second.
        agenda = record(QDate(2020, 1, 1), "ancien").toBytes() + record(QDate(2030, 6, 1), "futur").toBytes();
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static Place *place = new Place();
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    // Every input starts from an empty folder. An archive left by the previous input would
    // otherwise break both the "<absent>" test and the exact comparison with one record.
    QDir(DataRoot::path("tmp-agenda")).removeRecursively();
    QDir().mkpath(DataRoot::path("tmp-agenda"));
    put(AgendaEngine::dataFile(), place->agenda);
    const QString lastClean = DataRoot::path("tmp-agenda/lastClean.txt");
    put(lastClean, input);

    AgendaEngine engine;
    const AgendaEngine::Outcome out = engine.NettoyageAgenda(1);
    require(out.ok, "the cleaning does not fail on its date file");

    // What the first line says, read as the cleaning reads it.
    QByteArray first = input.left(4096);
    // The line is looked for in the first 4096 bytes only and ends at the first LF; without one,
    // all those bytes count as the line. "01/05/2030\r\nabc" is cut after the LF, then loses its
    // CR and LF to give "01/05/2030".
    const qsizetype nl = first.indexOf('\n');
    if (nl >= 0)
        first.truncate(nl + 1);
    while (first.endsWith('\n') || first.endsWith('\r'))
        first.chop(1);
    const QDate lue = fonctionsTrov::TexteDate(Windows1252::decode(first));
    // With today at 1 May 2030, 17 April is 14 days back and holds the cleaning off, while 16
    // April is 15 days back and lets it run. 2 May fails the second test, so it lets the cleaning
    // run too, as does a line that is no valid date.
    const bool recent = lue.isValid() && lue <= kToday && lue.daysTo(kToday) < 15;
    require(out.ran == !recent, "the cleaning runs unless the date is of the last 14 days");

    const QByteArray archive = get(DataRoot::path("tmp-agenda/full_archives.dat"));
    if (!out.ran) {
        require(get(lastClean) == input, "a waiting cleaning leaves its date file");
        require(get(AgendaEngine::dataFile()) == place->agenda, "a waiting cleaning leaves agenda.dat");
        require(archive == "<absent>", "a waiting cleaning archives nothing");
        return 0;
    }
    // Only the start of the file is compared, so whatever follows the first line is left
    // unchecked.
    require(get(lastClean).startsWith("01/05/2030\r\n"), "a cleaning writes today's date");
    require(archive == place->agenda.left(EvAgenda::kLength), "the old record is archived");
    require(get(AgendaEngine::dataFile()) == place->agenda.mid(EvAgenda::kLength), "the recent record stays");
    return 0;
}
