#pragma once

#include "output/PrinterSetupDialog.h"

#include <utility>

// Answers the printer settings dialog in place of the user while it lives and counts how often
// it was asked; the answer in force before comes back when the guard goes.
class PrinterSetupGuard
{
public:
    explicit PrinterSetupGuard(TPrinterSetupHandler answer)
    {
        FOldHandler = SetPrinterSetupHandler([this, answer = std::move(answer)](QPrinter& printer) {
            ++FCalls;
            return answer ? answer(printer) : false;
        });
    }
    ~PrinterSetupGuard() { SetPrinterSetupHandler(std::move(FOldHandler)); }
    PrinterSetupGuard(const PrinterSetupGuard&) = delete;
    PrinterSetupGuard& operator=(const PrinterSetupGuard&) = delete;

    int Calls() const { return FCalls; }

private:
    TPrinterSetupHandler FOldHandler;
    int FCalls = 0;
};
