#pragma once

#include "records/Enums.h"
#include "widgets/StyledDialog.h"

#include <QStringList>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QPrinter;
class QPushButton;
class TImageButton;
class TPrintJobFollower;
class TThPrintManager;
class TWaitCursor;
struct TPrintJobState;

// The print dialog: a printer of the system, its own settings, page numbers on or off, preview
// and print. It keeps the lines to print and the pages of the last build; the printer choice,
// the page-number box and the last pages stay from one opening to the next.
class TFormPrintMenu : public TStyledDialog
{
    Q_OBJECT

public:
    explicit TFormPrintMenu(QWidget* parent = nullptr);
    ~TFormPrintMenu() override;

    // Stamp records: lines of the stamp-record export (header lines are dropped).
    int ShowModal(thOutputType outputType, const QStringList& lines);
    // Users: lines of the user export (header lines are dropped).
    int ShowModal(const QStringList& lines);

    // Landscape when the first page is not taller than wide, portrait otherwise; nothing
    // without pages.
    void SetPrinterOrientation();
    // Builds the pages of the current lines, target, output type and page-number box.
    void MakePages();

    const QStringList& PrintCsvList() const { return FPrintCsvList; }
    thPrintTarget PrintTarget() const { return FPrintTarget; }
    thOutputType OutputType() const { return FOutputType; }
    TThPrintManager& ThPrintManager() { return *FThPrintManager; }
    QPrinter& Printer() { return *FPrinter; }

    QLabel* LblPrinter = nullptr;
    QComboBox* CBPrinterList = nullptr;
    TImageButton* ImgBtnPrinterConfig = nullptr;
    QCheckBox* CBPrintPageNumber = nullptr;
    TImageButton* ImgBtnPreview = nullptr;
    TImageButton* ImgBtnPrint = nullptr;
    TImageButton* ImgBtnCancel = nullptr;
    QPushButton* BtnPrintStart = nullptr;
    QPushButton* BtnCancel = nullptr;

public Q_SLOTS:
    void ImgBtnPrintClick();
    void ImgBtnPreviewClick();
    void ImgBtnPrinterConfigClick();
    void ImgBtnCancelClick();

private:
    void FormCreate();
    bool PrinterSelected();
    void SelectCurrentPrinter();
    void PrintJobFollowed(const TPrintJobState& state);

    std::unique_ptr<TThPrintManager> FThPrintManager;
    std::unique_ptr<QPrinter> FPrinter;
    TPrintJobFollower* FJobFollower;
    std::unique_ptr<TWaitCursor> FFollowCursor; // while a job is followed
    QStringList FPrintCsvList;
    thPrintTarget FPrintTarget = ptWorkTimeInfo;
    thOutputType FOutputType = otCalculation;
};

extern TFormPrintMenu* FormPrintMenu;
