/*
 * Checks the shared helpers of the records code: quoting of text, file search by extension,
 * splitting numbers into whole and fractional parts, millimetre-to-pixel conversion, fixed-format
 * date and time texts, Japanese weekday names and the choice of a contrasting text colour. Each
 * test feeds literal inputs and compares the results. The file-search fixture builds a small
 * folder tree in a temporary directory before every test. The date tests switch the locale through
 * a guard member to show that the texts do not follow it.
 */
#include "TestGuards.h"
#include "records/UnitCommonProcess.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace {

// Decodes a UTF-8 literal into a QString; every Japanese literal in these tests goes through here.
QString u(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

TEST(QuoteText, WrapsWithoutDoublingInnerQuotes)
{
    // An inner quote is kept as is rather than doubled: a"b becomes "a"b", five characters. An
    // empty string becomes just the two quotes.
    const QString quoted = QuoteText(u("a\"b"));
    EXPECT_EQ(quoted, u("\"a\"b\""));
    EXPECT_EQ(quoted.size(), 5);
    EXPECT_EQ(QuoteText(QString()), u("\"\""));
    EXPECT_EQ(QuoteText(u("山田, 太郎")), u("\"山田, 太郎\""));
}

class FindFiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        root = tmp.path();
        // Only names ending in a dot plus the extension match. "dat" has no dot and "e.data" has
        // more letters after it, while ".dat" counts even though it is all extension.
        for (const char* name : {"a.dat", "B.DAT", "c.Dat", "d.txt", "e.data", "dat", ".dat"})
            touch(root + "/" + name);
        // A folder whose own name matches is descended; one that does not is not.
        ASSERT_TRUE(QDir(root).mkpath(QStringLiteral("sub.dat/deeper.dat")));
        touch(root + "/sub.dat/x.dat");
        touch(root + "/sub.dat/deeper.dat/y.DAT");
        // The name "plain" does not end in .dat, so its z.dat is found only when the search starts
        // inside it.
        ASSERT_TRUE(QDir(root).mkpath(QStringLiteral("plain")));
        touch(root + "/plain/z.dat");
    }

    static void touch(const QString& path)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    }

    // Sorts the result so the comparison does not depend on the order in which the file system
    // lists entries. The sort is case-sensitive, which puts "/.dat" before "/B.DAT" before
    // "/a.dat".
    QStringList find(const QString& dir, const QString& ext, bool recurse)
    {
        QStringList list;
        FindFilesByExtension(dir, ext, list, recurse);
        list.sort();
        return list;
    }

    QTemporaryDir tmp;
    QString root;
};

TEST_F(FindFiles, MatchesExtensionIgnoringCaseWithoutDescending)
{
    // The extension may be given with or without its dot and in any case; all three calls must
    // give the same list.
    const QStringList expected{root + "/.dat", root + "/B.DAT", root + "/a.dat", root + "/c.Dat"};
    EXPECT_EQ(find(root, u(".dat"), false), expected);
    EXPECT_EQ(find(root, u("dat"), false), expected);
    EXPECT_EQ(find(root + "/", u("DAT"), false), expected); // no doubled delimiter in results
}

TEST_F(FindFiles, DescendsMatchingFoldersOnlyWhenAsked)
{
    const QStringList expected{root + "/.dat",
                               root + "/B.DAT",
                               root + "/a.dat",
                               root + "/c.Dat",
                               root + "/sub.dat/deeper.dat/y.DAT",
                               root + "/sub.dat/x.dat"};
    // Recursion enters sub.dat and deeper.dat because their names match, and skips plain. The path
    // through deeper.dat sorts before x.dat because 'd' is less than 'x'.
    EXPECT_EQ(find(root, u("dat"), true), expected);
}

TEST_F(FindFiles, AppendsToListAndToleratesMissingFolder)
{
    QStringList list{u("kept")};
    // A folder that does not exist adds nothing, and the existing entry stays: the function
    // appends to the list rather than clearing it.
    FindFilesByExtension(root + "/missing", u("dat"), list, true);
    EXPECT_EQ(list, QStringList{u("kept")});
    // The starting folder itself need not match the extension.
    FindFilesByExtension(root + "/plain", u("dat"), list, false);
    EXPECT_EQ(list, (QStringList{u("kept"), root + "/plain/z.dat"}));
}

TEST(NumberParts, IntegerAndFractionKeepTheSign)
{
    struct Case
    {
        double x, intPart, fracPart;
    };
    // Both parts keep the sign, as truncation toward zero does: -1.25 splits into -1.0 and -0.25.
    const Case cases[] = {
        {1.75, 1.0, 0.75}, {-1.25, -1.0, -0.25},    {0.0, 0.0, 0.0},
        {-0.5, 0.0, -0.5}, {45678.5, 45678.0, 0.5}, {-3.0, -3.0, 0.0},
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(GetIntPart(c.x), c.intPart) << c.x;
        EXPECT_DOUBLE_EQ(GetFracPart(c.x), c.fracPart) << c.x;
    }
}

