// The record engine on agendas of 1,000, 10,000 and 100,000 records: read,
// one update, one add, one delete, the verification at load and the cleaning.
// Each figure comes with the bytes the operation read and wrote. A figure whose
// operation failed is no figure: the run then fails.
#include "BenchReport.h"
#include "agenda/engine/AgendaEngine.h"
#include "common/fonctionsTrov.h"
#include "platform/Clock.h"
#include "platform/DataRoot.h"
#include "platform/Dialogs.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// Everything dated hangs on this day: makeAgenda spreads its records around it, and main pins the
// program's clock to its noon, so the share of records the cleaning archives does not drift with
// the real date.
const QDate kToday(2030, 5, 1);

// The operation timed failed: the figure is said not measured and its timing stops.
void failed(benchmark::State &state, const char *operation, const char *why) {
    BenchReport::process().notMeasured(std::string(operation) + " of " + std::to_string(state.range(0)) + " records",
                                       why);
    state.SkipWithError(why);
}

// `n` sorted records over three years around today; every hundredth title holds
// a ";" so that the verification has something to rewrite.
QByteArray makeAgenda(long n) {
    QByteArray out;
    out.reserve(n * EvAgenda::kLength);
    // Whole records per day, never 0, since the lines below divide by it. 1,000 records give 1 a
    // day over 1,000 days, 10,000 give 9 and 100,000 give 91, each over about 1,100 days.
    const long perDay = std::max(1L, n / 1095);
    for (long i = 0; i < n; ++i) {
        EvAgenda e;
        e.setDate(kToday.addDays(-730 + i / perDay));
        // Start times rise within a day, which keeps the file sorted by date and hour. With 9 a
        // day, the last is 8 * 86399 / 9 = 76799 s, so 21:19:59.
        const int s = int((i % perDay) * 86399 / perDay);
        e.heureDebut = QStringLiteral("%1:%2:%3").arg(s / 3600, 2, 10, QLatin1Char('0')).arg(s / 60 % 60, 2, 10, QLatin1Char('0')).arg(s % 60, 2, 10, QLatin1Char('0'));
        e.titre = QStringLiteral("Événement n°%1%2").arg(i).arg(i % 100 == 0 ? ";" : "");
        e.commentaire = QStringLiteral("Commentaire de l'événement %1, réunion d'équipe.").arg(i);
        // Cycles through the 17 codes from -10 to 6, so each size holds the same mix of reminders.
        e.codeRappel = int16_t(i % 17 - 10);
        e.numImage = 1;
        e.Beep = 1;
        out += e.toBytes();
    }
    return out;
}

// A throwaway data folder. It redirects the process-wide DataRoot, so it must be built before the
// engine touches a file, and the folder is deleted when the benchmark function returns.
class Root {
public:
    Root() {
        DataRoot::setRoot(dir.path());
        QDir().mkpath(dir.path() + "/agenda");
        QDir().mkpath(dir.path() + "/tmp-agenda");
    }
    void put(const QString &rel, const QByteArray &b) {
        QFile f(DataRoot::path(rel));
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(b);
    }
    QTemporaryDir dir;
};

const QByteArray &agenda(long n) {
    // Built once per size and shared by the benchmarks; a std::map keeps the returned references
    // valid when other sizes are added.
    static std::map<long, QByteArray> cache;
    auto it = cache.find(n);
    if (it == cache.end())
        it = cache.emplace(n, makeAgenda(n)).first;
    return it->second;
}

// The `before` values are traffic to leave out. The two counters are averages per iteration, while
// SetBytesProcessed takes the total, from which the library works out a rate.
void report(benchmark::State &state, const AgendaEngine &e, qint64 before_r, qint64 before_w) {
    const double it = double(state.iterations());
    state.counters["read_B"] = benchmark::Counter(double(e.traffic.read - before_r) / it);
    state.counters["written_B"] = benchmark::Counter(double(e.traffic.written - before_w) / it);
    state.SetBytesProcessed(int64_t(e.traffic.read - before_r + e.traffic.written - before_w));
}

void BM_Read(benchmark::State &state) {
    Root root;
    root.put("agenda/agenda.dat", agenda(state.range(0)));
    AgendaEngine e;
    for (auto _ : state)
        benchmark::DoNotOptimize(e.readFich().numAlerte);
    report(state, e, 0, 0);
    state.counters["records"] = double(e.index().count());
}

