/*
 * Lays out the backups page and handles its four buttons. A manual backup asks for a name, forces
 * a ".dat" extension and saves the recorder's data under the data lock inside RunLongStep. Both
 * restore buttons lead to RestoreFromBackupFile, which collects the restore's messages and shows
 * them only after the lock is released. The automatic list is refilled from the automatic-backup
 * folder; each row keeps its full path in Qt::UserRole, which the restore and delete handlers read
 * through SelectedAutoBackupFile. FSaveDialogFileName and FOpenDialogFileName carry the last
 * chosen names from one dialog to the next.
 */
#include "admin/TabSheetBackup.h"

#include "admin/BackupRestore.h"
#include "admin/FormConfig.h"
#include "platform/AppPaths.h"
#include "records/DateTime.h"
#include "records/TallyportError.h"
#include "records/ThLockHolder.h"
#include "records/ThTimeRecorder.h"
#include "records/Trace.h"
#include "records/UnitCommonProcess.h"
#include "records/WholeSaveFile.h"
#include "widgets/FormConventions.h"
#include "widgets/ImageButton.h"
#include "widgets/MessageDialogs.h"
#include "widgets/StationAccess.h"

#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>

namespace {

// The same filter serves the save dialog and both open dialogs.
const QString kDialogFilter = QStringLiteral("バックアップファイル (*.dat)");
const QString kRestoreQuestion =
    QStringLiteral("復元を行うと現在のデータは、全て上書きされます。\r\n処理を続行しますか？");

// name with ".dat" in place of its extension, or added when it has none.
QString WithDatExtension(const QString& path)
{
    const QFileInfo info(path);
    const QString name = info.fileName();
    // Only the last dot counts. For example, "a.b.txt" becomes "a.b.dat", "notes" becomes
    // "notes.dat", and ".backup" has its dot at 0, so it becomes just ".dat".
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString base = dot >= 0 ? name.left(dot) : name;
    // The path is rebuilt from the folder and the new name, joined with '/'.
    return info.path() + QLatin1Char('/') + base + QStringLiteral(".dat");
}

// The button shows its Off picture from the start and never takes keyboard focus.
TImageButton* MakeButton(const QString& name, const QString& baseName, QWidget* parent)
{
    auto* button = new TImageButton(baseName, parent);
    button->setObjectName(name);
    button->setFocusPolicy(Qt::NoFocus);
    button->LoadStatePicture(TImageButton::Off);
    return button;
}

QLabel* MakeNote(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    return label;
}

} // namespace

