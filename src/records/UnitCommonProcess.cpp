#include "records/UnitCommonProcess.h"

#include <QDir>
#include <QFileInfo>
#include <cmath>

QString QuoteText(const QString& text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

QString IncludeTrailingPathDelimiter(const QString& dir)
{
    return dir.endsWith(QLatin1Char('/')) ? dir : dir + QLatin1Char('/');
}

void FindFilesByExtension(const QString& dir, const QString& ext, QStringList& list, bool recurse)
{
    QString e = ext;
    if (e.startsWith(QLatin1Char('.')))
        e.remove(0, 1);
    const QString suffix = QLatin1Char('.') + e;
    const QString base = IncludeTrailingPathDelimiter(dir);

    const QDir d(dir);
    const QFileInfoList entries =
        d.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::NoSort);
    for (const QFileInfo& fi : entries) {
        if (!fi.fileName().endsWith(suffix, Qt::CaseInsensitive))
            continue;
        if (fi.isDir()) {
            if (recurse)
                FindFilesByExtension(base + fi.fileName(), e, list, recurse);
            continue;
        }
        list.append(base + fi.fileName());
    }
}

double GetIntPart(double x)
{
    return std::trunc(x);
}

double GetFracPart(double x)
{
    return x - GetIntPart(x);
}

int MillimetresToPixels(int dpi, double mm)
{
    const double exact = mm / 25.4 * dpi;
    const double lower = std::floor(exact);
    const double rest = exact - lower;
    double rounded = lower;
    if (rest > 0.5 || (rest == 0.5 && std::fmod(lower, 2.0) != 0.0))
        rounded = lower + 1.0;
    return static_cast<int>(rounded);
}

namespace {

// 9999-12-31, the last day a date-time of the data file can name; anything beyond (or not a
// number at all) comes from a damaged value and has no date to show.
constexpr double kLastDay = 2958466.0;

bool hasDate(TDateTime value)
{
    return std::isfinite(value) && std::fabs(value) < kLastDay;
}

// The texts are built from the calendar fields themselves: a stored time is a wall-clock
// time, and one inside the hour the clocks skip has no local instant to format.
QString formatIfSet(TDateTime value, bool withDate, bool withTime)
{
    if (!(value > 0) || !hasDate(value))
        return {};
    // QDate/QTime::toString take "/" and ":" literally, so the text is the same on every locale.
    QString text;
    if (withDate)
        text = DateTime::CalendarDate(value).toString(QStringLiteral("yyyy/MM/dd"));
    if (withDate && withTime)
        text += QLatin1Char(' ');
    if (withTime)
        text += DateTime::CalendarTime(value).toString(QStringLiteral("HH:mm"));
    return text;
}

} // namespace

QString FormatTimeText(TDateTime value)
{
    return formatIfSet(value, false, true);
}

QString FormatDateTimeText(TDateTime value)
{
    return formatIfSet(value, true, true);
}

QString FormatDateText(TDateTime value)
{
    return formatIfSet(value, true, false);
}

QString JapaneseWeekdayName(TDateTime value)
{
    // QDate::dayOfWeek counts Monday = 1 .. Sunday = 7.
    static const char16_t names[7] = {u'月', u'火', u'水', u'木', u'金', u'土', u'日'};
    if (!hasDate(value))
        return {};
    const int day = DateTime::CalendarDate(value).dayOfWeek();
    return day >= 1 && day <= 7 ? QString(QChar(names[day - 1])) : QString();
}

int GetContrastTextColor(int colour)
{
    return colour > 0x777777 ? 0x000000 : 0xFFFFFF;
}
