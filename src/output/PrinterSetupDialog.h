#pragma once

#include <QDialog>
#include <functional>

class QComboBox;
class QLabel;
class QPrinter;
class QPushButton;
class QWidget;

// The printer's settings as the print dialog keeps them: which printer and its paper. Nothing
// else is offered, since nothing else would be kept: the pages printed are always all of them,
// and the pages set the orientation when they print. OK writes the choice into the printer;
// キャンセル leaves it as it was. Like the message boxes it goes through a seam, so tests can
// answer it instead of a user.
class TPrinterSetupDialog : public QDialog
{
    Q_OBJECT

public:
    TPrinterSetupDialog(QPrinter& printer, QWidget* parent = nullptr);

    // Writes printer and paper into the printer, then closes with OK.
    void accept() override;

    QLabel* LblPrinter = nullptr;
    QComboBox* CBPrinter = nullptr;
    QLabel* LblPaper = nullptr;
    QComboBox* CBPaper = nullptr;
    QPushButton* BtnOK = nullptr;
    QPushButton* BtnCancel = nullptr;

private:
    // The papers of the printer chosen, keeping the paper chosen when that printer has it too.
    void FillPapers();

    QPrinter& FPrinter;
};

// Answers the dialog in place of the user: may change the printer (name, paper, ...) and
// returns true for OK. An empty handler restores the real dialog. Returns the handler before.
using TPrinterSetupHandler = std::function<bool(QPrinter&)>;
TPrinterSetupHandler SetPrinterSetupHandler(TPrinterSetupHandler handler);

// Shows the dialog on printer; true when the user confirmed it.
bool ExecPrinterSetupDialog(QPrinter& printer, QWidget* parent);
