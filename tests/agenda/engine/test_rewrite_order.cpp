// The ordered rewrite finds the new place of a record by a search over a sorted
// file: its bytes must be those of the rule "before the first other record whose
// moment is strictly later", on sorted files and on files that are not.
#include "agenda/engine/AgendaFixtures.h"
#include "support/TestEnv.h"

#include <QRandomGenerator>
#include <vector>

namespace {

using fixtures::ev;

// The rule, one record after the other: the others in file order, `e` put before
// the first of them whose (day, time) is strictly later.
QByteArray byTheRule(const std::vector<EvAgenda> &recs, long a, const EvAgenda &e, int mode, long *result) {
    std::vector<EvAgenda> others;
    for (size_t i = 0; i < recs.size(); ++i)
        if (mode == AgendaRecords::Add || long(i + 1) != a)
            others.push_back(recs[i]);
    QByteArray out;
    bool placed = mode == AgendaRecords::Delete;
    long pos = 0;
    const QDateTime moment(e.date(), QTime::fromString(e.heureDebut, QStringLiteral("hh:mm:ss")));
    for (const EvAgenda &o : others) {
        const QDateTime m(o.date(), QTime::fromString(o.heureDebut, QStringLiteral("hh:mm:ss")));
        if (!placed && moment < m) {
            out += e.toBytes();
            placed = true;
            *result = ++pos;
        }
        out += o.toBytes();
        ++pos;
    }
    if (!placed) {
        out += e.toBytes();
        *result = ++pos;
    }
    if (mode == AgendaRecords::Delete)
        *result = a;
    return out;
}

class RewriteOrderTest : public CorvaneTest {};

TEST_F(RewriteOrderTest, EveryPlaceIsTheOneTheRuleGives) {
    QRandomGenerator gen(7);
    const QDate d0(2030, 1, 1);
    auto moment = [&] {
        // Few distinct moments, so that many records share one.
        return std::pair{d0.addDays(gen.bounded(20)), QStringLiteral("%1:%2:00")
                                                          .arg(8 + gen.bounded(3), 2, 10, QLatin1Char('0'))
                                                          .arg(gen.bounded(2) * 30, 2, 10, QLatin1Char('0'))};
    };
    for (bool sorted : {true, false}) {
        std::vector<EvAgenda> recs;
        for (int i = 0; i < 400; ++i) {
            const auto [d, h] = moment();
            recs.push_back(ev(d, h, QStringLiteral("r%1").arg(i)));
        }
        if (sorted)
            std::stable_sort(recs.begin(), recs.end(), [](const EvAgenda &x, const EvAgenda &y) {
                return x.dateEv != y.dateEv ? x.dateEv < y.dateEv : x.heureDebut < y.heureDebut;
            });
        QByteArray file;
        for (const EvAgenda &e : recs)
            file += e.toBytes();
        for (int k = 0; k < 300; ++k) {
            const int mode = int(gen.bounded(3));
            const long a = mode == AgendaRecords::Add ? long(recs.size() + 1) : long(1 + gen.bounded(int(recs.size())));
            const auto [d, h] = moment();
            const EvAgenda e = ev(d, k % 50 == 0 ? QStringLiteral("9:05") : h, QStringLiteral("nouveau %1").arg(k));
            SCOPED_TRACE(std::to_string(sorted) + " mode " + std::to_string(mode) + " a " + std::to_string(a));
            long attendu = 0;
            const QByteArray octets = byTheRule(recs, a, e, mode, &attendu);
            const AgendaRecords::Rewrite rw = AgendaRecords::rewritten(file, a, e, mode);
            ASSERT_TRUE(rw.ok);
            if (k % 50 != 0) {  // "9:05" is no moment of the file's form: the rule compares it as 09:05:00
                EXPECT_EQ(rw.result, attendu);
                ASSERT_EQ(rw.bytes, octets);
            }
        }
    }
}

}  // namespace
