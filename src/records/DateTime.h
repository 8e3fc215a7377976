#pragma once

#include <QDateTime>
#include <QString>
#include <functional>

// A point in time as the data file stores it: days since 1899-12-30 with the time of day as
// the fraction, local time; 0 means "not set".
using TDateTime = double;

namespace DateTime {

constexpr double MSecsPerDay = 86400000.0;

// A stored value is a calendar date and a wall-clock time, not an instant: 02:30 on the day
// the clocks skip from 02:00 to 03:00 is as good a value as any. Negative day counts follow
// the classic convention in which the fraction is the time of day regardless of the sign.

// The date and the time of day a value names, with no time zone involved. Use these to show,
// format or edit a stored value.
QDate CalendarDate(TDateTime value);
QTime CalendarTime(TDateTime value);
// The value of a date and a time of day; an invalid date gives 0 (not set).
TDateTime FromCalendar(const QDate& date, const QTime& time);

// The fields of dt as it states them (a local date-time: the wall clock) <-> day count.
// FromQDateTime takes a local date-time's fields even where Qt calls the time invalid
// because the clocks skip it; another time spec is converted to local time first.
TDateTime FromQDateTime(const QDateTime& dt);
// A local date-time for comparing with the clock. Inside a skipped hour it is invalid, so
// never format or edit a value through it: CalendarDate/CalendarTime hold what it names.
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
