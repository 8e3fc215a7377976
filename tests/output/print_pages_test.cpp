// The printed pages: page counts and breaks, the grid and texts measured on the pixels of a
// page printed to PDF and rasterised by poppler, and the fitting of long texts into a cell.
#include "PrintTestSupport.h"
#include "output/PrintPages.h"
#include "output/ThPrintManager.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace printtest;

namespace {

std::vector<int> RowsPerPage(const TThPrintManager& pages)
{
    std::vector<int> rows;
    for (int i = 0; i < pages.Count(); ++i)
        rows.push_back(static_cast<int>(pages.GetItem(i)->Lines().size()));
    return rows;
}

struct PageCase
{
    const char* name;
    QStringList lines;
    thPrintTarget target;
    thOutputType type;
    std::vector<int> rows;
};

} // namespace

TEST(PrintPages, CountsAndBreaks)
{
    const QStringList a3b40 = WorkTimeLines(3, QStringLiteral("A")) + WorkTimeLines(40, QStringLiteral("B"));
    const QStringList caseDiffers =
        WorkTimeLines(2, QStringLiteral("abc")) + WorkTimeLines(2, QStringLiteral("ABC"));
    const std::vector<PageCase> cases{
        {"34 as listed", WorkTimeLines(34), ptWorkTimeInfo, otNotCalculation, {34}},
        {"35 as listed", WorkTimeLines(35), ptWorkTimeInfo, otNotCalculation, {34, 1}},
        {"none", {}, ptWorkTimeInfo, otNotCalculation, {}},
        {"grouped A3 B40", a3b40, ptWorkTimeInfo, otCalculation, {3, 34, 6}},
        {"as listed A3 B40", a3b40, ptWorkTimeInfo, otNotCalculation, {34, 9}},
        {"grouped IDs differing in case", caseDiffers, ptWorkTimeInfo, otCalculation, {2, 2}},
        {"grouped one user 68", WorkTimeLines(68), ptWorkTimeInfo, otCalculation, {34, 34}},
        {"users 35", UserLines(35), ptUserInfo, otCalculation, {34, 1}},
        {"users 1", UserLines(1), ptUserInfo, otNotCalculation, {1}},
    };
    for (const PageCase& c : cases) {
        SCOPED_TRACE(c.name);
        TThPrintManager pages;
        int counted = 0;
        if (c.target == ptWorkTimeInfo) {
            MakeWorkTimeInfoPages(c.lines, c.type, true, pages);
            counted = GetWorkTimeInfoPageCount(c.lines, c.type);
        } else {
            MakeUserInfoPages(c.lines, true, pages);
            counted = GetUserInfoPageCount(c.lines);
        }
        EXPECT_EQ(RowsPerPage(pages), c.rows);
        EXPECT_EQ(counted, pages.Count());
        for (int i = 0; i < pages.Count(); ++i) {
            EXPECT_EQ(pages.GetItem(i)->PageNumber(), i + 1);
            EXPECT_EQ(pages.GetItem(i)->PageCount(), pages.Count());
            EXPECT_EQ(pages.GetItem(i)->PrintTarget(), c.target);
        }
    }

    // A new build replaces the pages of the last one.
    TThPrintManager pages;
    MakeWorkTimeInfoPages(WorkTimeLines(70), otNotCalculation, true, pages);
    MakeUserInfoPages(UserLines(2), false, pages);
    ASSERT_EQ(pages.Count(), 1);
    EXPECT_FALSE(pages.GetItem(0)->PrintPageNumber());
}

TEST(PrintPages, FieldsSplitBackWithDoubledQuotes)
{
    const QStringList fields =
        SplitPrintLine(CsvLine({QStringLiteral("a\"b"), QStringLiteral("x, y"), QString()}));
    EXPECT_EQ(fields, (QStringList{QStringLiteral("a\"b"), QStringLiteral("x, y"), QString(), QString()}));
}

// Pixels of the pages printed to PDF at 150 dpi: bands, lines, header texts, page numbers.
class PrintedPageGeometry : public ::testing::Test
{
protected:
    static constexpr int kDpi = 150;

