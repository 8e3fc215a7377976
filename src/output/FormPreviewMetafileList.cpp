#include "output/FormPreviewMetafileList.h"

#include "output/ThPrintManager.h"
#include "records/TallyportError.h"
#include "records/Trace.h"
#include "widgets/FormConventions.h"
#include "widgets/ImageButton.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QScrollArea>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <exception>

TFormPreviewMetafileList* FormPreviewMetafileList = nullptr;

namespace {

// Nearest integer, halves to the even neighbour.
int RoundEven(double value)
{
    return static_cast<int>(std::nearbyint(value));
}

constexpr double kSheetRatio = 1.414;

// Where the window's layout puts the page label between the page buttons, and the gaps
// around it.
constexpr int kPageLabelLeft = 260;
constexpr int kPageLabelWidth = 95;
constexpr int kNextButtonGap = 5;     // from the label to the next-page button
constexpr int kPanelRightMargin = 13; // from the next-page button to the window's edge
constexpr int kMinimumWidth = 484;

// The zoom list's width in the window's layout suits a face with narrower digits: with IPA P
// Gothic it leaves no room for "200%", and the open list cut every entry to "1…%". The closed
// list grows until its widest entry shows whole (the label is drawn one pixel in from either
// side of the text field), and the open list is at least as wide as its widest entry asks.
void FitZoomListToItsTexts(QComboBox* combo)
{
    int widestText = 0;
    for (int i = 0; i < combo->count(); ++i)
        widestText = std::max(widestText, combo->fontMetrics().horizontalAdvance(combo->itemText(i)));
    QStyleOptionComboBox option;
    option.initFrom(combo);
    option.frame = combo->hasFrame();
    option.subControls = QStyle::SC_All;
    const QRect field =
        combo->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo);
    const int missing = widestText + 2 - field.width();
    if (missing > 0)
        combo->resize(combo->width() + missing, combo->height());

    QAbstractItemView* list = combo->view();
    list->setTextElideMode(Qt::ElideNone);
    list->setMinimumWidth(list->sizeHintForColumn(0) + 2 * list->frameWidth());
}

} // namespace

// A dialog in the window system's eyes, so it belongs to the print dialog there (X11 keeps the
// owner of dialogs only), with the title-bar buttons of a window: the preview is resized and
// maximised like one.
TFormPreviewMetafileList::TFormPreviewMetafileList(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("FormPreviewMetafileList"));
    setWindowTitle(QStringLiteral("プレビュー"));
    setFont(DialogFont(20));
    setMinimumSize(kMinimumWidth, 561);
    resize(kMinimumWidth, 561);
    setSizeGripEnabled(true);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    PanelMenu = new QWidget(this);
    PanelMenu->setObjectName(QStringLiteral("PanelMenu"));
    PanelMenu->setFixedHeight(49);
    PanelMenu->setAutoFillBackground(true);
    QPalette panelPalette = PanelMenu->palette();
    panelPalette.setColor(QPalette::Window, DialogBackgroundColor());
    PanelMenu->setPalette(panelPalette);
    layout->addWidget(PanelMenu);

    lblRaito = new QLabel(QStringLiteral("倍率"), PanelMenu);
    lblRaito->setObjectName(QStringLiteral("lblRaito"));
    lblRaito->move(6, 12);
    lblRaito->adjustSize();

    CBPreviewRaito = new QComboBox(PanelMenu);
    CBPreviewRaito->setObjectName(QStringLiteral("CBPreviewRaito"));
    CBPreviewRaito->setGeometry(50, 8, 73, 30);
    // The list keeps its narrow width in the window's layout: a slim arrow leaves room for "200%".
    CBPreviewRaito->setStyleSheet(
        QStringLiteral("QComboBox { padding: 0px 0px 0px 3px; } QComboBox::drop-down { width: 14px; }"));
    for (int percent = 100; percent <= 200; percent += 10)
        CBPreviewRaito->addItem(QStringLiteral("%1%").arg(percent));
    CBPreviewRaito->setCurrentIndex(0);
    FitZoomListToItsTexts(CBPreviewRaito);

    ImgBtnPrev = new TImageButton(QStringLiteral("btn_preview_prev"), PanelMenu);
    ImgBtnPrev->setObjectName(QStringLiteral("ImgBtnPrev"));
    ImgBtnPrev->setGeometry(144, 10, 111, 25);
    ImgBtnPrev->SetTag(-1);
    LblPages = new QLabel(QStringLiteral("(1/1)"), PanelMenu);
    LblPages->setObjectName(QStringLiteral("LblPages"));
    LblPages->setGeometry(kPageLabelLeft, 12, kPageLabelWidth, 22);
    LblPages->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    ImgBtnNext = new TImageButton(QStringLiteral("btn_preview_next"), PanelMenu);
    ImgBtnNext->setObjectName(QStringLiteral("ImgBtnNext"));
    ImgBtnNext->setGeometry(kPageLabelLeft + kPageLabelWidth + kNextButtonGap, 10, 111, 25);
    ImgBtnNext->SetTag(1);
    for (TImageButton* b : {ImgBtnPrev, ImgBtnNext}) {
        b->setFocusPolicy(Qt::NoFocus);
        b->SetHasDisablePicture(true);
        b->SetReleasePicture(TImageButton::ReleaseOver);
        try {
            b->LoadStatePicture(TImageButton::Off);
        } catch (const std::exception&) {
            // No box while the dialog is being built (the button's mouse events report a
            // damaged picture later), but the trace keeps the cause.
            qCWarning(lcTallyport).noquote() << QStringLiteral("button picture: ") + ExceptionText();
        }
        connect(b, &TImageButton::clicked, this, &TFormPreviewMetafileList::ImgBtnPageChange);
    }
    connect(CBPreviewRaito, &QComboBox::currentIndexChanged, this,
            &TFormPreviewMetafileList::CBPreviewRaitoChange);

    SBPreview = new QScrollArea(this);
    SBPreview->setObjectName(QStringLiteral("SBPreview"));
    SBPreview->setWidgetResizable(false);
    SBPreview->setFrameShape(QFrame::NoFrame);
    QPalette black = SBPreview->palette();
    black.setColor(QPalette::Window, Qt::black);
    SBPreview->setPalette(black);
    SBPreview->setBackgroundRole(QPalette::Window);
    SBPreview->viewport()->setAutoFillBackground(true);
    FContent = new QWidget;
    FContent->setAutoFillBackground(true);
    FContent->setPalette(black);
    ImgPreview = new QLabel(FContent);
    ImgPreview->setObjectName(QStringLiteral("ImgPreview"));
    SBPreview->setWidget(FContent);
    SBPreview->installEventFilter(this);
    layout->addWidget(SBPreview, 1);

    FormPreviewMetafileList = this;
}

