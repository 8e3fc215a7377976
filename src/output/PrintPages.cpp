/*
 * Turns the export's CSV lines into list pages and draws them. The builders walk the lines with
 * WalkPages, which cuts them into pages of at most kRowsPerPage rows, and also at each change of
 * user ID when grouping. Each slice goes to a TThPrintPage together with its page number and the
 * page total. Drawing a page paints the banded grid at millimetre positions turned into page
 * units, then the header row and the data rows. DrawRow gives field i of a split line to cell
 * routine i, and each routine looks up its column box for the kind of page. Each cell fits its
 * text by shrinking the page font and cutting the text, and the font is put back after every cell.
 */
#include "output/PrintPages.h"

#include "output/CsvExport.h"
#include "output/ThPrintManager.h"
#include "platform/CanvasText.h"
#include "records/ThStringList.h"
#include "records/UnitCommonProcess.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPen>
#include <array>

namespace {

// Screen pixels per inch the page fonts are sized for, whatever the device.
constexpr int kFontDpi = 96;

// The cell box of a column in millimetres (left edge and width; the height comes from the row) and
// its alignment codes as DrawTextInBox takes them: the header row uses headerAlign and data rows
// use dataAlign.
struct TColumn
{
    double x;
    double width;
    int headerAlign;
    int dataAlign;
};

// Cell boxes lie 1 mm inside the column borders.
constexpr std::array<TColumn, 10> kWorkTimeColumns{{
    {16, 22, 1, 0},  // ユーザーＩＤ
    {40, 22, 1, 0},  // 氏名
    {64, 22, 1, 0},  // グループ
    {88, 24, 1, 2},  // 入室日時
    {114, 8, 1, 1},  // 曜日
    {124, 24, 1, 2}, // 退室日時
    {150, 8, 1, 1},  // 曜日
    {160, 42, 1, 0}, // メール１
    {204, 42, 1, 0}, // メール２
    {248, 35, 1, 0}, // 備考
}};
// The six columns of a user page, matched index for index by kUserCells; the first box runs from
// 16 to 16 + 28 = 44 mm, between the borders at 15 and 45.
constexpr std::array<TColumn, 6> kUserColumns{{
    {16, 28, 1, 0},  // ユーザーＩＤ
    {46, 28, 1, 0},  // 氏名
    {76, 28, 1, 0},  // グループ
    {106, 33, 1, 0}, // カードＩＤ
    {141, 69, 1, 0}, // メール１
    {212, 69, 1, 0}, // メール２
}};
// The column borders in millimetres, one more than the columns, with the last one as the grid's
// right edge. For example, the first stamp-record box runs from 16 to 16 + 22 = 38 mm, 1 mm inside
// the borders at 15 and 39.
constexpr std::array<double, 11> kWorkTimeBorders{15, 39, 63, 87, 113, 123, 149, 159, 203, 247, 284};
constexpr std::array<double, 7> kUserBorders{15, 45, 75, 105, 140, 211, 282};

// The grid starts 15 mm from the left and top of the sheet. Its 35 bands of 5 mm are the header
// row plus kRowsPerPage (34) data rows, so the grid ends at 15 + 5 × 35 = 190 mm.
constexpr double kGridLeft = 15;
constexpr double kGridTop = 15;
constexpr double kBandHeight = 5;
constexpr int kBands = 35;

// The grid's right edge is the last column border: 284 mm on stamp-record pages and 282 mm on user
// pages.
double GridRight(thPrintTarget target)
{
    return target == ptWorkTimeInfo ? kWorkTimeBorders.back() : kUserBorders.back();
}

// Which column a cell routine draws in on each kind of page (-1: the page has no such cell).
struct TCellColumns
{
    int workTime;
    int user;
};

// Draws text in the box of the column that columns names for this kind of page; a negative index
// draws nothing. Row r's box is 3 mm high and starts at 16 + 5r mm, 1 mm inside its band (row 0:
// 16 to 19 mm inside the band from 15 to 20 mm), and the text is centred vertically (code 1).
void DrawCell(QPainter& canvas, int row, const QString& text, thPrintTarget target, TCellColumns columns)
{
    const int index = target == ptWorkTimeInfo ? columns.workTime : columns.user;
    if (index < 0)
        return;
    const TColumn& c = target == ptWorkTimeInfo ? kWorkTimeColumns[static_cast<size_t>(index)]
                                                : kUserColumns[static_cast<size_t>(index)];
    DrawTextInBox(canvas, text, c.x, 16 + kBandHeight * row, c.width, 3,
                  row == 0 ? c.headerAlign : c.dataAlign, 1);
}

using TCellRoutine = void (*)(QPainter&, int, const QString&, thPrintTarget);

// The cell routines in the order of the CSV fields. DrawRow gives field i to routine i, so this
// order and each routine's column index have to follow the export's field order.
constexpr std::array<TCellRoutine, 10> kWorkTimeCells{
    DrawCellUserID,     DrawCellUserName,       DrawCellGroupName, DrawCellWorkStart, DrawCellWorkStartWeek,
    DrawCellWorkFinish, DrawCellWorkFinishWeek, DrawCellMail_1,    DrawCellMail_2,    DrawCellEtc};
constexpr std::array<TCellRoutine, 6> kUserCells{DrawCellUserID, DrawCellUserName, DrawCellGroupName,
                                                 DrawCellCardID, DrawCellMail_1,   DrawCellMail_2};

// A line with fewer fields than routines leaves the remaining cells empty, because
// QStringList::value returns an empty string past the end; fields beyond the routines are not
// drawn.
void DrawRow(QPainter& canvas, int row, const QString& line, thPrintTarget target)
{
    const QStringList fields = SplitPrintLine(line);
    if (target == ptWorkTimeInfo) {
        for (size_t i = 0; i < kWorkTimeCells.size(); ++i)
            kWorkTimeCells[i](canvas, row, fields.value(static_cast<qsizetype>(i)), target);
    } else {
        for (size_t i = 0; i < kUserCells.size(); ++i)
            kUserCells[i](canvas, row, fields.value(static_cast<qsizetype>(i)), target);
    }
}

// Paints one page between save and restore, so the caller's pen, brush and font come back
// unchanged. Band 0 (the header row) and every even band are tinted, and the odd bands are white.
// The loop's last pass, where i equals kBands, only draws the grid's bottom line.
void DrawPage(QPainter& canvas, thPrintTarget target, const QStringList& lines, bool printPageNumber,
              int pageNumber, int pageCount)
{
    canvas.save();
    const int left = PageUnits(kGridLeft);
    const int right = PageUnits(GridRight(target));
    canvas.setPen(QPen(Qt::black, 2, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
    canvas.setFont(PageFont(kCellFontSize));

    // Each line after the fill of the band below it, so every line stays visible.
    const QColor band(0xE5, 0xE7, 0xE1);
    for (int i = 0; i <= kBands; ++i) {
        const int y = PageUnits(kGridTop + kBandHeight * i);
        if (i < kBands) {
            const int bottom = PageUnits(kGridTop + kBandHeight * (i + 1));
            canvas.fillRect(QRect(left, y, right - left, bottom - y), i % 2 == 1 ? QColor(Qt::white) : band);
        }
        canvas.drawLine(left, y, right, y);
    }
    const int top = PageUnits(kGridTop);
    const int bottom = PageUnits(kGridTop + kBandHeight * kBands);
    // At each column border, a vertical line from the grid's top line to its bottom line.
    auto drawBorders = [&](const auto& borders) {
        for (double x : borders)
            canvas.drawLine(PageUnits(x), top, PageUnits(x), bottom);
    };
    if (target == ptWorkTimeInfo)
        drawBorders(kWorkTimeBorders);
    else
        drawBorders(kUserBorders);

    canvas.setBrush(Qt::NoBrush);
    DrawRow(canvas, 0, PrintHeaderLine(target), target);
    // Lines past kRowsPerPage are ignored, so a page never draws more than its 34 data rows.
    for (qsizetype i = 0; i < lines.size() && i < kRowsPerPage; ++i)
        DrawRow(canvas, static_cast<int>(i) + 1, lines.at(i), target);

    if (printPageNumber) {
        // The page number uses the larger size 33; restore brings back the caller's font
        // afterwards.
        canvas.setFont(PageFont(kPageNumberFontSize));
        DrawPageNumber(canvas, pageNumber, pageCount, target);
    }
    canvas.restore();
}

// The user ID of a line is its first field, or empty when the line has no fields.
QString FirstField(const QString& line)
{
    return SplitPrintLine(line).value(0);
}

// Collects lines into pages: a page is complete after 34 rows, and, when grouping, before a
// line whose user ID differs from the previous line's. The counting and the building walk the
// lines the same way, so their page counts agree.
template <typename PageDone> void WalkPages(const QStringList& lines, bool grouped, PageDone pageDone)
{
    // first is the index of the current page's first line, and rows is the number of lines
    // gathered for that page before line i.
    qsizetype first = 0;
    QString previousId;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const qsizetype rows = i - first;
        if (grouped) {
            QString id = FirstField(lines.at(i));
            if (rows == kRowsPerPage || (rows > 0 && id != previousId)) {
                pageDone(first, rows);
                first = i;
            }
            previousId = std::move(id);
        } else if (rows == kRowsPerPage) {
            pageDone(first, rows);
            first = i;
        }
    }
    // The last page, which may be partial; empty input makes no page at all.
    if (lines.size() > first)
        pageDone(first, lines.size() - first);
}

// When not grouping, the count is the ceiling of lines / 34, with no walk: 35 lines give (35 + 33)
// / 34 = 2, and no lines give 0, the same as WalkPages would produce.
int CountPages(const QStringList& lines, bool grouped)
{
    if (!grouped)
        return static_cast<int>((lines.size() + kRowsPerPage - 1) / kRowsPerPage);
    int count = 0;
    WalkPages(lines, true, [&](qsizetype, qsizetype) { ++count; });
    return count;
}

// The pages are counted first so that every page is built knowing the total it shows as m in "( n
// / m )". The pages are numbered from 1 in the order the walk produces them.
void MakePages(const QStringList& lines, thPrintTarget target, bool grouped, bool printPageNumber,
               TThPrintManager& pages)
{
    pages.Clear();
    const int pageCount = CountPages(lines, grouped);
    pages.Reserve(static_cast<size_t>(pageCount));
    int pageNumber = 1;
    WalkPages(lines, grouped, [&](qsizetype first, qsizetype rows) {
        pages.Add(std::make_unique<TThPrintPage>(target, lines.mid(first, rows), printPageNumber, pageNumber,
                                                 pageCount));
        ++pageNumber;
    });
}

} // namespace

QString PrintHeaderLine(thPrintTarget target)
{
    return target == ptWorkTimeInfo ? WorkTimeInfoCsvHeader() : UserInfoCsvHeader();
}

// Example: the grid's left edge at 15 mm is 15 × 300 / 25.4 ≈ 177.2, which gives 177 units.
int PageUnits(double mm)
{
    return MillimetresToPixels(kPrintDpi, mm);
}

namespace {

// Windows rounds a point size to whole pixels: size × 96 / 72, halves away from zero.
int FontPixels(int size)
{
    // Rounds size × 96 / 72 with halves going up, in integers: size 25 gives (4800 + 72) / 144 =
    // 33, and size 33 gives (6336 + 72) / 144 = 44.
    return (size * kFontDpi * 2 + 72) / (72 * 2);
}

} // namespace

QFont PageFont(int size)
{
    QFont font;
    font.setFamilies({QStringLiteral("ＭＳ ゴシック"), QStringLiteral("IPAGothic")});
    font.setStyleHint(QFont::Monospace);
    // Unhinted outlines measure the same on every device, so the fitting decided for the
    // preview is the fitting on paper.
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setKerning(false);
    // A size below 1 is raised to 1 before it is turned into pixels.
    font.setPixelSize(FontPixels(std::max(size, 1)));
    return font;
}

// Inverts FontPixels from the font's pixel size. It starts at pixels × 72 / 96, truncated, then
// steps up while that size gives too few pixels and down while it gives too many. For 33 pixels,
// size 24 gives only 32, so it steps to 25, which gives 33. A font with no pixel size set (Qt
// reports -1) comes out as size 1.
int PageFontSize(const QFont& font)
{
    const int pixels = font.pixelSize();
    int size = std::max(1, pixels * 72 / kFontDpi);
    while (FontPixels(size) < pixels)
        ++size;
    while (size > 1 && FontPixels(size) > pixels)
        --size;
    return size;
}

// width is in page units. The font is lowered one size at a time and measured again after each
// step; at size 1 the loop stops even if the text still overflows, and the rest is left for
// cutting.
void ShrinkPageFontToWidth(QPainter& canvas, int width, const QString& text)
{
    int size = PageFontSize(canvas.font());
    while (size >= 2 && canvas.fontMetrics().horizontalAdvance(text) > width) {
        --size;
        QFont font = canvas.font();
        font.setPixelSize(FontPixels(size));
        canvas.setFont(font);
    }
}

void DrawTextInBox(QPainter& canvas, const QString& text, double x, double y, double width, double height,
                   int hAlign, int vAlign)
{
    const QFont remembered = canvas.font();
    const int left = PageUnits(x);
    const int top = PageUnits(y);
    const int boxWidth = PageUnits(width);
    const int boxHeight = PageUnits(height);

    ShrinkPageFontToWidth(canvas, boxWidth, text);
    QString fitted;
    // Text that is still too wide at the smallest size is cut here to fit boxWidth; cutting can
    // leave an empty string, and then nothing is drawn.
    CutTextToWidth(canvas, boxWidth, text, fitted);

    const int textLeft = GetTextLeftByAlignment(canvas, left, boxWidth, fitted, hAlign);
    const int textTop = GetTextTopByAlignment(canvas, top, boxHeight, fitted, vAlign);
    if (!fitted.isEmpty())
        canvas.drawText(QPointF(textLeft, textTop + canvas.fontMetrics().ascent()), fitted);
    canvas.setFont(remembered);
}

// Each cell routine passes its column on a stamp-record page and its column on a user page, with
// -1 for a kind of page that has no such column.
void DrawCellUserID(QPainter& canvas, int row, const QString& text, thPrintTarget target)
{
    DrawCell(canvas, row, text, target, {0, 0});
}

void DrawCellUserName(QPainter& canvas, int row, const QString& text, thPrintTarget target)
{
    DrawCell(canvas, row, text, target, {1, 1});
}

void DrawCellGroupName(QPainter& canvas, int row, const QString& text, thPrintTarget target)
{
    DrawCell(canvas, row, text, target, {2, 2});
}

void DrawCellWorkStart(QPainter& canvas, int row, const QString& text, thPrintTarget target)
{
    DrawCell(canvas, row, text, target, {3, -1});
}

void DrawCellWorkStartWeek(QPainter& canvas, int row, const QString& text, thPrintTarget target)
{
    DrawCell(canvas, row, text, target, {4, -1});
}

void DrawCellWorkFinish(QPainter& canvas, int row, const QString& text, thPrintTarget target)
{
    DrawCell(canvas, row, text, target, {5, -1});
}

void DrawCellWorkFinishWeek(QPainter& canvas, int row, const QString& text, thPrintTarget target)
{
    DrawCell(canvas, row, text, target, {6, -1});
}

void DrawCellMail_1(QPainter& canvas, int row, const QString& text, thPrintTarget target)
{
    DrawCell(canvas, row, text, target, {7, 4});
}

void DrawCellMail_2(QPainter& canvas, int row, const QString& text, thPrintTarget target)
{
    DrawCell(canvas, row, text, target, {8, 5});
}

void DrawCellEtc(QPainter& canvas, int row, const QString& text, thPrintTarget target)
{
    DrawCell(canvas, row, text, target, {9, -1});
}

// Card IDs appear only on user pages, as the fourth column.
void DrawCellCardID(QPainter& canvas, int row, const QString& text, thPrintTarget target)
{
    DrawCell(canvas, row, text, target, {-1, 3});
}

void DrawPageNumber(QPainter& canvas, int pageNumber, int pageCount, thPrintTarget target)
{
    // Example: page 2 of 5 gives "( 2 / 5 )".
    const QString text = QStringLiteral("( %1 / %2 )").arg(pageNumber).arg(pageCount);
    // The box spans the grid's width and runs from the grid's top down 180 mm. Bottom alignment
    // (code 4) therefore puts the number just below the grid's bottom line at 190 mm, centred
    // across the page (code 1).
    DrawTextInBox(canvas, text, kGridLeft, kGridTop, GridRight(target) - kGridLeft, 180, 1, 4);
}

void DrawWorkTimeInfoPage(QPainter& canvas, const QStringList& lines, bool printPageNumber, int pageNumber,
                          int pageCount)
{
    DrawPage(canvas, ptWorkTimeInfo, lines, printPageNumber, pageNumber, pageCount);
}

void DrawUserInfoPage(QPainter& canvas, const QStringList& lines, bool printPageNumber, int pageNumber,
                      int pageCount)
{
    DrawPage(canvas, ptUserInfo, lines, printPageNumber, pageNumber, pageCount);
}

int GetWorkTimeInfoPageCount(const QStringList& lines, thOutputType outputType)
{
    // Only otCalculation groups by user ID; any other output type counts plain pages of 34 rows.
    return CountPages(lines, outputType == otCalculation);
}

int GetUserInfoPageCount(const QStringList& lines)
{
    // User lists are never grouped.
    return CountPages(lines, false);
}

void MakeWorkTimeInfoPages(const QStringList& lines, thOutputType outputType, bool printPageNumber,
                           TThPrintManager& pages)
{
    MakePages(lines, ptWorkTimeInfo, outputType == otCalculation, printPageNumber, pages);
}

void MakeUserInfoPages(const QStringList& lines, bool printPageNumber, TThPrintManager& pages)
{
    MakePages(lines, ptUserInfo, false, printPageNumber, pages);
}

QStringList SplitPrintLine(const QString& line)
{
    return TthStringList::SplitCommaText(line);
}
