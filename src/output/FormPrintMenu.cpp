#include "output/FormPrintMenu.h"

#include "output/CupsJobs.h"
#include "output/FormPreviewMetafileList.h"
#include "output/PagePrinter.h"
#include "output/PrintPages.h"
#include "output/PrinterSetupDialog.h"
#include "output/ThPrintManager.h"
#include "records/TallyportError.h"
#include "records/Trace.h"
#include "widgets/FormConventions.h"
#include "widgets/ImageButton.h"
#include "widgets/MessageDialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <exception>

TFormPrintMenu* FormPrintMenu = nullptr;

namespace {

const QString kNoPrinter = QStringLiteral("プリンターを選択してください");

} // namespace

TFormPrintMenu::TFormPrintMenu(QWidget* parent)
    : TStyledDialog(parent), FThPrintManager(std::make_unique<TThPrintManager>()),
      FPrinter(std::make_unique<QPrinter>(QPrinter::HighResolution)),
      FJobFollower(new TPrintJobFollower(this))
{
    setObjectName(QStringLiteral("FormPrintMenu"));
    ApplyDialogStyle(QStringLiteral("印刷"), QSize(403, 132));

    LblPrinter = new QLabel(QStringLiteral("プリンター"), this);
    LblPrinter->setObjectName(QStringLiteral("LblPrinter"));
    LblPrinter->move(17, 7); // clear of the list below at this face's height
    LblPrinter->adjustSize();

    CBPrinterList = new QComboBox(this);
    CBPrinterList->setObjectName(QStringLiteral("CBPrinterList"));
    CBPrinterList->setGeometry(16, 29, 309, 28);

    ImgBtnPrinterConfig = new TImageButton(QStringLiteral("btn_set_small"), this);
    ImgBtnPrinterConfig->setObjectName(QStringLiteral("ImgBtnPrinterConfig"));
    ImgBtnPrinterConfig->setGeometry(329, 30, 67, 25);

    CBPrintPageNumber = new QCheckBox(QStringLiteral("ページ番号を印刷"), this);
    CBPrintPageNumber->setObjectName(QStringLiteral("CBPrintPageNumber"));
    CBPrintPageNumber->move(16, 62);
    CBPrintPageNumber->adjustSize();
    CBPrintPageNumber->setChecked(true);

    ImgBtnPreview = new TImageButton(QStringLiteral("btn_preview"), this);
    ImgBtnPreview->setObjectName(QStringLiteral("ImgBtnPreview"));
    ImgBtnPreview->setGeometry(13, 94, 111, 25);
    ImgBtnPrint = new TImageButton(QStringLiteral("btn_print"), this);
    ImgBtnPrint->setObjectName(QStringLiteral("ImgBtnPrint"));
    ImgBtnPrint->setGeometry(146, 94, 111, 25);
    ImgBtnCancel = new TImageButton(QStringLiteral("btn_cancel"), this);
    ImgBtnCancel->setObjectName(QStringLiteral("ImgBtnCancel"));
    ImgBtnCancel->setGeometry(274, 94, 111, 25);
    for (TImageButton* b : {ImgBtnPrinterConfig, ImgBtnPreview, ImgBtnPrint, ImgBtnCancel}) {
        b->setFocusPolicy(Qt::NoFocus);
        b->SetReleasePicture(TImageButton::ReleaseOff);
        try {
            b->LoadStatePicture(TImageButton::Off);
        } catch (const std::exception&) {
            // No box while the dialog is being built (the button's mouse events report a
            // damaged picture later), but the trace keeps the cause.
            qCWarning(lcTallyport).noquote() << QStringLiteral("button picture: ") + ExceptionText();
        }
    }
    connect(ImgBtnPrinterConfig, &TImageButton::clicked, this, &TFormPrintMenu::ImgBtnPrinterConfigClick);
    connect(ImgBtnPreview, &TImageButton::clicked, this, &TFormPrintMenu::ImgBtnPreviewClick);
    connect(ImgBtnPrint, &TImageButton::clicked, this, &TFormPrintMenu::ImgBtnPrintClick);
    connect(ImgBtnCancel, &TImageButton::clicked, this, &TFormPrintMenu::ImgBtnCancelClick);

    // The hidden result buttons carry the modal result; only the image buttons press them.
    BtnPrintStart = AddResultButton(QStringLiteral("BtnPrintStart"), QStringLiteral("印刷開始"), mrOk);
    BtnCancel = AddResultButton(QStringLiteral("BtnCancel"), QStringLiteral("キャンセル"), mrCancel);

    connect(FJobFollower, &TPrintJobFollower::Finished, this, &TFormPrintMenu::PrintJobFollowed);

    FormCreate();
    FormPrintMenu = this;
}

TFormPrintMenu::~TFormPrintMenu()
{
    if (FormPrintMenu == this)
        FormPrintMenu = nullptr;
}

void TFormPrintMenu::FormCreate()
{
    // The printers are listed once per run, in the system's order, the default one selected.
    CBPrinterList->clear();
    CBPrinterList->addItems(QPrinterInfo::availablePrinterNames());
    const int defaultIndex = CBPrinterList->findText(QPrinterInfo::defaultPrinterName());
    CBPrinterList->setCurrentIndex(defaultIndex >= 0 ? defaultIndex : -1);
}

