#pragma once

#include "widgets/StyledDialog.h"

class QLabel;
class QLineEdit;
class QPushButton;
class TImageButton;

// Sets the administrator password: typed twice, both masked. Nothing is stored here; the
// settings page takes the entered password on OK.
class TFormEditAdminPassword : public TStyledDialog
{
    Q_OBJECT

public:
    explicit TFormEditAdminPassword(QWidget* parent = nullptr);

    // newPassword goes in as the current password (both edits start with it) and comes out as
    // the text of the first edit, whatever the result. 1 (OK) or 2 (Cancel).
    int ShowModal(QString& newPassword);

    void ImgBtnOKClick();
    void ImgBtnCancelClick();

    QLabel* Label1 = nullptr;
    QLineEdit* EditPassword1 = nullptr;
    QLineEdit* EditPassword2 = nullptr;
    TImageButton* ImgBtnOK = nullptr;
    TImageButton* ImgBtnCancel = nullptr;
    QPushButton* BtnOK = nullptr;
    QPushButton* BtnCancel = nullptr;

protected:
    void FormShow() override;
};

extern TFormEditAdminPassword* FormEditAdminPassword;
