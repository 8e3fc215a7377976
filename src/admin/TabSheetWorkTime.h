#pragma once

#include "records/Enums.h"

#include <QWidget>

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

private:
    TFormConfig& FOwner;
};
