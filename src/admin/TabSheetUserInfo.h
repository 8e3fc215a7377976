#pragma once

#include "records/Enums.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QTableView;
class TFormConfig;
class TImageButton;
class TThUserInfo;
class TUserListModel;

// The administrator window's page of users (search, list, add/edit/delete, CSV import, CSV and print
// buttons).
class TTabSheetUserInfo : public QWidget
{
    Q_OBJECT

public:
    explicit TTabSheetUserInfo(TFormConfig& owner, QWidget* parent = nullptr);

    // Brings the page into its opening state.
    void InitUserInfoTab();
    // Rebuilds the listed copies from the search conditions.
    void FilterUserInfo();
    // Refreshes the card-ID list of the search conditions.
    void FillSearchCombos(thInputMode mode);
    // The page's rows of the frame's search-condition table.
    void UpdateSearchConditionControls();

    // Selects and focuses the first listed row with the user's ID; none when it is not listed.
    void SelectUserInfo(const TThUserInfo& userInfo);
    void ClearUserInfoSelection();
    // The listed rows that are selected, in ascending order.
    QList<int> SelectedRows() const;

    // Resets the sort state (no comparer, the direction flag False): each opening of the window.
    void ResetSortState();
    bool SortOrderUserInfoList() const { return FSortOrderUserInfoList; }
    // The column of the last click, -1 for none.
    int LastSortColumn() const { return FLastSortProcessUserInfo; }

    TUserListModel* UserListModel() const { return FModel; }

    QGroupBox* GBSearchConditionUserInfo = nullptr;
    QCheckBox* ChkBSearchConditionUserInfoUserID = nullptr;
    QCheckBox* ChkBSearchConditionUserInfoUserName = nullptr;
    QCheckBox* ChkBSearchConditionUserInfoGroupName = nullptr;
    QCheckBox* ChkBSearchConditionUserInfoCardID = nullptr;
    QCheckBox* ChkBSearchConditionUserInfoMail = nullptr;
    QLineEdit* EditSearchConditionUserInfoUserID = nullptr;
    QLineEdit* EditSearchConditionUserInfoUserName = nullptr;
    QLineEdit* EditSearchConditionUserInfoGroupName = nullptr;
    QComboBox* CBSearchConditionUserInfoCardID = nullptr;
    QLineEdit* EditSearchConditionUserInfoMail = nullptr;
    TImageButton* ImgBtnSearchUserInfo = nullptr;
    TImageButton* ImgBtnAddUserInfo = nullptr;
    TImageButton* ImgBtnEditUserInfo = nullptr;
    TImageButton* ImgBtnDeleteUserInfo = nullptr;
    TImageButton* ImgBtnUserInfoLoadFromCSV = nullptr;
    TImageButton* ImgBtnUserInfoSaveToCSV = nullptr;
    TImageButton* ImgBtnUserInfoPrint = nullptr;
    // The frame stores its column widths when the window closes.
    QTableView* LVUserInfoList = nullptr;

public Q_SLOTS:
    void ImgBtnSearchUserInfoClick();
    void ImgBtnAddUserInfoClick();
    void ImgBtnEditUserInfoClick();
    void ImgBtnDeleteUserInfoClick();
    void ImgBtnUserInfoLoadFromCSVClick();
    void ImgBtnUserInfoSaveToCSVClick();
    // Printing the listed users is wired by the print dialog's work; until then it does nothing.
    void ImgBtnUserInfoPrintClick();
    void LVUserInfoListColumnClick(int column);
    void LVUserInfoListDblClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreateControls();
    // Sorts the listed copies by the column's text in the current direction.
    void SortUserInfoList(int column);

    TFormConfig& FOwner;
    TUserListModel* FModel = nullptr;
    bool FSortOrderUserInfoList = false;
    int FLastSortProcessUserInfo = -1;
};
