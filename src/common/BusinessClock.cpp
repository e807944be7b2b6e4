/*
 * Holds one shared business date and time, set to the current time on first access.
 */
#include "common/BusinessClock.h"

namespace {
QDateTime& businessClock()
{
    static QDateTime value = QDateTime::currentDateTime();
    return value;
}
} // namespace

QDateTime BusinessDateTime() { return businessClock(); }

void SetBusinessDateTime(const QDateTime& value) { businessClock() = value; }
