/*
 * Helpers for the print tests. They build CSV lines of sample data, print a page manager into a
 * PDF, and turn a PDF back into page images and page counts by running pdftoppm and pdfinfo as
 * external processes. The remaining functions measure images: dark-pixel counts and bounds, and
 * the share of pixels or blocks in which two images differ. A failing external tool is reported
 * through the error out-parameter.
 */
#include "PrintTestSupport.h"

#include "output/PagePrinter.h"
#include "output/ThPrintManager.h"

#include <QDir>
#include <QPainter>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace printtest {

// The values a and b"c give "a","b""c", with a trailing comma after the last value as well.
QString CsvLine(const QStringList& values)
{
    QString line;
    for (const QString& v : values)
        line += QLatin1Char('"') + QString(v).replace(QLatin1String("\""), QLatin1String("\"\"")) +
                QLatin1String("\",");
    return line;
}

// The day field cycles through 01 to 28, zero-padded: i = 29 gives 02. The last column carries i +
// 1.
QStringList WorkTimeLines(int n, const QString& userId)
{
    QStringList lines;
    for (int i = 0; i < n; ++i)
        lines << CsvLine({userId, QStringLiteral("山田 太郎"), QStringLiteral("一般"),
                          QStringLiteral("2026/12/%1 08:30").arg(i % 28 + 1, 2, 10, QLatin1Char('0')),
                          QStringLiteral("(月)"),
                          QStringLiteral("2026/12/%1 17:15").arg(i % 28 + 1, 2, 10, QLatin1Char('0')),
                          QStringLiteral("(月)"), QStringLiteral("taro@example.jp"), QString(),
                          QStringLiteral("行%1").arg(i + 1)});
    return lines;
}

// IDs are padded to at least three digits: i = 7 gives U007, and i = 1000 gives U1000.
QStringList UserLines(int n)
{
    QStringList lines;
    for (int i = 0; i < n; ++i)
        lines << CsvLine({QStringLiteral("U%1").arg(i, 3, 10, QLatin1Char('0')),
                          QStringLiteral("利用者%1").arg(i), QStringLiteral("一般"),
                          QStringLiteral("0123456789ABCDEF"), QStringLiteral("user%1@example.jp").arg(i),
                          QString()});
    return lines;
}

// The PDF is high resolution, A4 landscape. jobId is a required out-parameter and stays
// meaningless for a file.
bool PrintToPdf(const TThPrintManager& pages, const QString& pdfPath, QString& error)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdfPath);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageOrientation(QPageLayout::Landscape);
    int jobId = 0; // a file: no job to follow
    return PrintAllPages(printer, pages, error, jobId);
}

// pdftoppm writes one p-N.png per page into a temporary folder. The pages are loaded in name order
// and converted to RGB32, so comparisons always see one format. The folder is removed on return,
// after loading.
QList<QImage> Rasterise(const QString& pdfPath, int dpi, QString& error)
{
    QList<QImage> images;
    QTemporaryDir dir;
    QProcess process;
    process.start(QStringLiteral("pdftoppm"),
                  {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-png"), pdfPath,
                   dir.filePath(QStringLiteral("p"))});
    // A run longer than 60 s counts as a failure as well, and the images list stays empty.
    if (!process.waitForFinished(60000) || process.exitCode() != 0) {
        error =
            QStringLiteral("pdftoppm failed: %1").arg(QString::fromLocal8Bit(process.readAllStandardError()));
        return images;
    }
    QStringList files = QDir(dir.path()).entryList({QStringLiteral("p-*.png")}, QDir::Files, QDir::Name);
    for (const QString& f : files)
        images << QImage(dir.filePath(f)).convertToFormat(QImage::Format_RGB32);
    return images;
}

