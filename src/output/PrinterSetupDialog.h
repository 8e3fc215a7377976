#pragma once

#include <functional>

class QPrinter;
class QWidget;

// The printer's own settings dialog (Qt's print dialog on the kept printer). Like the message
// boxes it goes through a seam, so tests answer it instead of a user.

// Answers the dialog in place of the user: may change the printer (name, orientation, ...) and
// returns true for OK. An empty handler restores the real dialog. Returns the handler before.
using TPrinterSetupHandler = std::function<bool(QPrinter&)>;
TPrinterSetupHandler SetPrinterSetupHandler(TPrinterSetupHandler handler);

// Shows the dialog on printer; true when the user confirmed it.
bool ExecPrinterSetupDialog(QPrinter& printer, QWidget* parent);
