#pragma once

#include "records/Enums.h"

#include <QWidget>

class QTableWidget;
class TFormConfig;
class TImageButton;

// The administrator window's page of backups (automatic-backup list, manual backup, restore, delete).
class TTabSheetBackup : public QWidget
{
    Q_OBJECT

public:
    explicit TTabSheetBackup(TFormConfig& owner, QWidget* parent = nullptr);

    // Refills the automatic-backup list, oldest first.
    void RefreshAutoBackupList();
    // Restores the data from FileName; the live data file is kept until the backup has taken
    // its place, and put back on any failure.
    void RestoreFromBackupFile(const QString& FileName);

    void ImgBtnBackupToFileClick();
    void ImgBtnRestoreFromFileClick();
    void ImgBtnRestoreFromAutoBackupClick();
    void ImgBtnDeleteSelectedAutoBackupClick();

    // The file the next manual backup proposes: the folder last chosen, today's date and
    // "バックアップファイル".
    QString ProposedBackupFileName() const;

    QTableWidget* LVBackupFileList = nullptr;
    TImageButton* ImgBtnBackupToFile = nullptr;
    TImageButton* ImgBtnRestoreFromFile = nullptr;
    TImageButton* ImgBtnRestoreFromAutoBackup = nullptr;
    TImageButton* ImgBtnDeleteSelectedAutoBackup = nullptr;

private:
    // The path of the selected row's backup; empty when no row is selected.
    QString SelectedAutoBackupFile() const;

    TFormConfig& FOwner;
    // What the save and open dialogs hold between uses (the file name last chosen).
    QString FSaveDialogFileName;
    QString FOpenDialogFileName;
};
