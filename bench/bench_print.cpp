// The printed lists: building the pages of 10,000 stamp records, drawing one page into a
// preview bitmap 1600 pixels wide, and printing the pages of 1,000,000 stamp records into a
// PDF file with the memory this adds to the CSV lines the print dialog holds.
//
//   bench_print [records]        (default 1000000 for the print; the first two use 10,000)
//
// The print runs in a fresh process (this program again with --measure-print N) so that only
// the lines and the print count: once the lines are built and the records freed, the process's
// peak resident size is reset (clear_refs) and the growth of the peak over the resident size at
// that moment is what the pages added.
#include "output/CsvExport.h"
#include "output/PagePrinter.h"
#include "output/PrintPages.h"
#include "output/ThPrintManager.h"
#include "records/ThTimeRecorder.h"
#include "records/ThWorkTimeInfoManager.h"
#include "support/BenchDataSet.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QPrinter>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <malloc.h>
#include <memory>
#include <unistd.h>
#include <vector>

namespace {

using namespace benchdata;

constexpr int kRounds = 7;
constexpr int kPageRecords = 10000;

// The stamp-record lines of `records` records as the print button hands them over: the export
// lines of a copy of the list, header dropped as the dialog drops it.
QStringList MakeLines(int records, thOutputType type)
{
    auto recorder = std::make_unique<TThTimeRecorder>(QStringLiteral("s"), QStringLiteral("b"));
    Build(*recorder, records);
    std::unique_ptr<TThWorkTimeInfoManager> copy = recorder->ThWorkTimeInfoManager()->Clone();
    QStringList lines;
    lines.reserve(records + 1);
    MakeWorkTimeInfoCsv(*recorder, type, *copy, lines);
    lines.removeAll(PrintHeaderLine(ptWorkTimeInfo));
    return lines;
}

bool ResetPeak()
{
    const int fd = ::open("/proc/self/clear_refs", O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::write(fd, "5", 1) == 1;
    ::close(fd);
    return ok;
}

// Child: lines of `records` records, then the print into pdf. Prints
// "ok pages baseRss peakAfterReset ms pdfBytes".
int MeasurePrint(int records, const QString& pdf)
{
    QStringList lines = MakeLines(records, otNotCalculation);
    malloc_trim(0);
    const long long base = StatusBytes("VmRSS");
    const bool reset = ResetPeak();

    QElapsedTimer timer;
    timer.start();
    TThPrintManager pages;
    MakeWorkTimeInfoPages(lines, otNotCalculation, true, pages);
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageOrientation(QPageLayout::Landscape);
    QString error;
    int jobId = 0; // a file: no job to follow
    const bool ok = PrintAllPages(printer, pages, error, jobId) && reset;
    const double ms = timer.nsecsElapsed() / 1e6;
    const long long peak = StatusBytes("VmHWM");
    std::printf("%d %d %lld %lld %.0f %lld\n", ok ? 1 : 0, pages.Count(), base, peak, ms,
                static_cast<long long>(QFileInfo(pdf).size()));
    if (!ok)
        std::fprintf(stderr, "%s\n", qPrintable(error));
    return ok ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("CUPS_SERVER", "127.0.0.1:9");
    QApplication app(argc, argv);

    if (argc >= 4 && std::strcmp(argv[1], "--measure-print") == 0)
        return MeasurePrint(std::atoi(argv[2]), QString::fromLocal8Bit(argv[3]));
    const int printRecords = argc >= 2 ? std::atoi(argv[1]) : 1000000;

    // Building the pages of 10,000 lines, as listed and grouped by user.
    for (thOutputType type : {otNotCalculation, otCalculation}) {
        const QStringList lines = MakeLines(kPageRecords, type);
        std::vector<double> build;
        std::vector<double> buildAndDraw;
        int count = 0;
        for (int r = 0; r < kRounds; ++r) {
            QElapsedTimer t;
            t.start();
            TThPrintManager pages;
            MakeWorkTimeInfoPages(lines, type, true, pages);
            build.push_back(t.nsecsElapsed() / 1e6);
            count = pages.Count();
            // Every page drawn once as well, into a picture of page units, as a print would.
            QImage sink(1, 1, QImage::Format_RGB32);
            QPainter painter(&sink);
            for (int i = 0; i < pages.Count(); ++i)
                pages.GetItem(i)->Draw(painter, QRectF(0, 0, 3508, 2480));
            buildAndDraw.push_back(t.nsecsElapsed() / 1e6);
        }
        std::printf(
            "MakeWorkTimeInfoPages %s, %d lines -> %d pages: %8.2f ms (target <= 1000 ms, ratio %.4f); "
            "with every page drawn once: %8.1f ms\n",
            type == otCalculation ? "grouped  " : "as listed", static_cast<int>(lines.size()), count,
            Median(build), Median(build) / 1000.0, Median(buildAndDraw));
    }

    // One page into a preview bitmap 1600 pixels wide, as the preview draws it.
    {
        const QStringList lines = MakeLines(kRowsPerPage, otNotCalculation);
        TThPrintManager pages;
        MakeWorkTimeInfoPages(lines, otNotCalculation, true, pages);
        std::vector<double> times;
        for (int r = 0; r < 21; ++r) {
            QElapsedTimer t;
            t.start();
            QPixmap bitmap(1600, qRound(1600 / 1.414));
            bitmap.fill(Qt::white);
            QPainter painter(&bitmap);
            pages.GetItem(0)->Draw(painter, QRectF(0, 0, bitmap.width(), bitmap.height()));
            painter.end();
            times.push_back(t.nsecsElapsed() / 1e6);
        }
        std::printf("Preview page 1600 x %d px:        %8.2f ms (target <= 50 ms, ratio %.3f)\n",
                    qRound(1600 / 1.414), Median(times), Median(times) / 50.0);
    }

    // The print of printRecords records in a fresh process.
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("print.pdf"));
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--measure-print"), QString::number(printRecords), pdf});
    if (!child.waitForFinished(-1) || child.exitCode() != 0) {
        std::printf("Print of %d records failed\n", printRecords);
        return 1;
    }
    int ok = 0;
    int pages = 0;
    long long base = 0;
    long long peak = 0;
    double ms = 0;
    long long bytes = 0;
    std::sscanf(child.readAllStandardOutput().constData(), "%d %d %lld %lld %lf %lld", &ok, &pages, &base,
                &peak, &ms, &bytes);
    const double addedMb = (peak - base) / 1048576.0;
    std::printf("Print of %d records to PDF: %d pages in %.1f s (%.2f ms a page), PDF %.1f MB;\n"
                "  resident with the CSV lines %.1f MB, peak while printing %.1f MB: the pages add %.1f MB "
                "(target <= 100 MB, ratio %.2f)\n",
                printRecords, pages, ms / 1000.0, ms / std::max(pages, 1), bytes / 1048576.0,
                base / 1048576.0, peak / 1048576.0, addedMb, addedMb / 100.0);
    return 0;
}