TTabSheetBackup::TTabSheetBackup(TFormConfig& owner, QWidget* parent) : QWidget(parent), FOwner(owner)
{
    setObjectName(QStringLiteral("TabSheetBackup"));
    // Both dialogs start in the documents folder, with バックアップ as the name, until the user picks a
    // file.
    FSaveDialogFileName = MyDocumentsDir() + QStringLiteral("バックアップ");
    FOpenDialogFileName = FSaveDialogFileName;

    auto* manual = new QGroupBox(QStringLiteral("手動バックアップ"), this);
    manual->setObjectName(QStringLiteral("GBManualBackup"));
    ImgBtnBackupToFile =
        MakeButton(QStringLiteral("ImgBtnBackupToFile"), QStringLiteral("btn_config_backup_to"), manual);
    ImgBtnRestoreFromFile = MakeButton(QStringLiteral("ImgBtnRestoreFromFile"),
                                       QStringLiteral("btn_config_restore_from"), manual);
    auto* manualGrid = new QGridLayout(manual);
    manualGrid->setContentsMargins(16, 16, 16, 16);
    manualGrid->setHorizontalSpacing(16);
    manualGrid->setVerticalSpacing(12);
    manualGrid->addWidget(ImgBtnBackupToFile, 0, 0);
    manualGrid->addWidget(MakeNote(QStringLiteral("現在のデータをファイルに保存します"), manual), 0, 1);
    manualGrid->addWidget(ImgBtnRestoreFromFile, 1, 0);
    manualGrid->addWidget(MakeNote(QStringLiteral("保存したファイルからデータを復元します"), manual), 1, 1);
    manualGrid->setColumnStretch(1, 1);

    auto* automatic = new QGroupBox(QStringLiteral("自動バックアップ"), this);
    automatic->setObjectName(QStringLiteral("GBAutoBackup"));
    // A one-column table with no row header and single-row selection serves as the list of
    // backups.
    LVBackupFileList = new QTableWidget(0, 1, automatic);
    LVBackupFileList->setObjectName(QStringLiteral("LVBackupFileList"));
    LVBackupFileList->setHorizontalHeaderLabels({QStringLiteral("自動バックアップ一覧")});
    LVBackupFileList->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    LVBackupFileList->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    LVBackupFileList->setColumnWidth(0, 250);
    LVBackupFileList->verticalHeader()->hide();
    LVBackupFileList->setShowGrid(true);
    LVBackupFileList->setSelectionBehavior(QAbstractItemView::SelectRows);
    LVBackupFileList->setSelectionMode(QAbstractItemView::SingleSelection);
    LVBackupFileList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // A list of rows, not a sheet of cells: Tab and Shift+Tab go on to the next control, the
    // arrow keys move inside the list.
    LVBackupFileList->setTabKeyNavigation(false);
    // The list is 250 pixels of column plus the frame on both sides plus 18 more; for example, a
    // 1-pixel frame gives 270.
    LVBackupFileList->setFixedWidth(250 + 2 * LVBackupFileList->frameWidth() + 18);
    KeepSelectionVisible(LVBackupFileList);

    ImgBtnRestoreFromAutoBackup = MakeButton(QStringLiteral("ImgBtnRestoreFromAutoBackup"),
                                             QStringLiteral("btn_config_restore_select"), automatic);
    ImgBtnDeleteSelectedAutoBackup = MakeButton(QStringLiteral("ImgBtnDeleteSelectedAutoBackup"),
                                                QStringLiteral("btn_config_delete_select"), automatic);
    auto* autoButtons = new QVBoxLayout;
    autoButtons->setSpacing(12);
    autoButtons->addWidget(
        MakeNote(QStringLiteral("一覧から選択したバックアップでデータを復元します"), automatic));
    autoButtons->addWidget(ImgBtnRestoreFromAutoBackup);
    autoButtons->addSpacing(12);
    autoButtons->addWidget(MakeNote(QStringLiteral("一覧から選択したバックアップを削除します"), automatic));
    autoButtons->addWidget(ImgBtnDeleteSelectedAutoBackup);
    autoButtons->addStretch(1);
    // The list stays at its fixed width on the left, and the button column takes the remaining
    // width.
    auto* autoRow = new QHBoxLayout(automatic);
    autoRow->setContentsMargins(16, 16, 16, 16);
    autoRow->setSpacing(24);
    autoRow->addWidget(LVBackupFileList);
    autoRow->addLayout(autoButtons, 1);

    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(16, 12, 16, 12);
    page->setSpacing(12);
    page->addWidget(manual);
    // Only the automatic-backup box grows when the page is taller than its contents.
    page->addWidget(automatic, 1);

    connect(ImgBtnBackupToFile, &TImageButton::clicked, this, &TTabSheetBackup::ImgBtnBackupToFileClick);
    connect(ImgBtnRestoreFromFile, &TImageButton::clicked, this,
            &TTabSheetBackup::ImgBtnRestoreFromFileClick);
    connect(ImgBtnRestoreFromAutoBackup, &TImageButton::clicked, this,
            &TTabSheetBackup::ImgBtnRestoreFromAutoBackupClick);
    connect(ImgBtnDeleteSelectedAutoBackup, &TImageButton::clicked, this,
            &TTabSheetBackup::ImgBtnDeleteSelectedAutoBackupClick);
}

