#include "records/DateTime.h"

#include <QMutex>
#include <QMutexLocker>
#include <cmath>

namespace DateTime {
namespace {

const QDate kEpoch(1899, 12, 30);

QMutex& clockMutex()
{
    static QMutex m;
    return m;
}

ClockFunction& clockFunction()
{
    static ClockFunction f;
    return f;
}

// The whole days and the milliseconds of the day a value names; false for a value that names
// no day (not a number, or beyond any calendar, as only damage makes it).
bool Split(TDateTime value, qint64& days, int& msecs)
{
    if (!std::isfinite(value) || std::fabs(value) > 1e12)
        return false;
    const double whole = std::trunc(value);
    const double frac = std::fabs(value - whole);
    auto ms = static_cast<qint64>(std::llround(frac * MSecsPerDay));
    days = static_cast<qint64>(whole);
    if (ms >= static_cast<qint64>(MSecsPerDay)) {
        ms -= static_cast<qint64>(MSecsPerDay);
        days += 1;
    }
    msecs = static_cast<int>(ms);
    return true;
}

} // namespace

QDate CalendarDate(TDateTime value)
{
    qint64 days = 0;
    int msecs = 0;
    return Split(value, days, msecs) ? kEpoch.addDays(days) : QDate();
}

QTime CalendarTime(TDateTime value)
{
    qint64 days = 0;
    int msecs = 0;
    return Split(value, days, msecs) ? QTime::fromMSecsSinceStartOfDay(msecs) : QTime();
}

TDateTime FromCalendar(const QDate& date, const QTime& time)
{
    if (!date.isValid())
        return 0;
    const double days = static_cast<double>(kEpoch.daysTo(date));
    const double frac = (time.isValid() ? time.msecsSinceStartOfDay() : 0) / MSecsPerDay;
    return days >= 0 ? days + frac : days - frac;
}

TDateTime FromQDateTime(const QDateTime& dt)
{
    // A local date-time in a skipped hour is invalid to Qt but keeps the fields it was given.
    if (dt.timeSpec() == Qt::LocalTime)
        return FromCalendar(dt.date(), dt.time());
    if (!dt.isValid())
        return 0;
    const QDateTime local = dt.toLocalTime();
    return FromCalendar(local.date(), local.time());
}

QDateTime ToQDateTime(TDateTime value)
{
    return QDateTime(CalendarDate(value), CalendarTime(value));
}

TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second, int msec)
{
    const double days = static_cast<double>(kEpoch.daysTo(QDate(year, month, day)));
    const double frac = (((hour * 60.0 + minute) * 60.0 + second) * 1000.0 + msec) / MSecsPerDay;
    return days >= 0 ? days + frac : days - frac;
}

QDateTime CurrentDateTime()
{
    ClockFunction f;
    {
        QMutexLocker lock(&clockMutex());
        f = clockFunction();
    }
    return f ? f() : QDateTime::currentDateTime();
}

TDateTime Now()
{
    return FromQDateTime(CurrentDateTime());
}

void SetClock(ClockFunction clock)
{
    QMutexLocker lock(&clockMutex());
    clockFunction() = std::move(clock);
}

QString FormatElapsed(qint64 msecs)
{
    if (msecs < 0)
        msecs = 0;
    const qint64 secs = (msecs / 1000) % 60;
    const qint64 ms = msecs % 1000;
    return QStringLiteral("%1.%2").arg(secs, 2, 10, QLatin1Char('0')).arg(ms, 3, 10, QLatin1Char('0'));
}

} // namespace DateTime
