#pragma once

#include <QString>

class QPrinter;
class TThPrintManager;
struct TPrintJobState;

// How long a job the server accepted is followed before the print counts as done: long enough
// for a local queue to take it up or refuse it, short enough to wait for under a wait cursor.
constexpr int kFollowJobMs = 5000;

// Prints every page on printer, each stretched over the whole physical sheet, with one new page
// between pages. The printer does not raise when it fails: each step answers, and the job that
// is handed to the print server answers too. Returns false with a message for the error box
// when any of this failed; a job that fails midway is aborted, so nothing half-printed is sent.
// jobId is then the print server's id of the job it accepted, to be followed (TPrintJobFollower
// for kFollowJobMs) and settled (SettlePrintJob); 0 when there is nothing to follow (a file
// printer, or a server that shows no new job).
bool PrintAllPages(QPrinter& printer, const TThPrintManager& pages, QString& error, int& jobId);

// Whether the printer prints on printerName: QPrinter keeps the printer it had when it is given a
// name the system does not list, and a printer deleted after the dialog listed it is no longer
// listed. Sets the name first; false with a message for the error box.
bool SelectPrintQueue(QPrinter& printer, const QString& printerName, QString& error);

// What became of a followed job: true when it counts as printed. Otherwise the message for the
// error box, and a job the server still keeps (stopped, on a paused printer, held) is cancelled,
// so that nothing reported as not printed prints later.
bool SettlePrintJob(const QString& printerName, int jobId, const TPrintJobState& state, QString& error);
