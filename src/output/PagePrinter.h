#pragma once

#include <QString>

class QPrinter;
class TThPrintManager;

// Prints every page on printer, each stretched over the whole physical sheet, with one new page
// between pages. The printer does not raise when it fails: each step answers, and the job that
// is handed to the print server answers too. A job the server accepted is then followed for a
// few seconds (the caller shows a wait cursor): one that the server stops, aborts or cancels, or
// that waits on a paused printer, is no success. Returns false with a message for the error box
// when any of this failed; a job that fails midway is aborted, so nothing half-printed is sent.
bool PrintAllPages(QPrinter& printer, const TThPrintManager& pages, QString& error);
