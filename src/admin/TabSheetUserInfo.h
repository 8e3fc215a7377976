#pragma once

#include "records/Enums.h"

#include <QWidget>

class QTableView;
class TFormConfig;

// The administrator window's page of users (search, list, add/edit/delete, CSV import, CSV and print buttons).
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

    // The list, with the painted header (TListHeaderView). Its columns are those of the width
    // settings, in their order: the frame stores their widths when the window closes.
    QTableView* LVUserInfoList = nullptr;

private:
    TFormConfig& FOwner;
};
