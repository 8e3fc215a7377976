/*
 * Lets the user choose how the listed records go out: gathered per user or exactly as listed,
 * either saved as a CSV file or sent to the printer. ShowModal first checks that the OK button's
 * resting picture for the target exists and loads it. It then stores the target, which the
 * button's base-name rule reads, runs the dialog modally and writes the checked radio button into
 * outputType. The image buttons only click hidden result buttons, which carry the modal result.
 */
#include "output/FormSelectOutputType.h"

#include "records/TallyportError.h"
#include "widgets/GroupBoxTitles.h"
#include "widgets/ImageButton.h"
#include "widgets/PictureLoader.h"

#include <QFile>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>

TFormSelectOutputType* FormSelectOutputType = nullptr;

TFormSelectOutputType::TFormSelectOutputType(QWidget* parent) : TStyledDialog(parent)
{
    setObjectName(QStringLiteral("FormSelectOutputType"));
    ApplyDialogStyle(QStringLiteral("出力形式"), QSize(550, 185));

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
    // The rule reads FOutputTarget whenever a picture is loaded, so the OK button follows the
    // target that ShowModal sets. A CSV target gives the save pictures; any other target gives the
    // printer pictures.
    ImgBtnOK->SetBaseNameRule([this] {
        return FOutputTarget == otCSVFile ? QStringLiteral("btn_save")
                                          : QStringLiteral("btn_select_type_printer");
    });
    ImgBtnCancel = new TImageButton(QStringLiteral("btn_cancel"), this);
    ImgBtnCancel->setObjectName(QStringLiteral("ImgBtnCancel"));
    ImgBtnCancel->setGeometry(287, 137, 111, 25);
    for (TImageButton* b : {ImgBtnOK, ImgBtnCancel}) {
        b->setFocusPolicy(Qt::NoFocus);
        // There is no try block here, so anything LoadStatePicture throws leaves the constructor.
        b->LoadStatePicture(TImageButton::Off);
    }
    connect(ImgBtnOK, &TImageButton::clicked, this, &TFormSelectOutputType::ImgBtnOKClick);
    connect(ImgBtnCancel, &TImageButton::clicked, this, &TFormSelectOutputType::ImgBtnCancelClick);

    BtnOK = AddResultButton(QStringLiteral("BtnOK"), QStringLiteral("登録"), mrOk);
    BtnCancel = AddResultButton(QStringLiteral("BtnCancel"), QStringLiteral("キャンセル"), mrCancel);

    PlaceGroupBoxTitlesOnFrames(this);
    FormSelectOutputType = this;
}

int TFormSelectOutputType::ShowModal(thOutputType& outputType, thOutputTarget outputTarget)
{
    // The resting picture of the target's OK button comes first: without it the dialog does not
    // open at all.
    const QString okPicture = TImageButton::ImageFolder() +
                              (outputTarget == otCSVFile ? QStringLiteral("btn_save_off.png")
                                                         : QStringLiteral("btn_select_type_printer_off.png"));
    // A missing picture ends ShowModal before anything is loaded or shown, with the path in the
    // message.
    if (!QFile::exists(okPicture))
        throw ETallyportError(QStringLiteral("%1 が見つかりません").arg(okPicture));
    LoadPictureIfExists(ImgBtnOK, okPicture);
    FOutputTarget = outputTarget;

    const int result = ExecModal();
    // This is written whatever the result, so a cancelled dialog with RBNotCalculation checked
    // still sets otNotCalculation. Callers go by the returned result.
    outputType = RBCalculation->isChecked() ? otCalculation : otNotCalculation;
    return result;
}

void TFormSelectOutputType::ImgBtnOKClick()
{
    BtnOK->click();
}

void TFormSelectOutputType::ImgBtnCancelClick()
{
    BtnCancel->click();
}
