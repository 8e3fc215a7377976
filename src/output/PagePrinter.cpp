#include "output/PagePrinter.h"

#include "output/ThPrintManager.h"

#include <QPainter>
#include <QPrinter>
#include <cups/cups.h>

namespace {

QString Failure(const QPrinter& printer, const QString& detail)
{
    return QStringLiteral("印刷に失敗しました: %1\n%2").arg(printer.printerName(), detail);
}

// The print server's answer to the job the printer handed over when the document ended. Qt
// hands the job to CUPS on the same thread and ignores the answer, so it is read here.
bool ServerRefusedJob(const QPrinter& printer, QString& detail)
{
    if (printer.outputFormat() != QPrinter::NativeFormat || !printer.outputFileName().isEmpty())
        return false;
    const ipp_status_t status = cupsLastError();
    if (status <= IPP_STATUS_OK_EVENTS_COMPLETE)
        return false;
    detail = QString::fromUtf8(cupsLastErrorString());
    return true;
}

} // namespace

bool PrintAllPages(QPrinter& printer, const TThPrintManager& pages, QString& error)
{
    printer.setFullPage(true);
    QPainter painter;
    if (!painter.begin(&printer)) {
        error = Failure(printer, QStringLiteral("プリンターを開けません"));
        return false;
    }
    // With the full page on, the painter's origin is the sheet's corner: the pages cover the
    // physical sheet, margins included.
    const QRectF sheet(QPointF(0, 0), printer.paperRect(QPrinter::DevicePixel).size());
    for (int i = 0; i < pages.Count(); ++i) {
        if (i > 0 && !printer.newPage()) {
            printer.abort();
            painter.end();
            error = Failure(printer, QStringLiteral("改ページできません"));
            return false;
        }
        pages.GetItem(i)->Draw(painter, sheet);
        if (printer.printerState() == QPrinter::Error || printer.printerState() == QPrinter::Aborted) {
            printer.abort();
            painter.end();
            error = Failure(printer, QStringLiteral("プリンターがエラーを返しました"));
            return false;
        }
    }
    if (!painter.end() || printer.printerState() == QPrinter::Error) {
        error = Failure(printer, QStringLiteral("印刷データを書き込めません"));
        return false;
    }
    QString detail;
    if (ServerRefusedJob(printer, detail)) {
        error = Failure(printer, detail);
        return false;
    }
    return true;
}