int TFormPrintMenu::ShowModal(thOutputType outputType, const QStringList& lines)
{
    FPrintTarget = ptWorkTimeInfo;
    FOutputType = outputType;
    FPrintCsvList = lines;
    FPrintCsvList.removeAll(PrintHeaderLine(ptWorkTimeInfo));
    return ExecModal();
}

int TFormPrintMenu::ShowModal(const QStringList& lines)
{
    FPrintTarget = ptUserInfo;
    FPrintCsvList = lines;
    FPrintCsvList.removeAll(PrintHeaderLine(ptUserInfo));
    return ExecModal();
}

void TFormPrintMenu::MakePages()
{
    if (FPrintTarget == ptWorkTimeInfo)
        MakeWorkTimeInfoPages(FPrintCsvList, FOutputType, CBPrintPageNumber->isChecked(), *FThPrintManager);
    else
        MakeUserInfoPages(FPrintCsvList, CBPrintPageNumber->isChecked(), *FThPrintManager);
}

void TFormPrintMenu::SetPrinterOrientation()
{
    if (FThPrintManager->Count() == 0)
        return;
    const TThPrintPage* first = FThPrintManager->GetItem(0);
    FPrinter->setPageOrientation(first->Height() <= first->Width() ? QPageLayout::Landscape
                                                                   : QPageLayout::Portrait);
}

bool TFormPrintMenu::PrinterSelected()
{
    if (CBPrinterList->currentIndex() >= 0)
        return true;
    ShowMessage(kNoPrinter, this);
    return false;
}

void TFormPrintMenu::SelectCurrentPrinter()
{
    FPrinter->setPrinterName(CBPrinterList->currentText());
}

void TFormPrintMenu::ImgBtnPrintClick()
{
    try {
        if (!PrinterSelected())
            return;
        if (!AskYesNo(QStringLiteral("印刷を開始してよろしいですか？"), this))
            return;
        QString error;
        bool printed = false;
        int jobId = 0;
        // Making the pages of a long list, drawing them and handing them over block this thread
        // for seconds: the question has gone first, and the box below comes after the wait cursor.
        RunLongStep([&] {
            // Checked right before anything is sent: the queue may have gone since it was listed.
            if (!SelectPrintQueue(*FPrinter, CBPrinterList->currentText(), error))
                return;
            MakePages();
            SetPrinterOrientation();
            printed = PrintAllPages(*FPrinter, *FThPrintManager, error, jobId);
        });
        if (!printed) {
            // A printer that failed is reported; the dialog stays open as if not printed.
            ShowErrorMessage(error, this);
            return;
        }
        if (jobId == 0) {
            BtnPrintStart->click();
            return;
        }
        // The job is followed from the event loop, so the windows keep painting; until its
        // outcome is known nothing here can be clicked (the window manager's close neither: it
        // clicks the disabled cancel button).
        setEnabled(false);
        FFollowCursor = std::make_unique<TWaitCursor>();
        FJobFollower->Start(FPrinter->printerName(), jobId, kFollowJobMs);
    } catch (const std::exception&) {
        ShowErrorMessage(ExceptionText(), this);
    }
}

void TFormPrintMenu::PrintJobFollowed(const TPrintJobState& state)
{
    try {
        QString error;
        bool printed = false;
        {
            // A job not printed is cancelled under the wait cursor still; the box comes after.
            const std::unique_ptr<TWaitCursor> wait = std::move(FFollowCursor);
            setEnabled(true);
            printed = SettlePrintJob(FJobFollower->PrinterName(), FJobFollower->JobId(), state, error);
        }
        if (!isVisible())
            return; // closed from outside meanwhile: no one to tell
        if (!printed) {
            ShowErrorMessage(error, this);
            return;
        }
        BtnPrintStart->click();
    } catch (const std::exception&) {
        ShowErrorMessage(ExceptionText(), this);
    }
}

void TFormPrintMenu::ImgBtnPreviewClick()
{
    try {
        // The pages of a long list take a second or more, and the wait cursor stays until the
        // preview is up.
        TWaitCursorUntilShown untilShown;
        RunLongStep([this] {
            MakePages();
            if (!FormPreviewMetafileList)
                new TFormPreviewMetafileList(this);
        });
        untilShown.SetNext(FormPreviewMetafileList);
        FormPreviewMetafileList->ShowModal(*FThPrintManager);
    } catch (const std::exception&) {
        ShowErrorMessage(ExceptionText(), this);
    }
}

void TFormPrintMenu::ImgBtnPrinterConfigClick()
{
    try {
        if (!PrinterSelected())
            return;
        SetPrinterOrientation();
        SelectCurrentPrinter();
        SetPrinterOrientation();
        if (!ExecPrinterSetupDialog(*FPrinter, this))
            return;
        const int index = CBPrinterList->findText(FPrinter->printerName());
        if (index >= 0)
            CBPrinterList->setCurrentIndex(index);
        SetPrinterOrientation();
    } catch (const std::exception&) {
        ShowErrorMessage(ExceptionText(), this);
    }
}

void TFormPrintMenu::ImgBtnCancelClick()
{
    BtnCancel->click();
}
