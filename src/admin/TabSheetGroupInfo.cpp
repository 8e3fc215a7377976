#include "admin/TabSheetGroupInfo.h"

#include "admin/FormConfig.h"

TTabSheetGroupInfo::TTabSheetGroupInfo(TFormConfig& owner, QWidget* parent) : QWidget(parent), FOwner(owner)
{
    setObjectName(QStringLiteral("TabSheetGroupInfo"));
}

void TTabSheetGroupInfo::FillGroupList()
{
}
