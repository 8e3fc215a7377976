#include "output/PagePrinter.h"

#include "output/CupsJobs.h"
#include "output/ThPrintManager.h"

#include <QPainter>
#include <QPrinter>
#include <cups/cups.h>

namespace {

QString Failure(const QString& printerName, const QString& detail)
{
    return QStringLiteral("印刷に失敗しました: %1\n%2").arg(printerName, detail);
}

QString Failure(const QPrinter& printer, const QString& detail)
{
    return Failure(printer.printerName(), detail);
}

QString WithReason(const QString& text, const QString& reason)
{
    return reason.isEmpty() ? text : text + QLatin1Char('\n') + reason;
}

bool SentToPrintServer(const QPrinter& printer)
{
    return printer.outputFormat() == QPrinter::NativeFormat && printer.outputFileName().isEmpty();
}

// The print server's answer to the job the printer handed over when the document ended. Qt
// hands the job to CUPS on the same thread and ignores the answer, so it is read here.
bool ServerRefusedJob(const QPrinter& printer, QString& detail)
{
    if (!SentToPrintServer(printer))
        return false;
    const ipp_status_t status = cupsLastError();
    if (status <= IPP_STATUS_OK_EVENTS_COMPLETE)
        return false;
    // For a server it cannot reach, libcups reports an internal error with whatever error number
    // was left behind ("No such file or directory"): the server is asked for directly.
    if (status == IPP_STATUS_ERROR_SERVICE_UNAVAILABLE || !PrintServerReachable())
        detail = QStringLiteral("プリンターサーバーに接続できません");
    else
        detail = QString::fromUtf8(cupsLastErrorString());
    return true;
}

} // namespace

bool PrintAllPages(QPrinter& printer, const TThPrintManager& pages, QString& error, int& jobId)
{
    jobId = 0;
    printer.setFullPage(true);
    const int newestJobBefore = SentToPrintServer(printer) ? NewestOwnJobId(printer.printerName()) : 0;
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
    if (SentToPrintServer(printer)) {
        const int newest = NewestOwnJobId(printer.printerName());
        if (newest > newestJobBefore)
            jobId = newest;
    }
    return true;
}

bool SelectPrintQueue(QPrinter& printer, const QString& printerName, QString& error)
{
    printer.setPrinterName(printerName);
    if (printer.printerName() == printerName && PrinterListed(printerName))
        return true;
    // A server that does not answer lists no printer at all.
    error =
        Failure(printerName, PrintServerReachable() ? QStringLiteral("プリンターが見つかりません")
                                                    : QStringLiteral("プリンターサーバーに接続できません"));
    return false;
}

bool SettlePrintJob(const QString& printerName, int jobId, const TPrintJobState& state, QString& error)
{
    // A job the server keeps would print once its printer runs again or it is released.
    const bool kept = state.outcome == TPrintJobOutcome::Stopped ||
                      state.outcome == TPrintJobOutcome::Paused || state.outcome == TPrintJobOutcome::Held;
    const QString cancelled =
        !kept ? QString()
        : CancelPrintJob(printerName, jobId)
            ? QStringLiteral("印刷ジョブは取り消しました")
            : QStringLiteral("印刷ジョブを取り消せません: 後で印刷されることがあります");
    const auto withCancel = [&](const QString& text) { return WithReason(text, cancelled); };
    switch (state.outcome) {
    case TPrintJobOutcome::Printing:
        return true;
    case TPrintJobOutcome::Stopped:
        error = withCancel(
            Failure(printerName, WithReason(QStringLiteral("印刷ジョブが停止しました"), state.reason)));
        return false;
    case TPrintJobOutcome::Aborted:
        error = Failure(printerName, WithReason(QStringLiteral("印刷ジョブが中止されました"), state.reason));
        return false;
    case TPrintJobOutcome::Cancelled:
        error =
            Failure(printerName, WithReason(QStringLiteral("印刷ジョブが取り消されました"), state.reason));
        return false;
    case TPrintJobOutcome::Paused:
        error = withCancel(
            WithReason(QStringLiteral("プリンターが一時停止しています: %1").arg(printerName), state.reason));
        return false;
    case TPrintJobOutcome::Held:
        error = withCancel(
            WithReason(QStringLiteral("印刷ジョブが保留されました: %1").arg(printerName), state.reason));
        return false;
    }
    return true;
}
