#pragma once

#include <cstdint>

// Shared enumerations. Where the data file holds one, it is stored as one byte holding the
// ordinal, so the values below are part of the file format.

enum thStampMode : std::uint8_t
{
    smWorkStart = 0,
    smWorkFinish = 1,
    smRestStart = 2,
    smRestFinish = 3
};

enum thResultSendMail : std::uint8_t
{
    rsNone = 0,
    rsWorkStartFail = 1,
    rsWorkStartSuccess = 2,
    rsWorkFinishFail = 3,
    rsWorkFinishSuccess = 4,
    rsWorkBothFail = 5,
    rsWorkBothSuccess = 6
};

enum thInputMode : std::uint8_t
{
    imAdd = 0,
    imEdit = 1,
    imDelete = 2,
    imInit = 3
};

enum thOutputTarget : std::uint8_t
{
    otCSVFile = 0,
    otPrinter = 1
};
enum thOutputType : std::uint8_t
{
    otNotCalculation = 0,
    otCalculation = 1
};
enum thPrintTarget : std::uint8_t
{
    ptWorkTimeInfo = 0,
    ptUserInfo = 1
};

enum thCsvTimeFormat : std::uint8_t
{
    tf60 = 0,
    tf10 = 1
};
enum thWorkTimeRoundTiming : std::uint8_t
{
    rtDay = 0,
    rtMonth = 1
};
enum thWorkTimeFractionProcess : std::uint8_t
{
    fpTrunc = 0,
    fpCeil = 1
};
// cd_01 .. cd_30 are the day numbers 1 .. 30; only the two ends are named here.
enum thWorkTimeClosingDay : std::uint8_t
{
    cd_EndOfMonth = 0,
    cd_01 = 1,
    cd_30 = 30
};
