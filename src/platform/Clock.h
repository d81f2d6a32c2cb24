#pragma once
#include <QDate>
#include <QDateTime>
#include <QTime>

// The program's one clock. Tests set it; otherwise it is the system's local time.
namespace Clock {
QDateTime now();
QDate today();
QTime time();
// Seconds since midnight, as the classic Timer function.
double secondsSinceMidnight();

void setFixed(const QDateTime &when);  // frozen at `when`
void advance(qint64 seconds);          // moves a frozen clock on
void reset();                          // back to the system clock
bool isFixed();
}  // namespace Clock
