#include "admin/TabSheetMailContent.h"

#include "admin/FormConfig.h"

TTabSheetMailContent::TTabSheetMailContent(TFormConfig& owner, QWidget* parent) : QWidget(parent), FOwner(owner)
{
    setObjectName(QStringLiteral("TabSheetMailContent"));
}

void TTabSheetMailContent::LoadMailContent()
{
}