    QList<QImage> PrintAndRasterise(const TThPrintManager& pages)
    {
        const QString pdf = FDir.filePath(QStringLiteral("pages.pdf"));
        QString error;
        EXPECT_TRUE(PrintToPdf(pages, pdf, error)) << error.toStdString();
        const QList<QImage> images = Rasterise(pdf, kDpi, error);
        EXPECT_EQ(images.size(), pages.Count()) << error.toStdString();
        return images;
    }

    static int Px(double mm) { return MmToPx(mm, kDpi); }
    static QRgb At(const QImage& image, double xMm, double yMm) { return image.pixel(Px(xMm), Px(yMm)); }

    static bool Near(QRgb c, int r, int g, int b)
    {
        return std::abs(qRed(c) - r) <= 4 && std::abs(qGreen(c) - g) <= 4 && std::abs(qBlue(c) - b) <= 4;
    }
    // A dark vertical line within half a millimetre of x, in the middle of band.
    static bool VerticalLineAt(const QImage& image, double xMm, int band)
    {
        const int y = Px(17.5 + 5 * band);
        return DarkPixels(image, QRect(Px(xMm - 0.5), y, Px(1.0), 1), 160) > 0;
    }

    QTemporaryDir FDir;
};

TEST_F(PrintedPageGeometry, StampRecordPages)
{
    TThPrintManager pages;
    MakeWorkTimeInfoPages(WorkTimeLines(35), otNotCalculation, true, pages);
    const QList<QImage> images = PrintAndRasterise(pages);
    ASSERT_EQ(images.size(), 2);
    for (const QImage& image : images) {
        // A4 landscape.
        EXPECT_NEAR(image.width(), Px(297), 2);
        EXPECT_NEAR(image.height(), Px(210), 2);
        // Bands alternate from the header band on: left of the first cell box, where no text is.
        for (int band = 0; band < 35; ++band) {
            const QRgb c = At(image, 15.5, 17.5 + 5 * band);
            if (band % 2 == 0)
                EXPECT_TRUE(Near(c, 0xE5, 0xE7, 0xE1)) << "band " << band << " " << std::hex << c;
            else
                EXPECT_TRUE(Near(c, 0xFF, 0xFF, 0xFF)) << "band " << band << " " << std::hex << c;
        }
        // The grid's lines: every column border, and nothing right of the grid.
        for (double x : {15.0, 39.0, 63.0, 87.0, 113.0, 123.0, 149.0, 159.0, 203.0, 247.0, 284.0})
            EXPECT_TRUE(VerticalLineAt(image, x, 3)) << "border " << x;
        EXPECT_FALSE(VerticalLineAt(image, 290, 3));
        EXPECT_TRUE(DarkPixels(image, QRect(Px(100), Px(15) - 2, Px(5), 4), 160) > 0) << "top line";
        EXPECT_TRUE(DarkPixels(image, QRect(Px(100), Px(190) - 2, Px(5), 4), 160) > 0) << "bottom line";
        // The header texts in their cells on every page, continuation pages included.
        const double headerBoxes[][2] = {{16, 22},  {40, 22}, {64, 22},  {88, 24},  {114, 8},
                                         {124, 24}, {150, 8}, {160, 42}, {204, 42}, {248, 35}};
        for (const auto& box : headerBoxes)
            EXPECT_GT(DarkPixels(image, QRect(Px(box[0]), Px(15.5), Px(box[1]), Px(4))), 0)
                << "header at " << box[0];
    }
    // Page 1 is full, page 2 holds one row: row 2 of page 2 is empty.
    EXPECT_GT(DarkPixels(images[0], QRect(Px(248), Px(15 + 5 * 34), Px(30), Px(5)), 128), 0);
    EXPECT_GT(DarkPixels(images[1], QRect(Px(248), Px(15 + 5 * 1) + 2, Px(30), Px(5) - 4), 128), 0);
    EXPECT_EQ(DarkPixels(images[1], QRect(Px(248), Px(15 + 5 * 2) + 2, Px(30), Px(5) - 4), 128), 0);

    // The page number stands centred under the grid, its box ending at 195 mm.
    for (const QImage& image : images) {
        const QRect number =
            DarkBounds(image, QRect(0, Px(190.6), image.width(), image.height() - Px(190.6)));
        ASSERT_FALSE(number.isEmpty());
        EXPECT_NEAR(number.center().x(), Px((15 + 284) / 2.0), Px(1.5));
        EXPECT_LE(number.bottom(), Px(195.2));
        EXPECT_GE(number.bottom(), Px(193));
        EXPECT_GE(number.top(), Px(191));
    }
}

