#pragma once

#include "records/Enums.h"

#include <QWidget>

class TFormConfig;

// The administrator window's page of backups (automatic-backup list, manual backup, restore, delete).
class TTabSheetBackup : public QWidget
{
    Q_OBJECT

public:
    explicit TTabSheetBackup(TFormConfig& owner, QWidget* parent = nullptr);

    // Refills the automatic-backup list.
    void RefreshAutoBackupList();

private:
    TFormConfig& FOwner;
};
