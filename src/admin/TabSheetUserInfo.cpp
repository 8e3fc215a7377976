#include "admin/TabSheetUserInfo.h"

#include "admin/FormConfig.h"

TTabSheetUserInfo::TTabSheetUserInfo(TFormConfig& owner, QWidget* parent) : QWidget(parent), FOwner(owner)
{
    setObjectName(QStringLiteral("TabSheetUserInfo"));
}

void TTabSheetUserInfo::InitUserInfoTab()
{
}

void TTabSheetUserInfo::FilterUserInfo()
{
}

void TTabSheetUserInfo::FillSearchCombos(thInputMode mode)
{
    (void)mode;
}

void TTabSheetUserInfo::UpdateSearchConditionControls()
{
}
