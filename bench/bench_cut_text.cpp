// Cutting a long text to a cell's width, as the printed lists and the preview do for a user
// name of any length (a CSV import sets no limit): the search against measuring the text again
// after every character taken off its end, on the same canvas, font and width.
//
//   bench_cut_text [length]      (default 4000; the one-by-one cut grows with its square)
//
// Prints, per text: length, milliseconds one by one, milliseconds searched, and their ratio.
#include "output/PrintPages.h"
#include "platform/CanvasText.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <cstdio>
#include <cstdlib>

namespace {

QString CutOneByOne(QPainter& canvas, int width, const QString& text)
{
    QString result = text;
    while (!result.isEmpty() && canvas.fontMetrics().horizontalAdvance(result) > width) {
        qsizetype cut = 1;
        if (result.size() >= 2 && result.back().isLowSurrogate() &&
            result.at(result.size() - 2).isHighSurrogate())
            cut = 2;
        result.chop(cut);
    }
    return result;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int length = argc > 1 ? std::atoi(argv[1]) : 4000;

    QImage image(3508, 200, QImage::Format_RGB32);
    QPainter canvas(&image);
    canvas.setFont(PageFont(kCellFontSize));
    const int width = PageUnits(22); // the name column of the stamp-record page
    const QString texts[] = {
        QString(length, QChar(0x5C71)),
        QString(length / 2, QLatin1Char('a')) + QString::fromUtf8("山田\U00020BB7") +
            QString(length / 2, QChar(0x7530)),
    };
    std::printf("length one-by-one-ms searched-ms ratio\n");
    bool same = true;
    for (const QString& text : texts) {
        QElapsedTimer timer;
        timer.start();
        const QString slow = CutOneByOne(canvas, width, text);
        const double slowMs = timer.nsecsElapsed() / 1e6;
        timer.restart();
        QString fast;
        CutTextToWidth(canvas, width, text, fast);
        const double fastMs = timer.nsecsElapsed() / 1e6;
        same = same && fast == slow;
        std::printf("%lld %.1f %.3f %.0f\n", static_cast<long long>(text.size()), slowMs, fastMs,
                    slowMs / std::max(fastMs, 0.001));
    }
    if (!same)
        std::fprintf(stderr, "the cuts differ\n");
    return same ? 0 : 1;
}
