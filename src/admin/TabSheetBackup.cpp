#include "admin/TabSheetBackup.h"

#include "admin/FormConfig.h"

TTabSheetBackup::TTabSheetBackup(TFormConfig& owner, QWidget* parent) : QWidget(parent), FOwner(owner)
{
    setObjectName(QStringLiteral("TabSheetBackup"));
}

void TTabSheetBackup::RefreshAutoBackupList()
{
}
