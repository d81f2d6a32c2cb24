/*
 * Subtracts the start time the kernel recorded for this process from the current time since boot.
 */
#include "platform/ProcessClock.h"

#include <QByteArray>
#include <QFile>
#include <QList>

#include <ctime>
#include <unistd.h>

namespace ProcessClock {

long long msSinceStart() {
    QFile stat("/proc/self/stat");
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray line = stat.readAll();
    // The command name may itself contain spaces or parentheses, so only the last ')' reliably
    // ends it.
    const int close = line.lastIndexOf(')');
    if (close < 0)
        return -1;
    const QList<QByteArray> fields = line.mid(close + 2).split(' ');
    // Fields after the command name start at field 3 (state); starttime is field 22.
    if (fields.size() < 20)
        return -1;
    const double startTicks = fields.at(19).toDouble();
    const long hz = sysconf(_SC_CLK_TCK);
    timespec now {};
    clock_gettime(CLOCK_BOOTTIME, &now);
    const double nowMs = now.tv_sec * 1000.0 + now.tv_nsec / 1e6;
    // At 100 ticks per second, a start at tick 5000 is 50000 ms; with the clock at 50250 ms the
    // result is 250.
    return static_cast<long long>(nowMs - startTicks * 1000.0 / (hz > 0 ? hz : 100));
}

}  // namespace ProcessClock