TEST(MillimetresToPixels, RoundsHalvesToEven)
{
    struct Case
    {
        int dpi;
        double mm;
        int pixels;
    };
    // 12.7 mm is exactly half an inch, so odd dpi values land on exact halves.
    const Case cases[] = {
        {300, 10.0, 118}, {300, 25.4, 300}, {600, 25.4, 600}, {96, 0.0, 0},       {1, 12.7, 0},
        {3, 12.7, 2},     {5, 12.7, 2},     {7, 12.7, 4},     {300, 210.0, 2480},
    };
    // Worked values: 10 / 25.4 * 300 = 118.11 gives 118, and 210 mm gives 2480.31, so 2480. Exact
    // halves go to the even neighbour: 0.5 to 0, 1.5 to 2, 2.5 to 2 and 3.5 to 4.
    for (const Case& c : cases)
        EXPECT_EQ(MillimetresToPixels(c.dpi, c.mm), c.pixels) << c.dpi << " dpi, " << c.mm << " mm";
}

class DateTexts : public ::testing::Test
{
protected:
    LocaleGuard FLocale;
};

TEST_F(DateTexts, FixedSeparatorsOnEveryLocale)
{
    // The 59 seconds must not carry into the minute, so the time still reads 07:08.
    const TDateTime t = DateTime::EncodeDateTime(2024, 3, 5, 7, 8, 59);
    // Locales whose own separators, digits or clocks differ must not change these texts.
    for (const QLocale& locale :
         {QLocale(QLocale::Japanese, QLocale::Japan), QLocale(QLocale::German, QLocale::Germany),
          QLocale(QLocale::Arabic, QLocale::Egypt), QLocale(QLocale::English, QLocale::UnitedStates)}) {
        SCOPED_TRACE(locale.name().toStdString());
        FLocale.Set(locale);
        EXPECT_EQ(FormatTimeText(t), u("07:08"));
        EXPECT_EQ(FormatDateTimeText(t), u("2024/03/05 07:08"));
        EXPECT_EQ(FormatDateText(t), u("2024/03/05"));
        EXPECT_EQ(FormatTimeText(DateTime::EncodeDateTime(2024, 12, 31, 23, 5)), u("23:05"));
    }
}

TEST_F(DateTexts, NotSetGivesEmptyText)
{
    // Zero, negative values, NaN and a value far beyond any date all count as not set, and each
    // formatter gives an empty text for them.
    for (const double v : {0.0, -1.5, -0.25, std::numeric_limits<double>::quiet_NaN(), 1e300}) {
        EXPECT_EQ(FormatTimeText(v), QString()) << v;
        EXPECT_EQ(FormatDateTimeText(v), QString()) << v;
        EXPECT_EQ(FormatDateText(v), QString()) << v;
    }
    // Day 0 is 1899-12-30, so 1.0 prints as 1899/12/31, and 2.0 plus half a millisecond still
    // prints as midnight of 1900/01/01.
    EXPECT_EQ(FormatDateTimeText(1.0), u("1899/12/31 00:00"));
    EXPECT_EQ(FormatDateTimeText(0.5 / 86400000.0 + 2.0), u("1900/01/01 00:00"));
}

TEST_F(DateTexts, JapaneseWeekdayWhateverTheLocale)
{
    FLocale.Set(QLocale(QLocale::English, QLocale::UnitedStates));
    // 2024-03-03 is a Sunday.
    const char* const names[7] = {"日", "月", "火", "水", "木", "金", "土"};
    // Day i after Sunday 2024-03-03 must give the i-th name in the table.
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(JapaneseWeekdayName(DateTime::EncodeDateTime(2024, 3, 3 + i, 12, 30)), u(names[i])) << i;
    // Day 0 (1899-12-30) is a Saturday; a time that is not set still names it.
    EXPECT_EQ(JapaneseWeekdayName(0), u("土"));
    EXPECT_EQ(JapaneseWeekdayName(std::numeric_limits<double>::quiet_NaN()), QString());
}

TEST(GetContrastTextColor, ComparesTheRawColourValue)
{
    struct Case
    {
        int colour, text;
    };
    const Case cases[] = {
        {0x777777, 0xFFFFFF},
        {0x777778, 0x000000},
        {0xFFFFFF, 0x000000},
        {0x000000, 0xFFFFFF},
        {0xFF0000, 0x000000},                     // pure blue: black text
        {0x0000FF, 0xFFFFFF},                     // pure red: white text
        {static_cast<int>(0x8000000F), 0xFFFFFF}, // a system colour value is negative
    };
    // The colour is compared as a plain integer: 0x777777 and below, including a negative value,
    // get white text, while 0x777778 and above get black.
    for (const Case& c : cases)
        EXPECT_EQ(GetContrastTextColor(c.colour), c.text) << std::hex << c.colour;
}

} // namespace