// One change as the editor makes it: the rewrite, then the re-read and index.
void BM_Write(benchmark::State &state, int mode) {
    Root root;
    const long n = state.range(0);
    const QByteArray original = agenda(n);
    root.put("agenda/agenda.dat", original);
    AgendaEngine e;
    e.readFich();
    EvAgenda ev = EvAgenda::fromBytes(original.mid((n / 2) * EvAgenda::kLength, EvAgenda::kLength));
    ev.titre = QStringLiteral("modifié");
    const qint64 r0 = e.traffic.read, w0 = e.traffic.written;
    qint64 restoreR = 0, restoreW = 0;
    for (auto _ : state) {
        // A fresh copy for each call, so that `mode` still holds the requested operation for the
        // test below.
        int m = mode;
        const auto out = e.WriteFich(n / 2, ev, m);
        if (!out.ok)
            failed(state, "WriteFich", "it failed");
        // An add or a delete changes the record count, so the original file is put back and read
        // again, untimed, for each iteration to start from n records.
        if (mode != AgendaRecords::Update) {
            state.PauseTiming();
            const qint64 r = e.traffic.read, w = e.traffic.written;
            root.put("agenda/agenda.dat", original);
            e.readFich();
            restoreR += e.traffic.read - r;
            restoreW += e.traffic.written - w;
            state.ResumeTiming();
        }
    }
    // The restores' traffic is added to the starting point and so drops out: 900 bytes read in
    // all, 100 before the loop and 300 by restores, leave 500.
    report(state, e, r0 + restoreR, w0 + restoreW);
}

void BM_Verif(benchmark::State &state) {
    Root root;
    const QByteArray original = agenda(state.range(0));
    AgendaEngine e;
    qint64 r = 0, w = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // A verified file has nothing left to rewrite, so each iteration needs the original again.
        root.put("agenda/agenda.dat", original);
        const qint64 r1 = e.traffic.read, w1 = e.traffic.written;
        state.ResumeTiming();
        const auto out = e.VerifAgenda();
        if (!out.ok || !out.ran)
            failed(state, "VerifAgenda", "it did not rewrite");
        r += e.traffic.read - r1;
        w += e.traffic.written - w1;
    }
    // Replaces the engine's running totals with the sums of the timed calls, hence the zero
    // starting points given to report.
    e.traffic = {r, w};
    report(state, e, 0, 0);
}

// The cleaning with an archiving age of 18 months: about a sixth of the records leave.
void BM_Nettoyage(benchmark::State &state) {
    Root root;
    const QByteArray original = agenda(state.range(0));
    AgendaEngine e;
    qint64 r = 0, w = 0, archived = 0;
    for (auto _ : state) {
        state.PauseTiming();
        root.put("agenda/agenda.dat", original);
        // The date of the last cleaning would make the next one not due, and a kept archive would
        // grow with each iteration.
        QFile::remove(DataRoot::path("tmp-agenda/lastClean.txt"));
        QFile::remove(DataRoot::path("tmp-agenda/full_archives.dat"));
        const qint64 r1 = e.traffic.read, w1 = e.traffic.written;
        state.ResumeTiming();
        const auto out = e.NettoyageAgenda(18);
        if (!out.ok || !out.ran)
            failed(state, "NettoyageAgenda", "it did not run");
        // The last iteration's count, not a sum: each one starts from the same file. Eighteen
        // months before kToday is 1 November 2028 and the records start on 1 May 2028, so about
        // 184 of 1,000 leave.
        archived = out.records;
        r += e.traffic.read - r1;
        w += e.traffic.written - w1;
    }
    e.traffic = {r, w};
    report(state, e, 0, 0);
    state.counters["archived"] = double(archived);
}

void sizes(benchmark::internal::Benchmark *b) {
    b->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_Read)->Apply(sizes);
BENCHMARK_CAPTURE(BM_Write, update, int(AgendaRecords::Update))->Apply(sizes);
BENCHMARK_CAPTURE(BM_Write, add, int(AgendaRecords::Add))->Apply(sizes);
// The macro only turns `delete` into text for the benchmark's name, so the keyword is allowed
// here.
BENCHMARK_CAPTURE(BM_Write, delete, int(AgendaRecords::Delete))->Apply(sizes);
BENCHMARK(BM_Verif)->Apply(sizes);
BENCHMARK(BM_Nettoyage)->Apply(sizes);

}  // namespace

int main(int argc, char **argv) {
    ScriptedDialogs silent;  // no box may stop a benchmark
    Clock::setFixed(QDateTime(kToday, QTime(12, 0, 0)));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Failures noted by failed() reach the caller through this exit status.
    return BenchReport::process().finish();
}
