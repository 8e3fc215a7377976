#include "output/FormSelectOutputType.h"

#include "widgets/FormConventions.h"
#include "widgets/ImageButton.h"
#include "widgets/PictureLoader.h"

#include <QApplication>
#include <QFile>
#include <QGroupBox>
#include <QKeyEvent>
#include <QPushButton>
#include <QRadioButton>
#include <stdexcept>

TFormSelectOutputType* FormSelectOutputType = nullptr;

namespace {
constexpr int kModalOk = 1;
constexpr int kModalCancel = 2;
} // namespace

TFormSelectOutputType::TFormSelectOutputType(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("FormSelectOutputType"));
    setWindowTitle(QStringLiteral("出力形式"));
    setFixedSize(550, 185);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0xF5, 0xF7, 0xF8));
    setPalette(pal);
    QFont dialogFont;
    dialogFont.setFamilies(
        {QStringLiteral("ＭＳ Ｐゴシック"), QStringLiteral("IPAPGothic"), QStringLiteral("IPAGothic")});
    dialogFont.setPixelSize(20);
    setFont(dialogFont);

    GBSelectOutputType = new QGroupBox(QStringLiteral("出力形式を選択してください"), this);
    GBSelectOutputType->setObjectName(QStringLiteral("GBSelectOutputType"));
    GBSelectOutputType->setGeometry(12, 8, 526, 117);
    RBCalculation = new QRadioButton(QStringLiteral("リストに表示されている内容をユーザー毎にまとめて出力"),
                                     GBSelectOutputType);
    RBCalculation->setObjectName(QStringLiteral("RBCalculation"));
    RBCalculation->setGeometry(18, 36, 500, 30);
    RBNotCalculation =
        new QRadioButton(QStringLiteral("リストに表示されている内容をそのまま出力"), GBSelectOutputType);
    RBNotCalculation->setObjectName(QStringLiteral("RBNotCalculation"));
    RBNotCalculation->setGeometry(18, 74, 500, 30);
    RBCalculation->setChecked(true);

    ImgBtnOK = new TImageButton(this);
    ImgBtnOK->setObjectName(QStringLiteral("ImgBtnOK"));
    ImgBtnOK->setGeometry(151, 137, 111, 25);
    ImgBtnOK->SetBaseNameRule([this] {
        return FOutputTarget == otCSVFile ? QStringLiteral("btn_save")
                                          : QStringLiteral("btn_select_type_printer");
    });
    ImgBtnCancel = new TImageButton(QStringLiteral("btn_cancel"), this);
    ImgBtnCancel->setObjectName(QStringLiteral("ImgBtnCancel"));
    ImgBtnCancel->setGeometry(287, 137, 111, 25);
    for (TImageButton* b : {ImgBtnOK, ImgBtnCancel}) {
        b->setFocusPolicy(Qt::NoFocus);
        b->LoadStatePicture(TImageButton::Off);
    }
    connect(ImgBtnOK, &TImageButton::clicked, this, &TFormSelectOutputType::ImgBtnOKClick);
    connect(ImgBtnCancel, &TImageButton::clicked, this, &TFormSelectOutputType::ImgBtnCancelClick);

    // The hidden result buttons carry the modal result; only the image buttons press them.
    BtnOK = new QPushButton(QStringLiteral("登録"), this);
    BtnOK->setObjectName(QStringLiteral("BtnOK"));
    BtnCancel = new QPushButton(QStringLiteral("キャンセル"), this);
    BtnCancel->setObjectName(QStringLiteral("BtnCancel"));
    for (QPushButton* b : {BtnOK, BtnCancel}) {
        b->setAutoDefault(false);
        b->setDefault(false);
        b->setFocusPolicy(Qt::NoFocus);
        b->hide();
    }
    connect(BtnOK, &QPushButton::clicked, this, [this] {
        FClosing = true;
        done(kModalOk);
    });
    connect(BtnCancel, &QPushButton::clicked, this, [this] {
        FClosing = true;
        done(kModalCancel);
    });

    FormSelectOutputType = this;
}

int TFormSelectOutputType::ShowModal(thOutputType& outputType, thOutputTarget outputTarget)
{
    // The resting picture of the target's OK button comes first: without it the dialog does not
    // open at all.
    const QString okPicture = TImageButton::ImageFolder() +
                              (outputTarget == otCSVFile ? QStringLiteral("btn_save_off.png")
                                                         : QStringLiteral("btn_select_type_printer_off.png"));
    if (!QFile::exists(okPicture))
        throw std::runtime_error(QStringLiteral("%1 が見つかりません").arg(okPicture).toStdString());
    LoadPictureIfExists(ImgBtnOK, okPicture);
    FOutputTarget = outputTarget;

    FClosing = false;
    // Over the window that asked (the administrator window, itself centred on the station).
    if (QWidget* over = QApplication::activeWindow(); over && over != this && over->isVisible())
        move(over->geometry().center() - rect().center());
    const int result = exec();
    outputType = RBCalculation->isChecked() ? otCalculation : otNotCalculation;
    return result;
}

void TFormSelectOutputType::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    SetFormTopMost(this);
}

void TFormSelectOutputType::ImgBtnOKClick()
{
    BtnOK->click();
}

void TFormSelectOutputType::ImgBtnCancelClick()
{
    BtnCancel->click();
}

void TFormSelectOutputType::keyPressEvent(QKeyEvent* event)
{
    // No key is bound to OK or Cancel: only the image buttons close the dialog.
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TFormSelectOutputType::reject()
{
    // Only the hidden buttons end the dialog (the window manager's close request is ignored).
    if (FClosing)
        QDialog::reject();
}
