#pragma once

#include <QDateTime>
#include <QString>

#include <functional>

// A point in time as the data file stores it: days since 1899-12-30 with the time of day as
// the fraction, local time; 0 means "not set".
using TDateTime = double;

namespace DateTime {

constexpr double MSecsPerDay = 86400000.0;

// Local date-time <-> day count. Negative day counts follow the classic convention in which
// the fraction is the time of day regardless of the sign.
TDateTime FromQDateTime(const QDateTime& dt);
QDateTime ToQDateTime(TDateTime value);
TDateTime EncodeDateTime(int year, int month, int day, int hour = 0, int minute = 0, int second = 0,
                         int msec = 0);

// The one clock of the program. Nothing else asks the system for the time, so tests can set it.
QDateTime CurrentDateTime();
TDateTime Now();
using ClockFunction = std::function<QDateTime()>;
// Replaces the clock; an empty function restores the system clock.
void SetClock(ClockFunction clock);

// Elapsed time as "ss.zzz" (seconds of the minute, milliseconds), the form of the load/save traces.
QString FormatElapsed(qint64 msecs);

} // namespace DateTime
