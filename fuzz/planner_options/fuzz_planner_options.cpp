// Any bytes as agenda\optionsSemainier.txt: the read never crashes, leaves at most
// one resolution chosen, and the display hours it gives keep the grid's rules.
#include "agenda/planner/PlannerOptions.h"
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
        std::fprintf(stderr, "planner options rule broken: %s\n", what);
        std::abort();
    }
}

struct Place {
    QTemporaryDir dir;
    Place() {
        DataRoot::setRoot(dir.path());
        QDir().mkpath(dir.path() + "/agenda");
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    // One folder for the whole run, removed when the run ends.
    static Place place;
    (void)place;
    {
        QFile f(PlannerOptions::filePath());
        require(f.open(QIODevice::WriteOnly | QIODevice::Truncate), "fixture opened");
        f.write(reinterpret_cast<const char *>(data), qint64(size));
    }
    PlannerOptions::Values v;
    const PlannerOptions::ReadStatus st = PlannerOptions::read(v);
    require(st != PlannerOptions::ReadStatus::Missing && st != PlannerOptions::ReadStatus::Unreadable, "the file reads");
    int chosen = 0;
    for (bool b : v.reso)
        chosen += b ? 1 : 0;
    require(chosen <= 1, "one resolution at most");
    const int reso = PlannerOptions::resolution(v.reso);
    require(reso == 0 || reso == 300 || reso == 900 || reso == 1800 || reso == 3600, "a known resolution");

    // The hours typed in the boxes, applied as the planner applies them.
    for (int step : {300, 900, 1800, 3600}) {
        qint64 debut = 8 * 3600, fin = 20 * 3600, h = 0;
        if (PlannerOptions::typedHour(v.debut, &h)) {
            require(h >= 0 && h <= PlannerOptions::kLastHour, "a start within the day");
            PlannerOptions::applyStart(h, debut, fin, step);
        }
        if (PlannerOptions::typedHour(v.fin, &h)) {
            require(h >= 0 && h <= PlannerOptions::kLastHour, "an end within the day");
            PlannerOptions::applyEnd(h, debut, fin, step);
        }
        require(debut >= 0 && fin <= PlannerOptions::kLastHour, "the display stays within the day");
        require(fin - debut >= 4 * qint64(step), "the display keeps four rows");
        require(PlannerOptions::hourText(debut).size() == 5, "a box text hh:00");
    }

    // What is written back reads back the same.
    require(PlannerOptions::write(v), "the values are written");
    PlannerOptions::Values again;
    require(PlannerOptions::read(again) == PlannerOptions::ReadStatus::Read, "the written file reads");
    require(again.reso == v.reso, "the resolution survives a write and a read");
    return 0;
}
