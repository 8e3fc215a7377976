// A normal run of the program keeps the terminal quiet: its progress traces (the load, the save
// of every stamp, "[スレッド完了]" every minute) show only when TALLYPORT_TRACE asks for them, and
// the caught failures show either way.
#include "station_process.h"

#include <csignal>
#include <gtest/gtest.h>

using namespace StationProcessTest;

namespace {

struct Case
{
    const char* name;
    const char* trace; // TALLYPORT_TRACE, or null for none
    bool progressShown;
};

class ProgramTraces : public ::testing::TestWithParam<Case>
{
};

TEST_P(ProgramTraces, ProgressOnlyWhenAskedFor)
{
    const Case& c = GetParam();
    StationProcess station;
    ASSERT_TRUE(station.WriteRegister());
    // As a user starts it: no logging rules of the test's own.
    station.Environment().remove(QStringLiteral("QT_LOGGING_RULES"));
    if (c.trace)
        station.Environment().insert(QStringLiteral("TALLYPORT_TRACE"), QString::fromLatin1(c.trace));
    else
        station.Environment().remove(QStringLiteral("TALLYPORT_TRACE"));
    ASSERT_TRUE(station.Start());
    ASSERT_TRUE(station.StampEntry()) << station.Log().constData();
    ASSERT_TRUE(station.Signal(SIGTERM));
    ASSERT_TRUE(station.WaitForEnd(30000)) << station.Log().constData();

    const QByteArray& log = station.Log();
    EXPECT_EQ(log.contains("debug tallyport: Load Complete"), c.progressShown) << log.constData();
    EXPECT_EQ(log.contains("debug tallyport: Save Complete"), c.progressShown) << log.constData();
    if (!c.progressShown)
        EXPECT_FALSE(log.contains("debug tallyport")) << log.constData();
}

INSTANTIATE_TEST_SUITE_P(Switch, ProgramTraces,
                         ::testing::Values(Case{"Unset", nullptr, false}, Case{"Off", "0", false},
                                           Case{"On", "1", true}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