bool PdfInfo(const QString& pdfPath, int& pages, double& widthPt, double& heightPt, QString& error)
{
    QProcess process;
    process.start(QStringLiteral("pdfinfo"), {pdfPath});
    if (!process.waitForFinished(20000) || process.exitCode() != 0) {
        error =
            QStringLiteral("pdfinfo failed: %1").arg(QString::fromLocal8Bit(process.readAllStandardError()));
        return false;
    }
    const QString out = QString::fromLocal8Bit(process.readAllStandardOutput());
    // Only the first match of each pattern is used, so the size comes from the first "Page size"
    // line pdfinfo prints.
    const auto pagesMatch = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(out);
    const auto sizeMatch =
        QRegularExpression(QStringLiteral("Page size:\\s+([\\d.]+) x ([\\d.]+) pts")).match(out);
    if (!pagesMatch.hasMatch() || !sizeMatch.hasMatch()) {
        error = QStringLiteral("pdfinfo said: %1").arg(out);
        return false;
    }
    pages = pagesMatch.captured(1).toInt();
    widthPt = sizeMatch.captured(1).toDouble();
    heightPt = sizeMatch.captured(2).toDouble();
    return true;
}

// RGB32 starts uninitialised, so the white fill must come before drawing. The page is drawn across
// the whole picture.
QImage RenderPage(const TThPrintPage& page, const QSize& size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    page.Draw(painter, QRectF(QPointF(0, 0), QSizeF(size)));
    return image;
}

// There are 25.4 mm to the inch: 210 mm at 150 dpi gives 1240.16, rounded to 1240.
int MmToPx(double mm, int dpi)
{
    return qRound(mm / 25.4 * dpi);
}

// The rectangle is clipped to the image, so a rectangle reaching past the edges counts only the
// pixels inside.
int DarkPixels(const QImage& image, const QRect& rect, int threshold)
{
    int count = 0;
    const QRect r = rect.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (qGray(image.pixel(x, y)) < threshold)
                ++count;
    return count;
}

// Each dark pixel is united into bounds as a 1×1 rectangle. A null QRect united with another
// rectangle gives that rectangle, so bounds stays empty only when no pixel is dark.
QRect DarkBounds(const QImage& image, const QRect& rect, int threshold)
{
    QRect bounds;
    const QRect r = rect.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (qGray(image.pixel(x, y)) < threshold)
                bounds |= QRect(x, y, 1, 1);
    return bounds;
}

// Different sizes or a null image count as entirely different (1.0).
double DifferingShare(const QImage& a, const QImage& b, int tolerance)
{
    if (a.size() != b.size() || a.isNull())
        return 1.0;
    long long differing = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (std::abs(qGray(a.pixel(x, y)) - qGray(b.pixel(x, y))) > tolerance)
                ++differing;
    return static_cast<double>(differing) / (static_cast<double>(a.width()) * a.height());
}

// Only whole blocks count: a width of 100 with 30-pixel blocks gives 3 columns and skips the last
// 10 pixels. Comparing the sums against tolerance × block² is the same as comparing the means
// against tolerance. An image smaller than one block gives 1.0.
double DifferingBlockShare(const QImage& a, const QImage& b, int block, int tolerance)
{
    if (a.size() != b.size() || a.isNull())
        return 1.0;
    long long blocks = 0;
    long long differing = 0;
    for (int by = 0; by + block <= a.height(); by += block) {
        for (int bx = 0; bx + block <= a.width(); bx += block) {
            int sumA = 0;
            int sumB = 0;
            for (int y = by; y < by + block; ++y)
                for (int x = bx; x < bx + block; ++x) {
                    sumA += qGray(a.pixel(x, y));
                    sumB += qGray(b.pixel(x, y));
                }
            ++blocks;
            if (std::abs(sumA - sumB) > tolerance * block * block)
                ++differing;
        }
    }
    return blocks ? static_cast<double>(differing) / static_cast<double>(blocks) : 1.0;
}

// The trailing slash lets file names be appended directly.
QString SkinFolder()
{
    return QStringLiteral(TALLYPORT_BINARY_DIR "/bin/img/");
}

QString ShotFolder()
{
    // The folder is created on every call if it is missing.
    const QString dir = QStringLiteral(TALLYPORT_BINARY_DIR "/tests/output/shots");
    QDir().mkpath(dir);
    return dir;
}

} // namespace printtest
