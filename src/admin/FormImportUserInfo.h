#pragma once

#include "widgets/StyledDialog.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class TImageButton;
class TthStringList;
class TThTimeRecorder;

// The CSV user import: which column fills which user field, a preview that steps through the
// lines, the treatment of a header line and of unknown groups, and the all-or-nothing import.
// Created once for the run of the program: the header box, the group choice and the two mail
// column lists keep what they showed when the dialog last closed.
class TFormImportUserInfo : public TStyledDialog
{
    Q_OBJECT

public:
    explicit TFormImportUserInfo(QWidget* parent = nullptr);
    ~TFormImportUserInfo() override;

    // 1 after a successful import, 2 after Cancel. The list stays the caller's.
    int ShowModal(TthStringList& thCsvList, TThTimeRecorder& timeRecorder);

    int CsvIndex() const { return FCsvIndex; }

    QGroupBox* GBImportConfig = nullptr;
    QLineEdit* EditUserID = nullptr;
    QLineEdit* EditUserName = nullptr;
    QLineEdit* EditGroup = nullptr;
    QLineEdit* EditCardID = nullptr;
    QLineEdit* EditMail_1 = nullptr;
    QLineEdit* EditMail_2 = nullptr;
    QComboBox* CBUserID = nullptr;
    QComboBox* CBUserName = nullptr;
    QComboBox* CBGroup = nullptr;
    QComboBox* CBCardID = nullptr;
    QComboBox* CBMail_1 = nullptr;
    QComboBox* CBMail_2 = nullptr;
    QLabel* LblPageCount = nullptr;
    TImageButton* ImgBtnPrev = nullptr;
    TImageButton* ImgBtnNext = nullptr;
    QGroupBox* GBGroup = nullptr;
    QRadioButton* RBRegistNewGroup = nullptr;
    QRadioButton* RBNotRegistNewGroup = nullptr;
    QCheckBox* CBFirstLineDisregarded = nullptr;
    TImageButton* ImgBtnImport = nullptr;
    TImageButton* ImgBtnCancel = nullptr;
    QPushButton* BtnOK = nullptr;
    QPushButton* BtnCancel = nullptr;

public Q_SLOTS:
    void ImgBtnImportClick();
    void ImgBtnCancelClick();
    // Steps the preview by the tag (-1 or 1), wrapping around at both ends.
    void SBtnCsvIndexChange(int tag);
    void ShowCsvRow();

private:
    void CreateControls();
    void InitColumnComboBoxes();
    void SetColumnComboItems(int colCount);

    TthStringList* FThCsvList = nullptr;
    TThTimeRecorder* FThTimeRecorder = nullptr;
    int FCsvIndex = 0;
};

extern TFormImportUserInfo* FormImportUserInfo;
