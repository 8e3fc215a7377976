/*
 * Asks the print server, over IPP through the CUPS library, about a printer's queue and its jobs,
 * and follows one job until its outcome is known. Ask adds the user name and the wanted attributes
 * to each request and sends it on the default connection. JobAttributes and PrinterAttributes
 * address the job or the queue on localhost. LookAtPrintJob reads the answers into a
 * TPrintJobState, or gives nullopt while the job may still print. TPrintJobFollower calls it from
 * a single-shot timer until it has an answer or the deadline passes, then emits Finished.
 */
#include "output/CupsJobs.h"

#include <QStringList>
#include <QTimer>
#include <algorithm>
#include <cups/cups.h>
#include <initializer_list>
#include <memory>
#include <vector>

namespace {

// This is the longest wait between looks; the last wait is cut to what remains before the
// deadline.
constexpr int kPollMs = 100;
// This is how long PrintServerReachable blocks while trying to connect.
constexpr int kConnectMs = 3000;

struct TIppFree
{
    void operator()(ipp_t* ipp) const { ippDelete(ipp); }
};
using TIppPtr = std::unique_ptr<ipp_t, TIppFree>;

// One request on the default connection; null when the server did not answer it with success.
TIppPtr Ask(ipp_t* request, std::initializer_list<const char*> attributes)
{
    // The names are copied into one contiguous array for ippAddStrings.
    const std::vector<const char*> names(attributes);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                  static_cast<int>(names.size()), nullptr, names.data());
    // cupsDoRequest frees the request itself; the response is owned here and deleted on every
    // path.
    TIppPtr response(cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/"));
    // IPP success codes run up to IPP_STATUS_OK_EVENTS_COMPLETE, so a higher status gives null,
    // just as no response at all does.
    if (!response || ippGetStatusCode(response.get()) > IPP_STATUS_OK_EVENTS_COMPLETE)
        return nullptr;
    return response;
}

QString Text(ipp_t* response, const char* name)
{
    ipp_attribute_t* attribute = ippFindAttribute(response, name, IPP_TAG_ZERO);
    // Only the first value is used, trimmed; a missing attribute gives an empty string.
    return attribute ? QString::fromUtf8(ippGetString(attribute, 0, nullptr)).trimmed() : QString();
}

// Reason keywords without the "nothing to say" one.
QStringList Keywords(ipp_t* response, const char* name)
{
    QStringList keywords;
    ipp_attribute_t* attribute = ippFindAttribute(response, name, IPP_TAG_KEYWORD);
    for (int i = 0; attribute && i < ippGetCount(attribute); ++i) {
        const QString keyword = QString::fromUtf8(ippGetString(attribute, i, nullptr));
        if (keyword != QLatin1String("none"))
            keywords.append(keyword);
    }
    return keywords;
}

int State(ipp_t* response, const char* name)
{
    ipp_attribute_t* attribute = ippFindAttribute(response, name, IPP_TAG_ENUM);
    // A missing attribute gives 0, which no IPP state uses, so every state comparison made by the
    // callers fails.
    return attribute ? ippGetInteger(attribute, 0) : 0;
}

// The server's queue of a printer name: the name without an instance.
QByteArray QueueName(const QString& printerName)
{
    // "Office/duplex" gives "Office"; a name without '/' is used whole.
    return printerName.section(QLatin1Char('/'), 0, 0).toUtf8();
}

TIppPtr JobAttributes(int jobId)
{
    ipp_t* request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
    char uri[HTTP_MAX_URI];
    // For job 42 the path is /jobs/42, on localhost at the configured IPP port.
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", ippPort(), "/jobs/%d",
                     jobId);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri);
    return Ask(request, {"job-state", "job-state-reasons", "job-printer-state-message"});
}

TIppPtr PrinterAttributes(const QString& printerName)
{
    ipp_t* request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
    char uri[HTTP_MAX_URI];
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", ippPort(),
                     "/printers/%s", QueueName(printerName).constData());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
    return Ask(request, {"printer-state", "printer-state-message", "printer-state-reasons"});
}

// "message (keyword, keyword)", with either part left out when the server has none.
QString Reason(const QString& message, const QStringList& keywords)
{
    if (keywords.isEmpty())
        return message;
    const QString list = keywords.join(QStringLiteral(", "));
    return message.isEmpty() ? list : QStringLiteral("%1 (%2)").arg(message, list);
}

} // namespace

bool PrintServerReachable()
{
    // Only opens and closes a connection, blocking up to kConnectMs; no request is sent.
    http_t* http =
        httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, kConnectMs, nullptr);
    if (!http)
        return false;
    httpClose(http);
    return true;
}

