#pragma once

#include "records/Enums.h"

#include <QFont>
#include <QString>
#include <QStringList>

class QPainter;
class TThPrintManager;

// The printed lists: CSV lines of the stamp-record or user export (header line removed) laid
// out as A4 landscape pages with a banded grid, a header row, up to 34 rows and an optional
// page number.
//
// A page canvas is a painter whose coordinates are page units: 3508 × 2480 for 297 × 210 mm,
// 300 units per inch. Positions are given in millimetres and turned into units one by one.
// Fonts are sized as on a 96-dpi screen whatever the device: size s is s × 96 / 72 units high
// (25 → 33 units, 33 → 44 units), so a page looks the same on paper and in the preview.

constexpr int kPrintDpi = 300;
constexpr int kRowsPerPage = 34;
constexpr int kCellFontSize = 25;
constexpr int kPageNumberFontSize = 33;

// Millimetres to page units (rounded, halves to even).
int PageUnits(double mm);

// The page font ("ＭＳ ゴシック", here IPA Gothic) at a size.
QFont PageFont(int size);
// The size a page font was made with.
int PageFontSize(const QFont& font);
// Lowers the canvas's page font one size at a time while text is wider than width and the size
// is 2 or more; the caller restores the size afterwards.
void ShrinkPageFontToWidth(QPainter& canvas, int width, const QString& text);

// Fits text into the box (millimetres) and draws it without background: the font shrinks
// while the text is too wide (down to size 1), then the text is cut from its end (no
// ellipsis). Horizontal code 0 left, 1 centre, 2 right; vertical code 1 centre, 4 bottom, any
// other top. The canvas font is the same afterwards, so each cell starts at the page's size.
void DrawTextInBox(QPainter& canvas, const QString& text, double x, double y, double width, double height,
                   int hAlign, int vAlign);

// The cells of a row (0 = header row, 1..34 data rows). Each knows its column on either kind
// of page; a cell that the kind of page does not have draws nothing.
void DrawCellUserID(QPainter& canvas, int row, const QString& text, thPrintTarget target);
void DrawCellUserName(QPainter& canvas, int row, const QString& text, thPrintTarget target);
void DrawCellGroupName(QPainter& canvas, int row, const QString& text, thPrintTarget target);
void DrawCellWorkStart(QPainter& canvas, int row, const QString& text, thPrintTarget target);
void DrawCellWorkStartWeek(QPainter& canvas, int row, const QString& text, thPrintTarget target);
void DrawCellWorkFinish(QPainter& canvas, int row, const QString& text, thPrintTarget target);
void DrawCellWorkFinishWeek(QPainter& canvas, int row, const QString& text, thPrintTarget target);
void DrawCellMail_1(QPainter& canvas, int row, const QString& text, thPrintTarget target);
void DrawCellMail_2(QPainter& canvas, int row, const QString& text, thPrintTarget target);
void DrawCellEtc(QPainter& canvas, int row, const QString& text, thPrintTarget target);
void DrawCellCardID(QPainter& canvas, int row, const QString& text, thPrintTarget target);

// "( n / m )" centred under the grid, its bottom at 195 mm, in the canvas's current font.
void DrawPageNumber(QPainter& canvas, int pageNumber, int pageCount, thPrintTarget target);

// One complete page from the lines of that page (at most 34).
void DrawWorkTimeInfoPage(QPainter& canvas, const QStringList& lines, bool printPageNumber, int pageNumber,
                          int pageCount);
void DrawUserInfoPage(QPainter& canvas, const QStringList& lines, bool printPageNumber, int pageNumber,
                      int pageCount);

// The number of pages the builders make from lines. Grouped stamp records start a page at
// every change of the user ID (exact comparison) and after 34 rows; the others every 34 rows.
int GetWorkTimeInfoPageCount(const QStringList& lines, thOutputType outputType);
int GetUserInfoPageCount(const QStringList& lines);

// Clear pages and fill it with the pages of lines. The pages keep the page-number setting they
// were built with.
void MakeWorkTimeInfoPages(const QStringList& lines, thOutputType outputType, bool printPageNumber,
                           TThPrintManager& pages);
void MakeUserInfoPages(const QStringList& lines, bool printPageNumber, TThPrintManager& pages);

// The export's header line of the kind of page: the dialog drops it from the lines, and every
// page draws it as its header row.
QString PrintHeaderLine(thPrintTarget target);

// The fields of a CSV line by the comma-text rule the export is read back with ("" inside a
// quoted field stands for one quote).
QStringList SplitPrintLine(const QString& line);
