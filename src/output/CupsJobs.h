#pragma once

#include <QDeadlineTimer>
#include <QObject>
#include <QString>
#include <optional>

class QTimer;

// What the print server says about the jobs the print dialog hands it. Qt submits the job and
// drops the id the server answers with, so the job is found again as this user's newest job on
// the printer: the one that is newer than the newest before the document was started.
//
// A printer name may name an instance of a queue ("Q/draft", from the user's lpoptions): the
// server knows only the queue, so the jobs of an instance are the jobs of its queue.

// The id of this user's newest job on printerName in any state; 0 when there is none or the
// server does not answer.
int NewestOwnJobId(const QString& printerName);

// Whether the print server libcups talks to accepts a connection (within a few seconds).
bool PrintServerReachable();

// Whether the system still lists printerName as a printer: a queue of the server, an instance of
// one, or a network printer the server lists and creates a queue for only when a job arrives.
bool PrinterListed(const QString& printerName);

// Cancels job jobId on printerName; false when the server did not.
bool CancelPrintJob(const QString& printerName, int jobId);

enum class TPrintJobOutcome
{
    Printing,  // completed, or still going as it should when the wait ended
    Stopped,   // stopped by the server (the device failed, for one)
    Aborted,   // ended by the server without being printed
    Cancelled, // cancelled before it was printed
    Paused,    // waits on a printer that is stopped (paused)
    Held,      // held by the server until it is released (job-hold-until)
};

struct TPrintJobState
{
    TPrintJobOutcome outcome = TPrintJobOutcome::Printing;
    QString reason; // the server's words: state message and reason keywords
};

// One look at job jobId on printerName: its outcome once one is known, nothing while it is
// still on its way (pending or processing on a running printer). A job the server no longer
// answers about counts as printing: nothing better is known of it.
std::optional<TPrintJobState> LookAtPrintJob(const QString& printerName, int jobId);

// Follows a job from a timer, so the event loop keeps running (and the window painting) while
// the server works: looks at the job now and then until its outcome is known or the time is up
// (then it counts as printing), and tells the outcome through Finished.
class TPrintJobFollower : public QObject
{
    Q_OBJECT

public:
    explicit TPrintJobFollower(QObject* parent = nullptr);

    void Start(const QString& printerName, int jobId, int timeoutMs);
    QString PrinterName() const { return FPrinterName; }
    int JobId() const { return FJobId; }

Q_SIGNALS:
    void Finished(const TPrintJobState& state);

private:
    void Look();

    QTimer* FTimer;
    QString FPrinterName;
    int FJobId = 0;
    QDeadlineTimer FDeadline;
};
