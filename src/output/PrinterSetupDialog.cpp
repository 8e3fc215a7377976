#include "output/PrinterSetupDialog.h"

#include <QPrintDialog>
#include <QPrinter>

namespace {

TPrinterSetupHandler& Handler()
{
    static TPrinterSetupHandler handler;
    return handler;
}

} // namespace

TPrinterSetupHandler SetPrinterSetupHandler(TPrinterSetupHandler handler)
{
    TPrinterSetupHandler old = std::move(Handler());
    Handler() = std::move(handler);
    return old;
}

bool ExecPrinterSetupDialog(QPrinter& printer, QWidget* parent)
{
    if (Handler())
        return Handler()(printer);
    QPrintDialog dialog(&printer, parent);
    dialog.setWindowTitle(QStringLiteral("プリンターの設定"));
    return dialog.exec() == QDialog::Accepted;
}
