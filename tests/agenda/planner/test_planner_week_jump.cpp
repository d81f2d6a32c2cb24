// The fill goes straight to the week shown: its grid must be the one a fill that
// reads the file from its first record gives, on a large agenda, for any week.
#include "support/PlannerFixtures.h"
#include "support/TestEnv.h"

#include "agenda/engine/EvAgenda.h"
#include "agenda/planner/frmHebdo.h"
#include "common/fonctionsTrov.h"
#include "platform/Clock.h"

#include <QRandomGenerator>
#include <algorithm>
#include <map>

namespace {

using namespace planner_fixtures;

struct Grid {
    std::map<std::pair<int, int>, QString> texts;
    std::map<std::pair<int, int>, int> pictures;
};

int priorityOf(int code) { return code < -7 ? -code - 7 : 0; }

// The week's grid as the plain fill builds it: every record read from the first
// one, those before the Monday passed over, the fill ended by the first record
// dated after the week; the cell's band from the codes of the appointments it lists.
Grid plainFill(const frmHebdo &w, const std::vector<EvAgenda> &records, const QDate &lundi) {
    Grid g;
    for (int r = 1; r <= w.nbLignes; ++r)
        for (int c = 1; c <= 7; ++c) {
            g.texts[{r, c}] = QString();
            g.pictures[{r, c}] = (r - 1) % 4 == 0 ? 1 : 0;
        }
    for (size_t i = 0; i < records.size(); ++i) {
        const EvAgenda &ev = records[i];
        const int n = int(i + 1);
        const qint64 jour = lundi.daysTo(ev.date());
        if (jour < 0)
            continue;
        if (jour > 6)
            break;
        const int c = int(jour) + 1, r1 = w.ligneHeure(ev.heureDebut), p = priorityOf(ev.codeRappel);
        if (p == 0) {
            g.texts[{r1, c}] += QString::number(n) + QStringLiteral(", ");
            continue;
        }
        for (int r = r1; r <= w.ligneHeure(ev.heureFin); ++r) {
            int q = p;
            for (const QString &piece : g.texts[{r, c}].split(QStringLiteral(", ")))
                if (piece.startsWith(u'R'))
                    q = std::max(q, priorityOf(records[size_t(piece.mid(1).toInt() - 1)].codeRappel));
            g.texts[{r, c}] += u'R' + QString::number(n) + QStringLiteral(", ");
            g.pictures[{r, c}] = q + 1;
        }
    }
    return g;
}

Grid shown(const frmHebdo &w) {
    Grid g;
    for (int r = 1; r <= w.nbLignes; ++r)
        for (int c = 1; c <= 7; ++c) {
            g.texts[{r, c}] = w.MSHF->TextMatrix(r, c);
            g.pictures[{r, c}] = w.MSHF->CellPicture(r, c);
        }
    return g;
}

class PlannerWeekJumpTest : public CorvaneTest {};

TEST_F(PlannerWeekJumpTest, EveryWeekShowsTheGridOfAFillFromTheFirstRecord) {
    const QDate debut(2024, 1, 3);  // a Wednesday: the first week is partly empty
    Clock::setFixed(QDateTime(QDate(2024, 6, 12), QTime(9, 0)));
    // 40 weeks of 30 records a day at random times, kinds and priorities, sorted
    // as the file is: by day, then start time.
    QRandomGenerator gen(16);
    std::vector<EvAgenda> records;
    for (int d = 0; d < 280; ++d)
        for (int i = 0; i < 30; ++i) {
            const int debutMin = int(gen.bounded(24 * 60)), duree = int(gen.bounded(240));
            const int code = int(gen.bounded(-10, 8));
            auto heure = [](int minutes) { return QTime(0, 0).addSecs(minutes * 60).toString(QStringLiteral("hh:mm:ss")); };
            const QString h1 = heure(debutMin);
            const QString h2 = code < -7 ? heure(std::min(debutMin + duree, 1439)) : QStringLiteral("        ");
            records.push_back(record(debut.addDays(d), h1.toLatin1().constData(), h2.toLatin1().constData(), code,
                                     QStringLiteral("Evénement %1-%2").arg(d).arg(i)));
        }
    std::stable_sort(records.begin(), records.end(), [](const EvAgenda &a, const EvAgenda &b) {
        return a.dateEv != b.dateEv ? a.dateEv < b.dateEv : a.heureDebut < b.heureDebut;
    });
    writeFile("agenda/agenda.dat", recordFile(records));

    frmHebdo &w = Forms::get<frmHebdo>();
    waitFill(w);
    const QDate weeks[] = {
        QDate(2023, 12, 25),  // before every record
        QDate(2024, 1, 1),    // the first records, from a Wednesday
        QDate(2024, 6, 10),   // the middle
        debut.addDays(279),   // the week of the last record
        QDate(2025, 3, 3),    // after every record
    };
    for (const QDate &d : weeks) {
        const QDate lundi = d.addDays(1 - d.dayOfWeek());
        SCOPED_TRACE(lundi.toString(Qt::ISODate).toStdString());
        w.MonthView1_DateClick(d);
        waitFill(w);
        const Grid attendu = plainFill(w, records, lundi), vu = shown(w);
        EXPECT_EQ(vu.texts, attendu.texts);
        EXPECT_EQ(vu.pictures, attendu.pictures);
        // The fill stopped on the first record after the week, or past the last one.
        long apres = 1;
        while (apres <= long(records.size()) && lundi.daysTo(records[size_t(apres - 1)].date()) <= 6)
            ++apres;
        if (lundi <= records.back().date()) {
            EXPECT_EQ(w.prochainEv, apres);
        }
    }
}

}  // namespace
