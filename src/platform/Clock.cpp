/*
 * Answers time queries through now(), which returns g_fixed while it is valid and the system's
 * time otherwise.
 */
#include "platform/Clock.h"

namespace {
QDateTime g_fixed;
}

namespace Clock {
QDateTime now() { return g_fixed.isValid() ? g_fixed : QDateTime::currentDateTime(); }
QDate today() { return now().date(); }
QTime time() { return now().time(); }
// Milliseconds stay as a fraction: 00:01:30.250 gives 90.25.
double secondsSinceMidnight() { return now().time().msecsSinceStartOfDay() / 1000.0; }
void setFixed(const QDateTime &when) { g_fixed = when; }
void advance(qint64 seconds) {
    if (g_fixed.isValid())
        g_fixed = g_fixed.addSecs(seconds);
}
void reset() { g_fixed = QDateTime(); }
bool isFixed() { return g_fixed.isValid(); }
}  // namespace Clock
