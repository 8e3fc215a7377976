#pragma once

#include <QString>

class QPrinter;
class TThPrintManager;

// Prints every page on printer, each stretched over the whole physical sheet, with one new page
// between pages. The printer does not raise when it fails: each step answers, and the job that
// is handed to the print server answers too. Returns false with a message for the error box
// when any of them failed; a job that fails midway is aborted, so nothing half-printed is sent.
bool PrintAllPages(QPrinter& printer, const TThPrintManager& pages, QString& error);
