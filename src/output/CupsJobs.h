#pragma once

#include <QString>

// What the print server says about the jobs the print dialog hands it. Qt submits the job and
// drops the id the server answers with, so the job is found again as this user's newest job on
// the printer: the one that is newer than the newest before the document was started.

// The id of this user's newest job on printerName in any state; 0 when there is none or the
// server does not answer.
int NewestOwnJobId(const QString& printerName);

// Whether the print server libcups talks to accepts a connection (within a few seconds).
bool PrintServerReachable();

enum class TPrintJobOutcome
{
    Printing,  // completed, or still going as it should when the wait ended
    Stopped,   // stopped by the server (the device failed, for one)
    Aborted,   // ended by the server without being printed
    Cancelled, // cancelled before it was printed
    Paused,    // waits on a printer that is stopped (paused)
};

struct TPrintJobState
{
    TPrintJobOutcome outcome = TPrintJobOutcome::Printing;
    QString reason; // the server's words: state message and reason keywords
};

// Follows job jobId on printerName for at most timeoutMs and tells what became of it. A job
// the server no longer answers about counts as printing: nothing better is known of it.
TPrintJobState FollowPrintJob(const QString& printerName, int jobId, int timeoutMs);
