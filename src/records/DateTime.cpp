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

} // namespace

TDateTime FromQDateTime(const QDateTime& dt)
{
    if (!dt.isValid())
        return 0;
    const QDateTime local = dt.toLocalTime();
    const double days = static_cast<double>(kEpoch.daysTo(local.date()));
    const double frac = local.time().msecsSinceStartOfDay() / MSecsPerDay;
    return days >= 0 ? days + frac : days - frac;
}

QDateTime ToQDateTime(TDateTime value)
{
    const double whole = std::trunc(value);
    double frac = std::fabs(value - whole);
    auto msecs = static_cast<qint64>(std::llround(frac * MSecsPerDay));
    qint64 days = static_cast<qint64>(whole);
    if (msecs >= static_cast<qint64>(MSecsPerDay)) {
        msecs -= static_cast<qint64>(MSecsPerDay);
        days += 1;
    }
    const QDate date = kEpoch.addDays(days);
    return QDateTime(date, QTime::fromMSecsSinceStartOfDay(static_cast<int>(msecs)));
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
