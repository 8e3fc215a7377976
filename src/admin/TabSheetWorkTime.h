#pragma once

#include "output/WorkTimeInfoSort.h"
#include "records/Enums.h"

#include <QString>
#include <QWidget>

class QCheckBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QTableView;
class TFormConfig;
class TImageButton;
class TThUserInfo;
class TThWorkTimeInfo;
class TWorkTimeListModel;
struct TWorkTimeInfoSearchConditions;

// The administrator window's page of stamp records: the search conditions, the list of the
// matching records (copies kept by the frame), sorting by a clicked column, add, edit and delete
// through the stamp-record dialog with an optional notice, and the CSV and print buttons.
class TTabSheetWorkTime : public QWidget
{
    Q_OBJECT

public:
    explicit TTabSheetWorkTime(TFormConfig& owner, QWidget* parent = nullptr);

    // Brings the page into its opening state (the text conditions off and empty, the date
    // condition on today, the stored column widths) and lists today's records.
    void InitWorkTimeInfoTab();
    // Rebuilds the listed copies from the stored records and the ticked conditions, re-sorts them
    // with the last clicked column's order, and shows them and their number.
    void FilterWorkTimeInfo();
    // The page's rows of the frame's search-condition table.
    void UpdateSearchConditionControls();
    // The sort state the window starts each opening with: no column, direction flag off.
    void ResetSortState();

    // Selects and focuses the first listed row with the same record (user ID, entry, exit, edit
    // flag and time), after clearing the selection; selects nothing when none matches.
    void SelectWorkTimeInfo(const TThWorkTimeInfo& workTimeInfo);
    void ClearWorkTimeInfoSelection();
    // The listed rows that are selected, in row order.
    std::vector<int> SelectedRows() const;

    // The buttons and list events.
    void ImgBtnSearchWorkTimeClick();
    void ImgBtnAddWorkTimeClick();
    void ImgBtnEditWorkTimeClick();
    void ImgBtnDeleteWorkTimeClick();
    void ImgBtnWorkTimeSaveToCSVClick();
    // The print button's click; the print dialog of the output layer is wired here.
    void ImgBtnWorkTimePrintClick();
    void LVWorkTimeInfoListColumnClick(int column);
    void LVWorkTimeInfoListDblClick();

    bool SortOrderWorkTimeInfoList() const { return FSortOrderWorkTimeInfoList; }
    // The column whose order the list keeps; -1 for none (stored order).
    int LastSortColumnWorkTimeInfo() const { return FLastSortColumnWorkTimeInfo; }

    QWidget* PanelSearchConditionWorkTime = nullptr;
    QGroupBox* GBSearchConditionWorkTime = nullptr;
    QCheckBox* ChkBSearchConditionWorkTimeUserID = nullptr;
    QLineEdit* EditSearchConditionWorkTimeUserID = nullptr;
    QCheckBox* ChkBSearchConditionWorkTimeUserName = nullptr;
    QLineEdit* EditSearchConditionWorkTimeUserName = nullptr;
    QCheckBox* ChkBSearchConditionWorkTimeGroupName = nullptr;
    QLineEdit* EditSearchConditionWorkTimeGroupName = nullptr;
    QCheckBox* ChkBSearchConditionWorkTimeDate = nullptr;
    QDateEdit* DTPSearchConditionWorkTimeDateFrom = nullptr;
    QLabel* lblSearchConditionWorkTimeDateTilde = nullptr;
    QDateEdit* DTPSearchConditionWorkTimeDateTo = nullptr;
    QCheckBox* ChkBSearchConditionWorkTimeMail = nullptr;
    QLineEdit* EditSearchConditionWorkTimeMail = nullptr;
    QCheckBox* ChkBSearchConditionWorkTimeEtc = nullptr;
    QLineEdit* EditSearchConditionWorkTimeEtc = nullptr;
    TImageButton* ImgBtnSearchWorkTime = nullptr;
    TImageButton* ImgBtnAddWorkTime = nullptr;
    TImageButton* ImgBtnEditWorkTime = nullptr;
    TImageButton* ImgBtnDeleteWorkTime = nullptr;
    TImageButton* ImgBtnWorkTimeSaveToCSV = nullptr;
    TImageButton* ImgBtnWorkTimePrint = nullptr;
    // The list, with the painted header (TListHeaderView). Its columns are those of the width
    // settings, in their order: the frame stores their widths when the window closes.
    QTableView* LVWorkTimeInfoList = nullptr;
    TWorkTimeListModel* WorkTimeListModel = nullptr;

private:
    TWorkTimeInfoSearchConditions SearchConditions() const;
    // Sends the notice of an added or edited record (the exit notice when it has an exit) and
    // records the result; a wait cursor shows meanwhile. The data lock is not held while sending.
    void SendRecordNotice(const TThUserInfo& userInfo, const TThWorkTimeInfo& workTimeInfo);

    TFormConfig& FOwner;
    bool FSortOrderWorkTimeInfoList = false;
    int FLastSortColumnWorkTimeInfo = -1;
};
