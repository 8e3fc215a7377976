#pragma once

#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>

class TThPrintManager;
class TThPrintPage;

namespace printtest {

// A CSV line as the export writes it: every value quoted (quotes inside doubled), a comma after
// each.
QString CsvLine(const QStringList& values);
// n stamp-record lines of one user; the note carries the line's number.
QStringList WorkTimeLines(int n, const QString& userId = QStringLiteral("U001"));
// n user lines.
QStringList UserLines(int n);

// Prints the pages into a PDF file through QPrinter, the way the print dialog prints.
bool PrintToPdf(const TThPrintManager& pages, const QString& pdfPath, QString& error);
// The pages of a PDF as pictures (pdftoppm) at dpi.
QList<QImage> Rasterise(const QString& pdfPath, int dpi, QString& error);
// Number of pages and the first page's size in points (pdfinfo).
bool PdfInfo(const QString& pdfPath, int& pages, double& widthPt, double& heightPt, QString& error);
// The page drawn into a white picture of size.
QImage RenderPage(const TThPrintPage& page, const QSize& size);

// Millimetres to pixels of a picture rendered at dpi.
int MmToPx(double mm, int dpi);
// Dark pixels (grey below threshold) in a rectangle given in pixels.
int DarkPixels(const QImage& image, const QRect& rect, int threshold = 128);
// The bounding box of the dark pixels in rect (empty when none).
QRect DarkBounds(const QImage& image, const QRect& rect, int threshold = 128);
// Share of pixels whose grey differs by more than tolerance.
double DifferingShare(const QImage& a, const QImage& b, int tolerance);

// Share of block × block squares whose mean grey differs by more than tolerance: two renderers
// smooth edges and hairlines differently, but the same drawing gives the same squares.
double DifferingBlockShare(const QImage& a, const QImage& b, int block, int tolerance);

// The drawn pictures laid beside the program in the build tree.
QString SkinFolder();

// A folder in the build tree for the pictures of windows the tests render.
QString ShotFolder();

} // namespace printtest
