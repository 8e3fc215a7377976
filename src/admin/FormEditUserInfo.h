#pragma once

#include "records/Enums.h"
#include "widgets/StyledDialog.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TImageButton;
class TThTimeRecorder;
class TThUserInfo;

// The user dialog: adds a user or edits one, reads the card from the reader and sends test
// notices to the two addresses.
class TFormEditUserInfo : public TStyledDialog
{
    Q_OBJECT

public:
    explicit TFormEditUserInfo(QWidget* parent = nullptr);
    ~TFormEditUserInfo() override;

    // Edits userInfo (imEdit when it has a user ID, else imAdd); on OK (1) it holds the entries.
    // canUseFelica: a card reader was found at start-up, so the read button is enabled.
    int ShowModal(TThUserInfo& userInfo, TThTimeRecorder& timeRecorder, bool canUseFelica);

    thInputMode InputMode() const { return FInputMode; }

    QLineEdit* EditUserID = nullptr;
    QLineEdit* EditUserName = nullptr;
    QComboBox* CBGroup = nullptr;
    QLabel* lblCardID = nullptr;
    QLineEdit* EditMail_1 = nullptr;
    QLineEdit* EditMail_2 = nullptr;
    QLabel* lblMail_1 = nullptr;
    QLabel* lblMail_2 = nullptr;
    QLabel* lblMsg_3 = nullptr;
    TImageButton* ImgBtnReadCardInfo = nullptr;
    TImageButton* ImgBtnDeleteCardInfo = nullptr;
    TImageButton* ImgBtnSendTestMail_1 = nullptr;
    TImageButton* ImgBtnSendTestMail_2 = nullptr;
    TImageButton* ImgBtnOK = nullptr;
    TImageButton* ImgBtnCancel = nullptr;
    QPushButton* BtnOK = nullptr;
    QPushButton* BtnCancel = nullptr;

public Q_SLOTS:
    void ImgBtnOKClick();
    void ImgBtnCancelClick();
    void ImgBtnReadCardInfoClick();
    void ImgBtnDeleteCardInfoClick();
    // tag 1: mail 1, tag 2: mail 2.
    void ImgBtnSendTestMailClick(int tag);

protected:
    void FormShow() override;

private:
    void CreateControls();
    void ApplyInputMode();
    // The entries copied into a user object, as the OK button does.
    void EntriesToUser(TThUserInfo& user) const;
    // The first failed check's message, empty when every check passes.
    QString CheckEntries(const TThUserInfo& user) const;
    void SetCardID(const QString& cardID);

    TThUserInfo* FThUserInfo = nullptr;
    TThTimeRecorder* FThTimeRecorder = nullptr;
    thInputMode FInputMode = imAdd;
};

extern TFormEditUserInfo* FormEditUserInfo;
