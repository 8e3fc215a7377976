/*
 * A modal dialog that names a new group or renames an existing one. ShowModal keeps pointers to
 * the caller's group record and time recorder, then picks add or edit mode from whether the record
 * already has a name. The OK button's picture follows that mode through a base-name rule. The OK
 * handler writes the stored form of the typed name into the record. It then checks the name for
 * emptiness, encodability and uniqueness under the recorder's data lock, and gives the record a
 * fresh ID in add mode. The hidden OK button is pressed only when every check passes.
 */
#include "admin/FormEditGroupInfo.h"

#include "records/CodePage932.h"
#include "records/TallyportError.h"
#include "records/ThGroupInfo.h"
#include "records/ThGroupInfoManager.h"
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

TFormEditGroupInfo::TFormEditGroupInfo(QWidget* parent) : TStyledDialog(parent)
{
    setObjectName(QStringLiteral("FormEditGroupInfo"));
    ApplyDialogStyle(QStringLiteral("グループ情報"), QSize(420, 130));

    auto* label = new QLabel(QStringLiteral("グループ名"), this);
    label->move(24, 26);
    label->adjustSize();
    EditGroupName = new QLineEdit(this);
    EditGroupName->setObjectName(QStringLiteral("EditGroupName"));
    EditGroupName->setGeometry(136, 22, 260, 28);
    SetTypingLimit(EditGroupName, 20);

    ImgBtnOK = new TImageButton(QStringLiteral("btn_config_add"), this);
    ImgBtnOK->setObjectName(QStringLiteral("ImgBtnOK"));
    ImgBtnOK->setGeometry(79, 80, 111, 25);
    // The rule reads FInputMode, so the same button shows the add picture or the edit picture.
    // ShowModal reloads the picture after it sets the mode.
    ImgBtnOK->SetBaseNameRule([this] {
        return FInputMode == imAdd ? QStringLiteral("btn_config_add") : QStringLiteral("btn_config_edit");
    });
    ImgBtnCancel = new TImageButton(QStringLiteral("btn_cancel"), this);
    ImgBtnCancel->setObjectName(QStringLiteral("ImgBtnCancel"));
    ImgBtnCancel->setGeometry(230, 80, 111, 25);
    for (TImageButton* b : {ImgBtnOK, ImgBtnCancel}) {
        b->setFocusPolicy(Qt::NoFocus);
        // Both buttons start on their Off picture.
        b->LoadStatePicture(TImageButton::Off);
    }
    connect(ImgBtnOK, &TImageButton::clicked, this, &TFormEditGroupInfo::ImgBtnOKClick);
    connect(ImgBtnCancel, &TImageButton::clicked, this, &TFormEditGroupInfo::ImgBtnCancelClick);

    BtnOK = AddResultButton(QStringLiteral("BtnOK"), QStringLiteral("登録"), mrOk);
    BtnCancel = AddResultButton(QStringLiteral("BtnCancel"), QStringLiteral("キャンセル"), mrCancel);

    FormEditGroupInfo = this;
}

TFormEditGroupInfo::~TFormEditGroupInfo()
{
    // Clears the global pointer only while it still refers to this dialog, so a pointer to a
    // dialog built later is left alone.
    if (FormEditGroupInfo == this)
        FormEditGroupInfo = nullptr;
}

int TFormEditGroupInfo::ShowModal(TThGroupInfo& groupInfo, TThTimeRecorder& timeRecorder)
{
    FThGroupInfo = &groupInfo;
    FThTimeRecorder = &timeRecorder;
    // An empty name means a new group. For example, a record with no name opens in add mode, while
    // one named "Sales" opens in edit mode with "Sales" in the edit.
    FInputMode = groupInfo.GroupName().isEmpty() ? imAdd : imEdit;
    const QString modeWord = FInputMode == imAdd ? QStringLiteral("追加") : QStringLiteral("編集");
    // Reloaded after FInputMode is set, so the base-name rule picks the picture for the current
    // mode.
    ImgBtnOK->LoadStatePicture(TImageButton::Off);
    SetStoredText(EditGroupName, groupInfo.GroupName()); // an imported name may be longer
    setWindowTitle(QStringLiteral("グループ情報 - ") + modeWord + QStringLiteral(" - "));
    return ExecModal();
}

void TFormEditGroupInfo::FormShow()
{
    EditGroupName->setFocus();
}

void TFormEditGroupInfo::ImgBtnOKClick()
{
    RunShowingErrors(this, [&] {
        // Without a record and a recorder from ShowModal there is nothing to check, and the dialog
        // stays open.
        if (!FThGroupInfo || !FThTimeRecorder)
            return;
        const QString name = EditGroupName->text();
        // Kept as the data file gives it back ("〜組" as "～組"), so the list shows it now as it
        // shows it after a reload, and names are compared as they are stored: two groups never
        // share a stored name.
        const QString stored = CodePage932::StoredForm(name);
        FThGroupInfo->SetGroupName(stored);
        if (name.isEmpty()) {
            ShowMessage(QStringLiteral("グループ名が未入力です"), this);
            return;
        }
        // The typed text is checked here, not its stored form.
        if (!CodePage932::CanEncode(name)) {
            ShowMessage(QStringLiteral("グループ名に使用できない文字が含まれています"), this);
            return;
        }
        bool exists = false;
        {
            // The lock covers only the ID assignment and the name lookups. It is released before
            // any message box opens.
            TThLockHolder lock(FThTimeRecorder->DataLock());
            const TThGroupInfoManager& groups = *FThTimeRecorder->ThGroupInfoManager();
            if (FInputMode == imAdd) {
                // A new group takes its ID here, so after OK the caller's record holds both the
                // name and the ID.
                FThGroupInfo->SetGroupID(groups.GetNewGroupID());
                exists = groups.ExistsGroupName(stored);
            } else {
                const QString ownName = CodePage932::StoredForm(groups.GetGroupName(FThGroupInfo->GroupID()));
                // Keeping the group's own stored name is not a clash. For example, a group "Sales"
                // saved again as "Sales" passes, while renaming it to another group's stored name
                // is refused.
                exists = ownName != stored && groups.ExistsGroupName(stored);
            }
        }
        // Any clash keeps the dialog open without pressing OK.
        if (exists) {
            ShowMessage(QStringLiteral("既に存在するグループ名です"), this);
            return;
        }
        BtnOK->click();
    });
}

void TFormEditGroupInfo::ImgBtnCancelClick()
{
    BtnCancel->click();
}