int NewestOwnJobId(const QString& printerName)
{
    cups_job_t* jobs = nullptr;
    // The 1 asks for the current user's jobs only, in any state. On error the count is -1, so the
    // loop is skipped and 0 is returned.
    const int count =
        cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, QueueName(printerName).constData(), 1, CUPS_WHICHJOBS_ALL);
    int newest = 0;
    for (int i = 0; i < count; ++i)
        newest = std::max(newest, jobs[i].id);
    cupsFreeJobs(std::max(count, 0), jobs);
    return newest;
}

bool PrinterListed(const QString& printerName)
{
    // The server answers for its queues; a network printer it lists without a queue yet is
    // looked for where the system found it (DNS-SD), and an instance needs its queue.
    const QByteArray name = QueueName(printerName);
    // "Office/duplex" gives "duplex"; a name without '/' gives an empty instance, passed as null
    // to ask for the queue without an instance.
    const QByteArray instance = printerName.section(QLatin1Char('/'), 1).toUtf8();
    cups_dest_t* dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, name.constData(),
                                         instance.isEmpty() ? nullptr : instance.constData());
    // Only whether a destination came back matters, so it is freed at once.
    cupsFreeDests(dest ? 1 : 0, dest);
    return dest != nullptr;
}

bool CancelPrintJob(const QString& printerName, int jobId)
{
    // The last argument 0 cancels without purging; success is any status in the IPP success range.
    return cupsCancelJob2(CUPS_HTTP_DEFAULT, QueueName(printerName).constData(), jobId, 0) <=
           IPP_STATUS_OK_EVENTS_COMPLETE;
}

std::optional<TPrintJobState> LookAtPrintJob(const QString& printerName, int jobId)
{
    const TIppPtr job = JobAttributes(jobId);
    // No answer, for instance for a job the server no longer knows, gives the same result as
    // completion, so following stops at once.
    if (!job)
        return TPrintJobState{};
    const int state = State(job.get(), "job-state");
    switch (state) {
    case IPP_JSTATE_COMPLETED:
        return TPrintJobState{};
    case IPP_JSTATE_STOPPED:
    case IPP_JSTATE_ABORTED:
    case IPP_JSTATE_CANCELED: {
        QString message = Text(job.get(), "job-printer-state-message");
        // When the job has no message, the printer's own message is used, if the printer answers.
        if (message.isEmpty()) {
            if (const TIppPtr printer = PrinterAttributes(printerName))
                message = Text(printer.get(), "printer-state-message");
        }
        const TPrintJobOutcome outcome = state == IPP_JSTATE_STOPPED   ? TPrintJobOutcome::Stopped
                                         : state == IPP_JSTATE_ABORTED ? TPrintJobOutcome::Aborted
                                                                       : TPrintJobOutcome::Cancelled;
        return TPrintJobState{outcome, Reason(message, Keywords(job.get(), "job-state-reasons"))};
    }
    case IPP_JSTATE_HELD:
        // Held until someone releases it (job-hold-until): it does not print while it is followed.
        return TPrintJobState{TPrintJobOutcome::Held, Reason({}, Keywords(job.get(), "job-state-reasons"))};
    case IPP_JSTATE_PENDING:
        // A paused queue keeps the job for as long as it stays paused: no use waiting.
        if (const TIppPtr printer = PrinterAttributes(printerName);
            printer && State(printer.get(), "printer-state") == IPP_PSTATE_STOPPED)
            return TPrintJobState{TPrintJobOutcome::Paused, Text(printer.get(), "printer-state-message")};
        break;
    default:
        break;
    }
    // A pending job on a running queue, or one in any other state such as processing, is
    // undecided, so the follower looks again.
    return std::nullopt;
}

TPrintJobFollower::TPrintJobFollower(QObject* parent) : QObject(parent), FTimer(new QTimer(this))
{
    // Being single-shot, each look arms the next only when the job is still undecided, so looks
    // never overlap.
    FTimer->setSingleShot(true);
    connect(FTimer, &QTimer::timeout, this, &TPrintJobFollower::Look);
}

void TPrintJobFollower::Start(const QString& printerName, int jobId, int timeoutMs)
{
    FPrinterName = printerName;
    FJobId = jobId;
    // The deadline counts from this call, not from the first look.
    FDeadline.setRemainingTime(timeoutMs);
    // The first look comes from the event loop too: Finished never fires inside Start.
    FTimer->start(0);
}

void TPrintJobFollower::Look()
{
    std::optional<TPrintJobState> state = LookAtPrintJob(FPrinterName, FJobId);
    if (!state && !FDeadline.hasExpired()) {
        // With 100 ms per look and 40 ms left, the last wait is 40 ms; the look after it ends the
        // follow even when the job is still undecided.
        FTimer->start(static_cast<int>(std::min<qint64>(kPollMs, FDeadline.remainingTime())));
        return;
    }
    // At the deadline an undecided job yields the default state, the same as a finished job.
    Q_EMIT Finished(state.value_or(TPrintJobState{}));
}
