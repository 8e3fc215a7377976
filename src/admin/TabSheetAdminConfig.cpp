#include "admin/TabSheetAdminConfig.h"

#include "admin/FormConfig.h"

TTabSheetAdminConfig::TTabSheetAdminConfig(TFormConfig& owner, QWidget* parent) : QWidget(parent), FOwner(owner)
{
    setObjectName(QStringLiteral("TabSheetAdminConfig"));
}

void TTabSheetAdminConfig::LoadAdminConfig()
{
}