// Drops one trailing character from the folder path before searching it for ".dat" files. The
// files are then sorted by full path without regard to letter case, so the rows follow that name
// order.
void TTabSheetBackup::RefreshAutoBackupList()
{
    QStringList files;
    FindFilesByExtension(StationAccess().GetAutoBackupDir().chopped(1), QStringLiteral(".dat"), files, false);
    std::sort(files.begin(), files.end(), [](const QString& a, const QString& b) {
        return QString::compare(a, b, Qt::CaseInsensitive) < 0;
    });

    // clearContents deletes the old items, and setRowCount resizes the table to the new file
    // count; an empty folder leaves zero rows.
    LVBackupFileList->clearContents();
    LVBackupFileList->setRowCount(static_cast<int>(files.size()));
    for (int row = 0; row < files.size(); ++row) {
        // The row shows the file name without its last extension, while the full path stays in the
        // item's data.
        auto* item = new QTableWidgetItem(QFileInfo(files.at(row)).completeBaseName());
        // The row keeps the file it shows, whatever the letter case of its extension.
        item->setData(Qt::UserRole, files.at(row));
        LVBackupFileList->setItem(row, 0, item);
    }
}

// With single selection, the first selected item is the selected row.
QString TTabSheetBackup::SelectedAutoBackupFile() const
{
    const QList<QTableWidgetItem*> selected = LVBackupFileList->selectedItems();
    if (selected.isEmpty())
        return {};
    return selected.first()->data(Qt::UserRole).toString();
}

// Only the folder of the last save name is reused. The result is that folder, today's date in
// yyyy_MM_dd form and バックアップファイル, with no extension.
QString TTabSheetBackup::ProposedBackupFileName() const
{
    return IncludeTrailingPathDelimiter(QFileInfo(FSaveDialogFileName).path()) +
           DateTime::CurrentDateTime().toString(QStringLiteral("yyyy_MM_dd")) +
           QStringLiteral("バックアップファイル");
}

// The chosen name is remembered even if the backup is then declined or fails, so the next proposal
// reuses its folder.
void TTabSheetBackup::ImgBtnBackupToFileClick()
{
    const QString chosen = GetSaveFileNameDialog(this, QString(), ProposedBackupFileName(), kDialogFilter,
                                                 QStringLiteral("dat"));
    if (chosen.isEmpty())
        return;
    FSaveDialogFileName = chosen;
    const QString fileName = WithDatExtension(chosen);
    // The dialog asked about the name as chosen; a different file that the extension rule
    // lands on is not overwritten unasked.
    if (fileName != chosen && TBackupFileOps::Current().FileExists(fileName) &&
        !AskYesNo(QStringLiteral("「") + QFileInfo(fileName).fileName() +
                      QStringLiteral("」は既に存在します。\r\n上書きしてよろしいですか？"),
                  this))
        return;

    // Without a recorder, nothing is written and the failure message is shown.
    TThTimeRecorder* recorder = FOwner.ThTimeRecorder();
    bool saved = false;
    if (recorder) {
        // Writing a large register takes seconds: the save dialog has gone first, and the box
        // below comes after the wait cursor.
        RunLongStep([&] {
            // catch (...) also catches the refusal thrown below, so every failure ends in the same
            // box, with the detail kept in the trace.
            try {
                // The save renames its copy over the name rather than writing through a link, but
                // a link another user planted is still theirs: it is left alone like any export's.
                const QString refusal = ForeignLinkRefusal(fileName);
                // A non-empty refusal stops the backup before the data lock is taken.
                if (!refusal.isEmpty())
                    throw ETallyportError(fileName + QStringLiteral(": ") + refusal);
                // The lock is held only while the recorder writes the file.
                TThLockHolder lock(recorder->DataLock());
                saved = recorder->SaveToFile(fileName);
            } catch (...) {
                // The box says only that the backup failed; the trace keeps why.
                qCWarning(lcTallyport).noquote() << QStringLiteral("backup not written: ") + ExceptionText();
                saved = false;
            }
        });
    }
    // The message box opens only after RunLongStep has returned.
    ShowMessage(saved ? QStringLiteral("バックアップを作成しました")
                      : QStringLiteral("バックアップの作成に失敗しました"),
                this);
}