TFormPreviewMetafileList::~TFormPreviewMetafileList()
{
    if (FormPreviewMetafileList == this)
        FormPreviewMetafileList = nullptr;
}

int TFormPreviewMetafileList::ShowModal(TThPrintManager& pages)
{
    FPageIndex = 0;
    FThPrintManager = &pages;
    FitPageLabel(pages.Count());
    CentreOverMainForm(this);
    ShowPreviewPage();
    return exec();
}

void TFormPreviewMetafileList::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    SetFormTopMost(this);
}

// At its width in the window's layout the label holds "(999 / 999)"; a class's records for a
// year run to thousands of pages. The label grows to hold "(n / n)" for the page count n, every
// digit the widest, so no page's label is cut; the next-page button moves along and the window
// widens to keep it in view.
void TFormPreviewMetafileList::FitPageLabel(int pageCount)
{
    const QFontMetrics metrics = LblPages->fontMetrics();
    QChar widestDigit = QLatin1Char('0');
    for (char digit = '1'; digit <= '9'; ++digit) {
        if (metrics.horizontalAdvance(QLatin1Char(digit)) > metrics.horizontalAdvance(widestDigit))
            widestDigit = QLatin1Char(digit);
    }
    const QString number(QString::number(std::max(pageCount, 1)).size(), widestDigit);
    const QString widest = QStringLiteral("(%1 / %1)").arg(number);
    const QMargins margins = LblPages->contentsMargins();
    const int width = std::max(kPageLabelWidth, metrics.horizontalAdvance(widest) + margins.left() +
                                                    margins.right() + 2 * LblPages->margin());
    LblPages->resize(width, LblPages->height());
    ImgBtnNext->move(LblPages->geometry().right() + 1 + kNextButtonGap, ImgBtnNext->y());
    setMinimumWidth(std::max(kMinimumWidth, ImgBtnNext->geometry().right() + 1 + kPanelRightMargin));
}

double TFormPreviewMetafileList::GetPreviewRatio() const
{
    return 1.0 + std::max(0, CBPreviewRaito->currentIndex()) / 10.0;
}

void TFormPreviewMetafileList::ShowPreviewPage()
{
    if (!FThPrintManager || FThPrintManager->Count() == 0)
        return;
    if (FPageIndex < 0)
        FPageIndex = 0;
    const TThPrintPage* page = FThPrintManager->GetItem(FPageIndex);
    const double z = GetPreviewRatio();

    // The client area without scroll bars: at 100 % a landscape page fills its width exactly.
    const QSize client = SBPreview->maximumViewportSize();
    const int W = client.width();
    const int H = client.height();
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    if (page->Height() <= page->Width()) {
        width = RoundEven(W * z);
        height = RoundEven(width / kSheetRatio);
        top = RoundEven(H / 2.0) - RoundEven(height / 2.0);
    } else {
        height = RoundEven(H * z);
        width = RoundEven(height / kSheetRatio);
        left = RoundEven(W / 2.0) - RoundEven(width / 2.0);
    }
    left = std::max(left, 0);
    top = std::max(top, 0);
    width = std::max(width, 1);
    height = std::max(height, 1);

    QPixmap bitmap(width, height);
    bitmap.fill(Qt::white);
    {
        QPainter painter(&bitmap);
        page->Draw(painter, QRectF(0, 0, width, height));
    }
    ImgPreview->setPixmap(bitmap);
    ImgPreview->setGeometry(left, top, width, height);
    // The scrolled content holds the image at its place; the area scrolls when it is larger.
    FContent->resize(std::max(W, left + width), std::max(H, top + height));

    LblPages->setText(QStringLiteral("(%1 / %2)").arg(FPageIndex + 1).arg(FThPrintManager->Count()));
    const bool several = FThPrintManager->Count() > 1;
    for (TImageButton* b : {ImgBtnPrev, ImgBtnNext}) {
        b->setEnabled(several);
        b->ShowRestingPicture();
    }
}

void TFormPreviewMetafileList::ImgBtnPageChange()
{
    if (!FThPrintManager || FThPrintManager->Count() == 0)
        return;
    auto* button = qobject_cast<TImageButton*>(sender());
    FPageIndex += button ? button->Tag() : 0;
    if (FPageIndex < 0)
        FPageIndex = FThPrintManager->Count() - 1;
    else if (FPageIndex >= FThPrintManager->Count())
        FPageIndex = 0;
    ShowPreviewPage();
}

void TFormPreviewMetafileList::CBPreviewRaitoChange()
{
    ShowPreviewPage();
}

bool TFormPreviewMetafileList::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == SBPreview && event->type() == QEvent::Resize && FThPrintManager)
        ShowPreviewPage();
    return QDialog::eventFilter(watched, event);
}
