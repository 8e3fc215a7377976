#pragma once

#include "records/Enums.h"

#include <QWidget>

class QTableView;
class TFormConfig;

// The administrator window's page of stamp records (the list of stamp records, its search conditions, add/edit/delete, CSV and print buttons).
class TTabSheetWorkTime : public QWidget
{
    Q_OBJECT

public:
    explicit TTabSheetWorkTime(TFormConfig& owner, QWidget* parent = nullptr);

    // Brings the page into its opening state (today's records listed).
    void InitWorkTimeInfoTab();
    // Rebuilds the listed copies from the search conditions.
    void FilterWorkTimeInfo();
    // The page's rows of the frame's search-condition table.
    void UpdateSearchConditionControls();

    // The list, with the painted header (TListHeaderView). Its columns are those of the width
    // settings, in their order: the frame stores their widths when the window closes.
    QTableView* LVWorkTimeInfoList = nullptr;

private:
    TFormConfig& FOwner;
};
