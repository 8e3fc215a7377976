#pragma once

#include "records/Enums.h"
#include "widgets/StyledDialog.h"

class QLineEdit;
class QPushButton;
class TImageButton;
class TThGroupInfo;
class TThTimeRecorder;

// The group dialog: the name of a new group, or a new name for a group.
class TFormEditGroupInfo : public TStyledDialog
{
    Q_OBJECT

public:
    explicit TFormEditGroupInfo(QWidget* parent = nullptr);
    ~TFormEditGroupInfo() override;

    // Edits groupInfo (imEdit when it has a name, else imAdd); on OK (1) it holds the name and,
    // when added, its new ID.
    int ShowModal(TThGroupInfo& groupInfo, TThTimeRecorder& timeRecorder);

    thInputMode InputMode() const { return FInputMode; }

    QLineEdit* EditGroupName = nullptr;
    TImageButton* ImgBtnOK = nullptr;
    TImageButton* ImgBtnCancel = nullptr;
    QPushButton* BtnOK = nullptr;
    QPushButton* BtnCancel = nullptr;

public Q_SLOTS:
    void ImgBtnOKClick();
    void ImgBtnCancelClick();

protected:
    void FormShow() override;

private:
    TThGroupInfo* FThGroupInfo = nullptr;
    TThTimeRecorder* FThTimeRecorder = nullptr;
    thInputMode FInputMode = imAdd;
};

extern TFormEditGroupInfo* FormEditGroupInfo;
