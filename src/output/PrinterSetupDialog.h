#pragma once

#include <QDialog>
#include <functional>

class QComboBox;
class QLabel;
class QPrinter;
class QPushButton;
class QRadioButton;
class QWidget;

// The printer's settings as the print dialog keeps them: which printer, its paper and the
// orientation. Nothing else is offered, since nothing else would be kept (the pages printed are
// always all of them). OK writes the choice into the printer; キャンセル leaves it as it was. Like
// the message boxes it goes through a seam, so tests can answer it instead of a user.
class TPrinterSetupDialog : public QDialog
{
    Q_OBJECT

public:
    TPrinterSetupDialog(QPrinter& printer, QWidget* parent = nullptr);

    // Writes printer, paper and orientation into the printer, then closes with OK.
    void accept() override;

    QLabel* LblPrinter = nullptr;
    QComboBox* CBPrinter = nullptr;
    QLabel* LblPaper = nullptr;
    QComboBox* CBPaper = nullptr;
    QLabel* LblOrientation = nullptr;
    QRadioButton* RBPortrait = nullptr;
    QRadioButton* RBLandscape = nullptr;
    QPushButton* BtnOK = nullptr;
    QPushButton* BtnCancel = nullptr;

private:
    // The papers of the printer chosen, keeping the paper chosen when that printer has it too.
    void FillPapers();

    QPrinter& FPrinter;
};

// Answers the dialog in place of the user: may change the printer (name, orientation, ...) and
// returns true for OK. An empty handler restores the real dialog. Returns the handler before.
using TPrinterSetupHandler = std::function<bool(QPrinter&)>;
TPrinterSetupHandler SetPrinterSetupHandler(TPrinterSetupHandler handler);

// Shows the dialog on printer; true when the user confirmed it.
bool ExecPrinterSetupDialog(QPrinter& printer, QWidget* parent);