void TTabSheetBackup::ImgBtnRestoreFromFileClick()
{
    const QString chosen = GetOpenFileNameDialog(this, QString(), FOpenDialogFileName, kDialogFilter);
    if (chosen.isEmpty())
        return;
    // The file is remembered before the question, so declining still keeps its folder for the next
    // open dialog.
    FOpenDialogFileName = chosen;
    if (!AskYesNo(kRestoreQuestion, this))
        return;
    RestoreFromBackupFile(chosen);
}

// Restoring from the list needs a selected row and a confirmation, then takes the same path as
// restoring from a chosen file.
void TTabSheetBackup::ImgBtnRestoreFromAutoBackupClick()
{
    const QString file = SelectedAutoBackupFile();
    if (file.isEmpty()) {
        ShowMessage(QStringLiteral("復元するバックアップファイルをリストから選択してください"), this);
        return;
    }
    if (!AskYesNo(kRestoreQuestion, this))
        return;
    RestoreFromBackupFile(file);
}

// On success the list is refilled so the deleted row disappears; on failure the list is left
// unchanged.
void TTabSheetBackup::ImgBtnDeleteSelectedAutoBackupClick()
{
    const QString file = SelectedAutoBackupFile();
    if (file.isEmpty()) {
        ShowMessage(QStringLiteral("削除するバックアップファイルをリストから選択してください"), this);
        return;
    }
    if (!AskYesNo(QStringLiteral("選択したバックアップファイルを削除してよろしいですか？"), this))
        return;
    if (TBackupFileOps::Current().DeleteFile(file)) {
        RefreshAutoBackupList();
        ShowMessage(QStringLiteral("削除しました"), this);
    } else {
        ShowMessage(QStringLiteral("削除に失敗しました"), this);
    }
}

// The hooks let the restore reload every page, queue messages and ask for the program to end. All
// of these are collected while the lock is held and acted on only after RunLongStep returns.
void TTabSheetBackup::RestoreFromBackupFile(const QString& FileName)
{
    TThTimeRecorder* recorder = FOwner.ThTimeRecorder();
    if (!recorder)
        return;
    // The messages wait until the data lock is given back: a message box runs the event loop,
    // and the sending thread must not wait on the lock for as long as it stays open.
    QStringList messages;
    QString ending;
    QString error;
    // Reading a large backup and filling the pages again take seconds.
    RunLongStep([&] {
        try {
            TThLockHolder lock(recorder->DataLock());
            TRestoreHooks hooks;
            // LoadAllTabs runs inside the restore, while the data lock is still held.
            hooks.LoadAllTabs = [this] { FOwner.LoadAllTabs(); };
            hooks.ShowMessage = [&messages](const QString& text) { messages << text; };
            hooks.EndProgram = [&ending](const QString& text) { ending = text; };
            RestoreDataFromBackup(*recorder, StationAccess().GetSaveFilePath(), FileName, hooks);
        } catch (const std::exception&) {
            error = ExceptionText();
        } catch (...) {
            error = QStringLiteral("Unknown error");
        }
    });
    // Shown in order: the queued messages, then any error, then the ending.
    for (const QString& text : messages)
        ShowMessage(text, this);
    if (!error.isNull())
        ShowErrorMessage(error, this);
    // A non-empty ending text is shown as an error, and then the owner ends the program.
    if (!ending.isEmpty()) {
        ShowErrorMessage(ending, this);
        FOwner.EndProgram();
    }
}
