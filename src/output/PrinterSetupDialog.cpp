/*
 * Lets the user pick a printer queue and a paper size, and writes them into a QPrinter only when
 * OK is pressed. The paper list is refilled from the chosen printer's supported sizes each time
 * the printer changes, keeping the chosen sheet when the new printer has an equivalent one.
 * ExecPrinterSetupDialog shows the dialog modally unless a handler has been installed with
 * SetPrinterSetupHandler. When a handler is installed, the handler's answer is used instead of the
 * dialog.
 */
#include "output/PrinterSetupDialog.h"

#include "widgets/FormConventions.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPageSize>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// A function-local static, created on first use and shared by SetPrinterSetupHandler and
// ExecPrinterSetupDialog; it stays default-constructed until a handler is set.
TPrinterSetupHandler& Handler()
{
    static TPrinterSetupHandler handler;
    return handler;
}

// The entry of papers that is the same sheet as size (names differ between drivers), or -1.
int PaperIndex(const QComboBox* papers, const QPageSize& size)
{
    for (int i = 0; i < papers->count(); ++i)
        if (papers->itemData(i).value<QPageSize>().isEquivalentTo(size))
            return i;
    return -1;
}

} // namespace

TPrinterSetupDialog::TPrinterSetupDialog(QPrinter& printer, QWidget* parent)
    : QDialog(parent), FPrinter(printer)
{
    setObjectName(QStringLiteral("PrinterSetupDialog"));
    setWindowTitle(QStringLiteral("プリンターの設定"));
    setFont(DialogFont());

    LblPrinter = new QLabel(QStringLiteral("プリンター"), this);
    CBPrinter = new QComboBox(this);
    CBPrinter->setObjectName(QStringLiteral("CBPrinter"));
    CBPrinter->addItems(QPrinterInfo::availablePrinterNames());
    // When the printer's name is not among the listed printers, findText gives -1 and no entry is
    // selected; accept then leaves the printer's name as it was.
    CBPrinter->setCurrentIndex(CBPrinter->findText(printer.printerName()));
    LblPrinter->setBuddy(CBPrinter);

    LblPaper = new QLabel(QStringLiteral("用紙"), this);
    CBPaper = new QComboBox(this);
    CBPaper->setObjectName(QStringLiteral("CBPaper"));
    LblPaper->setBuddy(CBPaper);

    auto* buttons = new QDialogButtonBox(this);
    BtnOK = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    BtnOK->setObjectName(QStringLiteral("BtnOK"));
    BtnOK->setDefault(true);
    BtnCancel = buttons->addButton(QStringLiteral("キャンセル"), QDialogButtonBox::RejectRole);
    BtnCancel->setObjectName(QStringLiteral("BtnCancel"));
    for (QPushButton* button : {BtnOK, BtnCancel})
        button->setMinimumWidth(button->fontMetrics().horizontalAdvance(button->text()) + 32);
    connect(buttons, &QDialogButtonBox::accepted, this, &TPrinterSetupDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &TPrinterSetupDialog::reject);

    auto* grid = new QGridLayout;
    grid->addWidget(LblPrinter, 0, 0);
    grid->addWidget(CBPrinter, 0, 1);
    grid->addWidget(LblPaper, 1, 0);
    grid->addWidget(CBPaper, 1, 1);
    grid->setColumnStretch(1, 1);
    grid->setColumnMinimumWidth(1, 300);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addSpacing(8);
    layout->addWidget(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // The papers are filled before the signal is connected. The printer's current sheet is then
    // selected if an equivalent is listed; otherwise FillPapers' choice of the default sheet, or
    // the first entry, stays.
    FillPapers();
    if (const int kept = PaperIndex(CBPaper, printer.pageLayout().pageSize()); kept >= 0)
        CBPaper->setCurrentIndex(kept);
    connect(CBPrinter, &QComboBox::currentIndexChanged, this, &TPrinterSetupDialog::FillPapers);
}

void TPrinterSetupDialog::FillPapers()
{
    // Read before the list is cleared, so the sheet chosen for the previous printer can be found
    // again in the new printer's list.
    const QPageSize chosen = CBPaper->currentData().value<QPageSize>();
    const QPrinterInfo info = QPrinterInfo::printerInfo(CBPrinter->currentText());
    CBPaper->clear();
    for (const QPageSize& size : info.supportedPageSizes())
        CBPaper->addItem(size.name(), QVariant::fromValue(size));
    int index = PaperIndex(CBPaper, chosen);
    if (index < 0)
        index = PaperIndex(CBPaper, info.defaultPageSize());
    // An empty list (no sizes reported for the printer) leaves no entry current. accept then
    // leaves the page size unchanged, because an empty entry gives an invalid size.
    CBPaper->setCurrentIndex(index >= 0 ? index : 0);
}

void TPrinterSetupDialog::accept()
{
    // Only a selected printer and a valid sheet are written; Cancel writes nothing.
    if (CBPrinter->currentIndex() >= 0)
        FPrinter.setPrinterName(CBPrinter->currentText());
    const QPageSize paper = CBPaper->currentData().value<QPageSize>();
    if (paper.isValid())
        FPrinter.setPageSize(paper);
    QDialog::accept();
}

TPrinterSetupHandler SetPrinterSetupHandler(TPrinterSetupHandler handler)
{
    // Returns the previous handler so that a caller can put it back afterwards.
    TPrinterSetupHandler old = std::move(Handler());
    Handler() = std::move(handler);
    return old;
}

bool ExecPrinterSetupDialog(QPrinter& printer, QWidget* parent)
{
    // With a handler set, the dialog is not shown, and the handler's result stands for OK (true)
    // or Cancel (false).
    if (Handler())
        return Handler()(printer);
    TPrinterSetupDialog dialog(printer, parent);
    return dialog.exec() == QDialog::Accepted;
}
