/*
 * A modal dialog that takes a new administrator password, typed twice into masked edits. The
 * constructor builds the labels, edits and image buttons, connects the image buttons to their
 * handlers, and adds hidden result buttons that carry the modal result. ShowModal puts the
 * caller's password into both edits, runs the dialog and hands back the first edit's text. OK
 * presses the hidden OK button only when both entries are non-empty, equal and come back unchanged
 * from code page 932. A failed check shows its message and leaves the dialog open.
 */
#include "admin/FormEditAdminPassword.h"

#include "records/CodePage932.h"
#include "widgets/FormConventions.h"
#include "widgets/ImageButton.h"
#include "widgets/MessageDialogs.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

// Set by the constructor to the dialog built most recently; nothing in this file clears it.
TFormEditAdminPassword* FormEditAdminPassword = nullptr;

TFormEditAdminPassword::TFormEditAdminPassword(QWidget* parent) : TStyledDialog(parent)
{
    setObjectName(QStringLiteral("FormEditAdminPassword"));
    ApplyDialogStyle(QStringLiteral("パスワード設定"), QSize(420, 196));

    Label1 = new QLabel(QStringLiteral("設定するパスワードを入力してください"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->move(28, 16);
    Label1->adjustSize();

    // Builds one caption label and its masked edit at row y. The label sits 5 pixels below the
    // edit's top so its text lines up with the edit's text.
    auto makeEdit = [this](const char* name, const QString& caption, int y) {
        auto* label = new QLabel(caption, this);
        label->move(28, y + 5);
        label->adjustSize();
        auto* edit = new QLineEdit(this);
        edit->setObjectName(QString::fromLatin1(name));
        edit->setGeometry(200, y, 192, 32);
        edit->setEchoMode(QLineEdit::Password);
        edit->setStyleSheet(QStringLiteral("lineedit-password-character: 42"));
        // The input method stays off for a password; its length is not limited.
        edit->setAttribute(Qt::WA_InputMethodEnabled, false);
        SetTypingLimit(edit, 32767);
        return edit;
    };
    EditPassword1 = makeEdit("EditPassword1", QStringLiteral("パスワード"), 56);
    EditPassword2 = makeEdit("EditPassword2", QStringLiteral("パスワード(確認)"), 100);

    ImgBtnOK = new TImageButton(QStringLiteral("btn_config_set"), this);
    ImgBtnOK->setObjectName(QStringLiteral("ImgBtnOK"));
    ImgBtnOK->setGeometry(83, 153, 111, 25);
    ImgBtnCancel = new TImageButton(QStringLiteral("btn_cancel"), this);
    ImgBtnCancel->setObjectName(QStringLiteral("ImgBtnCancel"));
    ImgBtnCancel->setGeometry(226, 153, 111, 25);
    // Neither image button takes keyboard focus, so focus stays on the edits.
    for (TImageButton* b : {ImgBtnOK, ImgBtnCancel}) {
        b->setFocusPolicy(Qt::NoFocus);
        b->ShowRestingPicture();
    }
    connect(ImgBtnOK, &TImageButton::clicked, this, &TFormEditAdminPassword::ImgBtnOKClick);
    connect(ImgBtnCancel, &TImageButton::clicked, this, &TFormEditAdminPassword::ImgBtnCancelClick);

    // The image-button handlers press these hidden buttons, and the buttons end ExecModal with
    // mrOk or mrCancel.
    BtnOK = AddResultButton(QStringLiteral("BtnOK"), QStringLiteral("設定"), mrOk);
    BtnCancel = AddResultButton(QStringLiteral("BtnCancel"), QStringLiteral("キャンセル"), mrCancel);

    FormEditAdminPassword = this;
}

int TFormEditAdminPassword::ShowModal(QString& newPassword)
{
    // Both edits start with the same text, so pressing OK without typing keeps the current
    // password. If the current password is empty, both edits start empty and OK refuses them.
    SetStoredText(EditPassword1, newPassword);
    SetStoredText(EditPassword2, newPassword);
    const int result = ExecModal();
    // This is read whatever the result, so after Cancel newPassword still holds the first edit's
    // text. Only the return value tells whether to use it.
    newPassword = EditPassword1->text();
    return result;
}

void TFormEditAdminPassword::FormShow()
{
    EditPassword1->setFocus();
}

void TFormEditAdminPassword::ImgBtnOKClick()
{
    // The checks run empty first, then equal, then encodable. Only the first failing check's
    // message is shown.
    if (EditPassword1->text().isEmpty() || EditPassword2->text().isEmpty()) {
        ShowMessage(QStringLiteral("パスワードを入力してください"), this);
        return;
    }
    if (EditPassword1->text() != EditPassword2->text()) {
        ShowMessage(QStringLiteral("パスワードとパスワード確認に入力された内容が異なります"), this);
        return;
    }
    // The data file keeps the password as code page 932 before it is enciphered; a character that
    // does not come back as itself would leave a password the typed one no longer matches.
    if (!CodePage932::RoundTrips(EditPassword1->text())) {
        ShowMessage(QStringLiteral("パスワードに使用できない文字が含まれています"), this);
        return;
    }
    // Closes the dialog with the OK result through the hidden button.
    BtnOK->click();
}

void TFormEditAdminPassword::ImgBtnCancelClick()
{
    BtnCancel->click();
}
