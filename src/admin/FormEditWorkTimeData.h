#pragma once

#include "records/Enums.h"
#include "widgets/StyledDialog.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QTimeEdit;
class TImageButton;
class TThTimeRecorder;
class TThUserInfo;
class TThWorkTimeInfo;

// The dialog in which a stamp record is entered or changed: the user (only when adding), entry,
// optional exit, a short note, and whether the record's notice is to be sent. It checks the input
// and writes it into the objects the caller handed in; it stores and sends nothing itself.
class TFormEditWorkTimeData : public TStyledDialog
{
    Q_OBJECT

public:
    explicit TFormEditWorkTimeData(QWidget* parent = nullptr);

    // Edit mode when userInfo has a user ID, add mode otherwise. On mrOk (1) userInfo holds a
    // copy of the chosen user and thWorkTimeInfo its ID, the entry, the exit (0 for none), the note
    // and, when editing, the edit flag and time; its other fields stay as the caller set them.
    // sendMailFlg receives the send box's state whatever the result. Throws ETallyportError
    // before the dialog shows when the OK button's picture is missing.
    int ShowModal(TThUserInfo& userInfo, TThWorkTimeInfo& thWorkTimeInfo, TThTimeRecorder& thTimeRecorder,
                  bool& sendMailFlg);

    thInputMode InputMode() const { return FInputMode; }

    QLabel* lblUserIDTitle = nullptr;
    QLabel* lblUserID = nullptr;
    QLabel* lblUserNameTitle = nullptr;
    QComboBox* CBUserName = nullptr;
    QLabel* lblGroupTitle = nullptr;
    QLabel* lblGroup = nullptr;
    QLabel* lblWorkStartDateTimeTitle = nullptr;
    QDateEdit* DTPWorkStartDate = nullptr;
    QTimeEdit* DTPWorkStartTime = nullptr;
    QCheckBox* ChkBUseWorkFinishDateTime = nullptr;
    QDateEdit* DTPWorkFinishDate = nullptr;
    QTimeEdit* DTPWorkFinishTime = nullptr;
    QLabel* lblMail_1_Title = nullptr;
    QLabel* lblMail_1 = nullptr;
    QLabel* lblMail_2_Title = nullptr;
    QLabel* lblMail_2 = nullptr;
    QLabel* lblEtc = nullptr;
    QLineEdit* EditEtc = nullptr;
    QCheckBox* ChkBSendMail = nullptr;
    TImageButton* ImgBtnOK = nullptr;
    TImageButton* ImgBtnCancel = nullptr;
    QPushButton* BtnOK = nullptr;
    QPushButton* BtnCancel = nullptr;

protected:
    void FormShow() override;

private:
    void ApplyInputMode();
    void InitUserList();
    void ShowSelectedUserInfo();
    void ChkBUseDateTimeClick();
    void CBUserNameChange();
    void ImgBtnOKClick();
    void ImgBtnCancelClick();

    TThTimeRecorder* FThTimeRecorder = nullptr;
    TThWorkTimeInfo* FThWorkTimeInfo = nullptr;
    TThUserInfo* FThUserInfo = nullptr;
    thInputMode FInputMode = imAdd;
};

extern TFormEditWorkTimeData* FormEditWorkTimeData;
