#include "admin/TabSheetMailConfig.h"

#include "admin/FormConfig.h"

TTabSheetMailConfig::TTabSheetMailConfig(TFormConfig& owner, QWidget* parent) : QWidget(parent), FOwner(owner)
{
    setObjectName(QStringLiteral("TabSheetMailConfig"));
}

void TTabSheetMailConfig::LoadMailConfig()
{
}