TEST_F(PrintedPageGeometry, UserPagesWithoutPageNumbers)
{
    TThPrintManager pages;
    MakeUserInfoPages(UserLines(3), false, pages);
    const QList<QImage> images = PrintAndRasterise(pages);
    ASSERT_EQ(images.size(), 1);
    const QImage& image = images[0];
    for (double x : {15.0, 45.0, 75.0, 105.0, 140.0, 211.0, 282.0})
        EXPECT_TRUE(VerticalLineAt(image, x, 2)) << "border " << x;
    // No stamp-record borders, no cells right of the user grid.
    for (double x : {39.0, 113.0, 284.0})
        EXPECT_FALSE(VerticalLineAt(image, x, 5)) << "border " << x;
    // Card IDs in the fourth column.
    EXPECT_GT(DarkPixels(image, QRect(Px(106), Px(20.5), Px(30), Px(4))), 0);
    // Nothing at all below the grid.
    EXPECT_EQ(DarkPixels(image, QRect(0, Px(190.6), image.width(), image.height() - Px(190.6)), 200), 0);
}

// Rendered at one pixel per unit: the ink of a cell's text.
TEST(PrintPages, LongTextShrinksOnlyItsOwnCellThenIsCut)
{
    const QString wide = QString(60, QLatin1Char('W'));
    const QString huge = QString(3000, QLatin1Char('W'));
    const QStringList lines{
        CsvLine({QStringLiteral("U1"), QStringLiteral("名"), QStringLiteral("G"), QString(), QString(),
                 QString(), QString(), wide, QStringLiteral("WWW"), QStringLiteral("WWW")}),
        CsvLine({QStringLiteral("U1"), QStringLiteral("名"), QStringLiteral("G"), QString(), QString(),
                 QString(), QString(), huge, QStringLiteral("WWW"), QString()})};
    TThPrintManager pages;
    MakeWorkTimeInfoPages(lines, otNotCalculation, false, pages);
    ASSERT_EQ(pages.Count(), 1);
    const QImage image = RenderPage(*pages.GetItem(0), QSize(3508, 2480));
    auto cell = [](double xMm, int row, double widthMm) {
        return QRect(PageUnits(xMm), PageUnits(15 + 5 * row) + 3, PageUnits(widthMm), PageUnits(5) - 6);
    };
    const QRect shrunk = DarkBounds(image, cell(160, 1, 42));
    const QRect normal = DarkBounds(image, cell(204, 1, 42));
    const QRect next = DarkBounds(image, cell(248, 1, 35));
    ASSERT_FALSE(shrunk.isEmpty());
    ASSERT_FALSE(normal.isEmpty());
    EXPECT_LT(shrunk.height(), normal.height() * 3 / 4);
    EXPECT_EQ(next.height(), normal.height()) << "the next cell starts again at the page's size";
    // It fits the cell box: 160 mm to 202 mm.
    EXPECT_GE(shrunk.left(), PageUnits(160) - 1);
    EXPECT_LE(shrunk.right(), PageUnits(202) + 1);

    // Too wide even at the smallest size: cut, and nothing leaves the box.
    // At one unit high the text is a faint line: anything darker than the band counts.
    const QRect cut = DarkBounds(image,
                                 QRect(PageUnits(159.5) + 2, PageUnits(25) + 3,
                                       PageUnits(203) - PageUnits(159.5) - 4, PageUnits(5) - 6),
                                 215);
    ASSERT_FALSE(cut.isEmpty());
    EXPECT_LE(cut.right(), PageUnits(202) + 1);
    EXPECT_GT(cut.width(), PageUnits(30)) << "cut text still fills the box";
}

// A printer that cannot start the document answers false; the routine reports it instead of
// passing the print off as done.
TEST(PrintPages, APrinterThatCannotStartIsReported)
{
    TThPrintManager pages;
    MakeUserInfoPages(UserLines(2), true, pages);
    QString error;
    EXPECT_FALSE(PrintToPdf(pages, QStringLiteral("/nonexistent-folder/pages.pdf"), error));
    EXPECT_TRUE(error.startsWith(QStringLiteral("印刷に失敗しました"))) << error.toStdString();
}
