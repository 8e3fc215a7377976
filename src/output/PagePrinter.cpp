#include "output/PagePrinter.h"

#include "output/CupsJobs.h"
#include "output/ThPrintManager.h"

#include <QPainter>
#include <QPrinter>
#include <cups/cups.h>

namespace {

// How long a job the server accepted is followed before the print counts as done: long enough
// for a local queue to take it up or refuse it, short enough to wait for under a wait cursor.
constexpr int kFollowJobMs = 5000;

QString Failure(const QPrinter& printer, const QString& detail)
{
    return QStringLiteral("印刷に失敗しました: %1\n%2").arg(printer.printerName(), detail);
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

// A job the server accepted can still fail on the printer (a device that cannot be written) or
// wait on a paused queue: the dialog must not close as if it had printed.
bool JobPrinted(const QPrinter& printer, int newestJobBefore, QString& error)
{
    const int jobId = NewestOwnJobId(printer.printerName());
    if (jobId <= newestJobBefore)
        return true; // the server shows no new job: nothing to follow
    const TPrintJobState job = FollowPrintJob(printer.printerName(), jobId, kFollowJobMs);
    switch (job.outcome) {
    case TPrintJobOutcome::Printing:
        return true;
    case TPrintJobOutcome::Stopped:
        error = Failure(printer, WithReason(QStringLiteral("印刷ジョブが停止しました"), job.reason));
        return false;
    case TPrintJobOutcome::Aborted:
        error = Failure(printer, WithReason(QStringLiteral("印刷ジョブが中止されました"), job.reason));
        return false;
    case TPrintJobOutcome::Cancelled:
        error = Failure(printer, WithReason(QStringLiteral("印刷ジョブが取り消されました"), job.reason));
        return false;
    case TPrintJobOutcome::Paused:
        error = WithReason(QStringLiteral("プリンターが一時停止しています: %1\n"
                                          "印刷ジョブはプリンターが再開されるまで待機します")
                               .arg(printer.printerName()),
                           job.reason);
        return false;
    }
    return true;
}

} // namespace

bool PrintAllPages(QPrinter& printer, const TThPrintManager& pages, QString& error)
{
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
    return !SentToPrintServer(printer) || JobPrinted(printer, newestJobBefore, error);
}
