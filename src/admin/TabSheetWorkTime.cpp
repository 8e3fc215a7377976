#include "admin/TabSheetWorkTime.h"

#include "admin/FormConfig.h"

TTabSheetWorkTime::TTabSheetWorkTime(TFormConfig& owner, QWidget* parent) : QWidget(parent), FOwner(owner)
{
    setObjectName(QStringLiteral("TabSheetWorkTime"));
}

void TTabSheetWorkTime::InitWorkTimeInfoTab()
{
}

void TTabSheetWorkTime::FilterWorkTimeInfo()
{
}

void TTabSheetWorkTime::UpdateSearchConditionControls()
{
}
