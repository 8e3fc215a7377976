#include "admin/FormEditGroupInfo.h"

#include "records/ThLockHolder.h"
#include "records/ThTimeRecorder.h"
#include "widgets/FormConventions.h"
#include "widgets/ImageButton.h"
#include "widgets/MessageDialogs.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <exception>

TFormEditGroupInfo* FormEditGroupInfo = nullptr;

namespace {

constexpr int kModalOk = 1;
constexpr int kModalCancel = 2;

} // namespace

TFormEditGroupInfo::TFormEditGroupInfo(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("FormEditGroupInfo"));
    setFixedSize(420, 130);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0xF5, 0xF7, 0xF8));
    setPalette(pal);
    QFont font;
    font.setFamilies(
        {QStringLiteral("ＭＳ Ｐゴシック"), QStringLiteral("IPAPGothic"), QStringLiteral("IPAGothic")});
    font.setPixelSize(20);
    setFont(font);

    auto* label = new QLabel(QStringLiteral("グループ名"), this);
    label->move(24, 26);
    label->adjustSize();
    EditGroupName = new QLineEdit(this);
    EditGroupName->setObjectName(QStringLiteral("EditGroupName"));
    EditGroupName->setGeometry(136, 22, 260, 28);
    EditGroupName->setMaxLength(20);

    ImgBtnOK = new TImageButton(QStringLiteral("btn_config_add"), this);
    ImgBtnOK->setObjectName(QStringLiteral("ImgBtnOK"));
    ImgBtnOK->setGeometry(79, 80, 111, 25);
    ImgBtnOK->SetBaseNameRule([this] {
        return FInputMode == imAdd ? QStringLiteral("btn_config_add") : QStringLiteral("btn_config_edit");
    });
    ImgBtnCancel = new TImageButton(QStringLiteral("btn_cancel"), this);
    ImgBtnCancel->setObjectName(QStringLiteral("ImgBtnCancel"));
    ImgBtnCancel->setGeometry(230, 80, 111, 25);
    for (TImageButton* b : {ImgBtnOK, ImgBtnCancel}) {
        b->setFocusPolicy(Qt::NoFocus);
        b->LoadStatePicture(TImageButton::Off);
    }
    connect(ImgBtnOK, &TImageButton::clicked, this, &TFormEditGroupInfo::ImgBtnOKClick);
    connect(ImgBtnCancel, &TImageButton::clicked, this, &TFormEditGroupInfo::ImgBtnCancelClick);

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

    FormEditGroupInfo = this;
}

TFormEditGroupInfo::~TFormEditGroupInfo()
{
    if (FormEditGroupInfo == this)
        FormEditGroupInfo = nullptr;
}

int TFormEditGroupInfo::ShowModal(TThGroupInfo& groupInfo, TThTimeRecorder& timeRecorder)
{
    FThGroupInfo = &groupInfo;
    FThTimeRecorder = &timeRecorder;
    FClosing = false;
    FInputMode = groupInfo.GroupName().isEmpty() ? imAdd : imEdit;
    const QString modeWord = FInputMode == imAdd ? QStringLiteral("追加") : QStringLiteral("編集");
    ImgBtnOK->LoadStatePicture(TImageButton::Off);
    EditGroupName->setText(groupInfo.GroupName());
    setWindowTitle(QStringLiteral("グループ情報 - ") + modeWord + QStringLiteral(" - "));
    if (QWidget* over = QApplication::activeWindow(); over && over != this)
        move(over->geometry().center() - rect().center());
    return exec();
}

void TFormEditGroupInfo::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    SetFormTopMost(this);
    EditGroupName->setFocus();
}

void TFormEditGroupInfo::ImgBtnOKClick()
{
    try {
        if (!FThGroupInfo || !FThTimeRecorder)
            return;
        const QString name = EditGroupName->text();
        FThGroupInfo->SetGroupName(name);
        if (name.isEmpty()) {
            ShowMessage(QStringLiteral("グループ名が未入力です"), this);
            return;
        }
        bool exists = false;
        {
            TThLockHolder lock(FThTimeRecorder->DataLock());
            const TThGroupInfoManager& groups = *FThTimeRecorder->ThGroupInfoManager();
            if (FInputMode == imAdd) {
                FThGroupInfo->SetGroupID(groups.GetNewGroupID());
                exists = groups.ExistsGroupName(name);
            } else {
                const QString storedName = groups.GetGroupName(FThGroupInfo->GroupID());
                exists = storedName != name && groups.ExistsGroupName(name);
            }
        }
        if (exists) {
            ShowMessage(QStringLiteral("既に存在するグループ名です"), this);
            return;
        }
        BtnOK->click();
    } catch (const std::exception& e) {
        ShowErrorMessage(QString::fromUtf8(e.what()), this);
    }
}

void TFormEditGroupInfo::ImgBtnCancelClick()
{
    BtnCancel->click();
}

void TFormEditGroupInfo::keyPressEvent(QKeyEvent* event)
{
    // No key is bound to OK or Cancel; Esc does nothing.
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TFormEditGroupInfo::reject()
{
    if (FClosing)
        QDialog::reject();
}

void TFormEditGroupInfo::closeEvent(QCloseEvent* event)
{
    if (FClosing)
        QDialog::closeEvent(event);
    else
        event->ignore();
}
