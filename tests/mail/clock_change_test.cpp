// Stored times are calendar values. Where the clocks change (here Berlin: 2024-03-31 skips
// 02:00-03:00, 2024-10-27 has 02:00-03:00 twice) a time inside the skipped hour still shows in
// every text made from it: lists, CSV files and the keywords of notices.
#include "mail/ThMailClients.h"
#include "records/DateTime.h"
#include "records/ThTimeRecorder.h"
#include "records/UnitCommonProcess.h"

#include <gtest/gtest.h>

namespace {

TEST(ClockChange, TheTestRunsWhereAnHourIsSkipped)
{
    // Otherwise the cases below would prove nothing.
    ASSERT_FALSE(QDateTime(QDate(2024, 3, 31), QTime(2, 30)).isValid())
        << "TZ=Europe/Berlin is not in effect";
}

TEST(ClockChange, TimesInsideTheChangeFormatLikeAnyOther)
{
    struct Case
    {
        QDate date;
        QTime time;
        const char* dateTimeText;
        const char16_t* weekday;
    };
    const Case cases[] = {
        {QDate(2024, 3, 31), QTime(2, 0), "2024/03/31 02:00", u"日"},  // first skipped minute
        {QDate(2024, 3, 31), QTime(2, 30), "2024/03/31 02:30", u"日"}, // inside the skipped hour
        {QDate(2024, 3, 31), QTime(2, 59), "2024/03/31 02:59", u"日"},
        {QDate(2024, 3, 31), QTime(3, 0), "2024/03/31 03:00", u"日"},
        {QDate(2024, 10, 27), QTime(2, 30), "2024/10/27 02:30", u"日"}, // the hour that repeats
        {QDate(2024, 5, 7), QTime(8, 45), "2024/05/07 08:45", u"火"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dateTimeText);
        const TDateTime value = DateTime::EncodeDateTime(c.date.year(), c.date.month(), c.date.day(),
                                                         c.time.hour(), c.time.minute());
        const QString expected = QString::fromLatin1(c.dateTimeText);
        EXPECT_EQ(FormatDateTimeText(value), expected);
        EXPECT_EQ(FormatDateText(value), expected.left(10));
        EXPECT_EQ(FormatTimeText(value), expected.mid(11));
        EXPECT_EQ(JapaneseWeekdayName(value), QString::fromUtf16(c.weekday));
        EXPECT_EQ(DateTime::CalendarDate(value), c.date);
        EXPECT_EQ(DateTime::CalendarTime(value), c.time);

        // A local date-time with these fields (invalid to Qt inside the gap) gives the same
        // value, and the value gives the fields back.
        EXPECT_DOUBLE_EQ(DateTime::FromQDateTime(QDateTime(c.date, c.time)), value);
        EXPECT_DOUBLE_EQ(DateTime::FromCalendar(c.date, c.time), value);
    }
}

TEST(ClockChange, NoticeKeywordsOfAStampInTheSkippedHour)
{
    TThTimeRecorder recorder(QStringLiteral("s"), QStringLiteral("b"));
    TThMailClientsImpl::Install(recorder);
    TThUserInfo user;
    user.SetUserID(QStringLiteral("S0001"));
    user.SetUserName(QStringLiteral("髙橋"));
    const TDateTime stamp = DateTime::EncodeDateTime(2024, 3, 31, 2, 15);
    EXPECT_EQ(recorder.ReplaceMailKeyword(QStringLiteral("#NAME# #IO# #DATE#(#WEEK#) #TIME#"), user,
                                          smWorkStart, stamp),
              QStringLiteral("髙橋 入室 2024/03/31(日) 02:15"));
}

} // namespace
