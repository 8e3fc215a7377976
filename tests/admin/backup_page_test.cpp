// The backup page with real files in a temporary data home: the automatic-backup list, the
// manual backup, restores started from the page's buttons, and deleting a listed backup. The
// restore routine itself, its failures and roll-backs are in backup_restore_test.

#include "BackupPageFixture.h"
#include "TestGuards.h"
#include "WidgetTestTools.h"
#include "records/DateTime.h"
#include "widgets/ImageButton.h"
#include "widgets/MessageDialogs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QStackedWidget>
#include <QStringList>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>
#include <unistd.h>
#include <utility>

using namespace BackupPageTest;

namespace {

// ---- automatic-backup list -------------------------------------------------------------------

TEST_F(BackupPage, ListsTheAutomaticBackupsOldestFirstByNameWithoutExtension)
{
    // Three dated backups are written out of date order, next to a file with another extension;
    // because the names run year_month_day, sorting by name is sorting by date.
    for (const QString& name : {QStringLiteral("2024_05_31.dat"), QStringLiteral("2024_05_06.dat"),
                                QStringLiteral("2023_12_01.dat"), QStringLiteral("notes.txt")})
        ASSERT_TRUE(WriteBytes(FHome.BackupDir() + name, "x"));
    // A folder whose name ends in .dat must be left out of the list, just like the .txt file.
    QDir().mkpath(FHome.BackupDir() + QStringLiteral("old.dat")); // a folder, not a backup

    // The texts of column 0 are copied out here so that the check can run after InWindow returns.
    QStringList rows;
    InWindow([&](TFormConfig& form) {
        // The list is filled explicitly, so the rows come from this call and not from whatever the
        // window did when it opened.
        form.TabSheetBackup->RefreshAutoBackupList();
        QTableWidget* list = form.TabSheetBackup->LVBackupFileList;
        for (int row = 0; row < list->rowCount(); ++row)
            rows << list->item(row, 0)->text();
    });
    // Only the three .dat files are expected, without their extension and in ascending order;
    // notes.txt and the old.dat folder are both dropped.
    EXPECT_EQ(rows, (QStringList{QStringLiteral("2023_12_01"), QStringLiteral("2024_05_06"),
                                 QStringLiteral("2024_05_31")}));
}

// Tab and Shift+Tab do not walk the list of backups row by row, one press per row without end:
// they go on to the next control as in the other lists (this page has no other control that
// takes the focus, so the focus stays on the list), and the arrow keys move from row to row.
TEST_F(BackupPage, TabDoesNotWalkTheListAndArrowsMoveInIt)
{
    // Three rows, so that the middle row has a neighbour on each side and any move made by a key
    // would show in the current row.
    for (const QString& name : {QStringLiteral("2024_05_29.dat"), QStringLiteral("2024_05_30.dat"),
                                QStringLiteral("2024_05_31.dat")})
        ASSERT_TRUE(WriteBytes(FHome.BackupDir() + name, "x"));
    InWindow([&](TFormConfig& form) {
        // The backup page is made current, so the list is on show when the keys are sent to it.
        form.PCConfig->setCurrentWidget(form.TabSheetBackup);
        form.TabSheetBackup->RefreshAutoBackupList();
        QTableWidget& list = *form.TabSheetBackup->LVBackupFileList;
        // The same check runs for Tab and then for Shift+Tab: the current row must be 1 after each
        // key, so neither key moved it.
        for (const Qt::KeyboardModifiers modifiers :
             {Qt::KeyboardModifiers(), Qt::KeyboardModifiers(Qt::ShiftModifier)}) {
            SCOPED_TRACE(modifiers ? "Shift+Tab" : "Tab");
            AdminTest::FocusAfterKey(list, Qt::Key_Tab, modifiers);
            EXPECT_EQ(list.currentIndex().row(), 1);
        }
        // Down is expected to leave the focus on the list and take the current row from 1 to 2.
        EXPECT_EQ(AdminTest::FocusAfterKey(list, Qt::Key_Down), &list);
        EXPECT_EQ(list.currentIndex().row(), 2);
    });
}

TEST_F(BackupPage, MissingBackupFolderGivesAnEmptyListAndTheButtonsAskForASelection)
{
    // The folder itself is removed, not just emptied, so the page has to cope with a path that
    // does not exist.
    QDir(FHome.BackupDir()).removeRecursively();
    // The value starts at -1 so that a list that was never read cannot pass as an empty one.
    int rows = -1;
    InWindow([&](TFormConfig& form) {
        form.TabSheetBackup->RefreshAutoBackupList();
        rows = form.TabSheetBackup->LVBackupFileList->rowCount();
        // Both buttons are clicked with no row selected; each is expected to give exactly one
        // message asking for a selection, in this order.
        QTest::mouseClick(form.TabSheetBackup->ImgBtnRestoreFromAutoBackup, Qt::LeftButton);
        QTest::mouseClick(form.TabSheetBackup->ImgBtnDeleteSelectedAutoBackup, Qt::LeftButton);
    });
    EXPECT_EQ(rows, 0);
    EXPECT_EQ(FSeam.MessageTexts(),
              (QStringList{QStringLiteral("復元するバックアップファイルをリストから選択してください"),
                           QStringLiteral("削除するバックアップファイルをリストから選択してください")}));
    // Neither click may have touched the live data file.
    EXPECT_EQ(ReadBytes(FHome.LiveFile()), FLiveBytes);
}

TEST_F(BackupPage, DeletesTheSelectedBackupAfterAskingAndRefillsTheList)
{
    // With two backups, row 0 is 2024_05_05 and row 1 is 2024_05_06.
    for (const QString& name : {QStringLiteral("2024_05_05.dat"), QStringLiteral("2024_05_06.dat")})
        ASSERT_TRUE(WriteBytes(FHome.BackupDir() + name, "x"));
    // The failing file operations are installed for this test's scope only; deleting fails only
    // after FailDelete is set further down.
    FailingOps ops;
    TScopedBackupFileOps useOps(ops);
    QStringList afterNo, afterYes, afterFailure;
    auto rowsOf = [](QTableWidget* list) {
        QStringList rows;
        for (int row = 0; row < list->rowCount(); ++row)
            rows << list->item(row, 0)->text();
        return rows;
    };
    InWindow([&](TFormConfig& form) {
        TTabSheetBackup& page = *form.TabSheetBackup;
        page.RefreshAutoBackupList();
        // Row 0 is selected before the first click; after a successful delete the list is filled
        // again, so row 0 (now 2024_05_06) is selected again before the third click.
        page.LVBackupFileList->selectRow(0);
        // An answer of No deletes nothing and shows no further box, so both rows remain.
        FSeam.QueueAnswers({false});
        page.ImgBtnDeleteSelectedAutoBackupClick();
        afterNo = rowsOf(page.LVBackupFileList);
        // An answer of Yes deletes 2024_05_05, shows the done message and fills the list again
        // with one row.
        FSeam.QueueAnswers({true});
        page.ImgBtnDeleteSelectedAutoBackupClick();
        afterYes = rowsOf(page.LVBackupFileList);
        page.LVBackupFileList->selectRow(0);
        // The failure path: the question is still asked, the delete fails, the failure message is
        // shown and the row stays in the list.
        ops.FailDelete = true;
        FSeam.QueueAnswers({true});
        page.ImgBtnDeleteSelectedAutoBackupClick();
        afterFailure = rowsOf(page.LVBackupFileList);
    });
    EXPECT_EQ(afterNo, (QStringList{QStringLiteral("2024_05_05"), QStringLiteral("2024_05_06")}));
    EXPECT_EQ(afterYes, QStringList{QStringLiteral("2024_05_06")});
    EXPECT_EQ(afterFailure, QStringList{QStringLiteral("2024_05_06")});
    EXPECT_FALSE(QFileInfo::exists(FHome.BackupDir() + QStringLiteral("2024_05_05.dat")));
    EXPECT_TRUE(QFileInfo::exists(FHome.BackupDir() + QStringLiteral("2024_05_06.dat")));
    const QString question = QStringLiteral("選択したバックアップファイルを削除してよろしいですか？");
    // Five boxes in order: the question answered No, the question answered Yes with its done
    // message, and the question answered Yes with its failure message.
    EXPECT_EQ(FSeam.MessageTexts(), (QStringList{question, question, QStringLiteral("削除しました"), question,
                                                 QStringLiteral("削除に失敗しました")}));
}

TEST_F(BackupPage, RestoresTheSelectedAutomaticBackupAfterTheQuestion)
{
    // The backup is written under a dated name, so it appears as the list's only row.
    ASSERT_TRUE(WriteBytes(FHome.BackupDir() + QStringLiteral("2024_05_06.dat"), FBackupBytes));
    QString shown;
    InWindow([&](TFormConfig& form) {
        form.TabSheetBackup->RefreshAutoBackupList();
        form.TabSheetBackup->LVBackupFileList->selectRow(0);
        // The first click is answered No and the second Yes, so a single restore runs.
        FSeam.QueueAnswers({false, true});
        QTest::mouseClick(form.TabSheetBackup->ImgBtnRestoreFromAutoBackup, Qt::LeftButton); // No
        QTest::mouseClick(form.TabSheetBackup->ImgBtnRestoreFromAutoBackup, Qt::LeftButton); // Yes
        // A field on another page is read after the restore, to show that the pages display the
        // restored data and not the data as it was before.
        shown = form.TabSheetMailConfig->EditSmtpAddress->text();
    });
    const QString question =
        QStringLiteral("復元を行うと現在のデータは、全て上書きされます。\r\n処理を続行しますか？");
    // The outcome box comes only after the second question.
    EXPECT_EQ(FSeam.MessageTexts(), (QStringList{question, question, kRestored}));
    EXPECT_EQ(UserIds(*FRecorder), QStringList{QStringLiteral("B1")});
    EXPECT_EQ(shown, QStringLiteral("smtp.backup.example"));
    // The live file now holds the backup's bytes exactly.
    EXPECT_EQ(ReadBytes(FHome.LiveFile()), FBackupBytes);
}

// Reading a large backup takes seconds after the question's Yes: when the restore starts the
// window is painted again whole under the wait cursor, and the cursor is gone before the outcome's
// box, whether the backup was restored or could not be read.
TEST_F(BackupPage, RestoreRunsUnderTheWaitCursorAfterTheQuestion)
{
    const QString damaged = FHome.Documents() + QStringLiteral("damaged.dat");
    ASSERT_TRUE(WriteBytes(damaged, kGarbage));
    // Two runs: a valid backup that ends in kRestored, and a file of garbage that ends in
    // kLoadFailed.
    for (const auto& [file, outcome] : {std::pair{FBackupFile, kRestored}, std::pair{damaged, kLoadFailed}}) {
        SCOPED_TRACE(file.toStdString());
        // Each run reloads the live file and adds an unsaved user NEW, so a later check can tell
        // whether the restore has changed anything yet.
        ASSERT_TRUE(FRecorder->LoadFromFile(FHome.LiveFile()));
        AddUser(*FRecorder, QStringLiteral("NEW"), QStringLiteral("画面で追加"));
        FSeam.Clear();
        FSeam.QueueFiles({file});
        QList<bool> waitCursorAtBox;
        // At every box the callback records whether the wait cursor is showing, and it answers Yes
        // only to questions.
        FSeam.AnswerWith([&](const TMessageRequest& request) {
            waitCursorAtBox << PaintWatch::WaitCursorShown();
            return request.kind == TMessageKind::Question;
        });
        InWindow([&](TFormConfig& form) {
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
            // Before the restore has changed anything: the change not saved is still there.
            PaintWatch paints([&] { return UserIds(*FRecorder).contains(QStringLiteral("NEW")); });
            QTest::mouseClick(form.TabSheetBackup->ImgBtnRestoreFromFile, Qt::LeftButton);
            EXPECT_TRUE(paints.NotPaintedUnderWaitCursor(&form, form.rect()).isEmpty())
                << "the window was not painted again under the wait cursor before the restore";
            // When the click returns, no override cursor is left behind.
            EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
            form.PCConfig->setCurrentWidget(form.TabSheetBackup);
            RenderWidgetPng(&form, QStringLiteral("FormConfig_after_restore"));
        });
        // The callback is cleared so that it does not leak into the next run or into other tests.
        FSeam.AnswerWith({});
        // Message 0 is the question; message 1 is the outcome for this file.
        EXPECT_EQ(FSeam.MessageTexts().value(1), outcome);
        // Both the question and the outcome box were shown without the wait cursor.
        EXPECT_EQ(waitCursorAtBox, (QList<bool>{false, false}));
    }
    // The first run's restore wrote the backup into the live file, so the failed second run leaves
    // the data as re-read from it: B1 only.
    EXPECT_EQ(UserIds(*FRecorder), QStringList{QStringLiteral("B1")})
        << "after the damaged backup, the live data as read again";
}

TEST_F(BackupPage, RestoreFromAChosenFileAsksFirstAndCancelChangesNothing)
{
    InWindow([&](TFormConfig& form) {
        // No file is queued, so the dialog returns no choice and the restore goes no further; no
        // question is asked.
        form.TabSheetBackup->ImgBtnRestoreFromFileClick(); // dialog cancelled
        FSeam.QueueFiles({FBackupFile});
        FSeam.QueueAnswers({false});
        // A file is chosen this time, but the question is answered No.
        form.TabSheetBackup->ImgBtnRestoreFromFileClick(); // question answered No
    });
    ASSERT_EQ(FSeam.FileDialogs().size(), 2);
    EXPECT_EQ(FSeam.FileDialogs().at(0).kind, TFileDialogKind::Open);
    EXPECT_EQ(FSeam.FileDialogs().at(0).filter, QStringLiteral("バックアップファイル (*.dat)"));
    // One question in all: the one from the second call.
    EXPECT_EQ(FSeam.MessageTexts().size(), 1);
    // The users the fixture started with, L1 and NEW, are untouched.
    EXPECT_EQ(UserIds(*FRecorder), (QStringList{QStringLiteral("L1"), QStringLiteral("NEW")}));
    EXPECT_EQ(ReadBytes(FHome.LiveFile()), FLiveBytes);
}

// ---- manual backup ---------------------------------------------------------------------------

TEST_F(BackupPage, ManualBackupProposesTodaysNameAndWritesTheDatFile)
{
    // The clock is fixed so that the proposed name carries 2024_06_01.
    ClockGuard clock(QDateTime(QDate(2024, 6, 1), QTime(10, 0)));
    // The chosen name ends in .txt; further down, the backup is expected as mydata.dat with no
    // .txt file created.
    const QString chosen = FHome.Root() + QStringLiteral("/elsewhere/mydata.txt");
    QDir().mkpath(FHome.Root() + QStringLiteral("/elsewhere"));
    // A folder of the account's own (0755, whatever the umask): the backup is private in it.
    ASSERT_TRUE(QFile::setPermissions(
        FHome.Root() + QStringLiteral("/elsewhere"),
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup |
            QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther));
    QString secondProposal;
    InWindow([&](TFormConfig& form) {
        FSeam.QueueFiles({chosen});
        form.TabSheetBackup->ImgBtnBackupToFileClick();
        // The proposal is read after the first backup, to show that it follows the folder chosen
        // last.
        secondProposal = form.TabSheetBackup->ProposedBackupFileName();
    });

    ASSERT_EQ(FSeam.FileDialogs().size(), 1);
    const TFileDialogRequest& dialog = FSeam.FileDialogs().at(0);
    EXPECT_EQ(dialog.kind, TFileDialogKind::Save);
    // The first proposal is in Documents: the date followed by the fixed suffix text, with no
    // extension; dat is given as the dialog's default suffix.
    EXPECT_EQ(dialog.initialPath, FHome.Documents() + QStringLiteral("2024_06_01バックアップファイル"));
    EXPECT_EQ(dialog.defaultSuffix, QStringLiteral("dat"));
    // The next proposal is in the folder chosen last.
    EXPECT_EQ(secondProposal, FHome.Root() + QStringLiteral("/elsewhere/2024_06_01バックアップファイル"));
    EXPECT_EQ(FSeam.MessageTexts(), QStringList{QStringLiteral("バックアップを作成しました")});
    const QString written = FHome.Root() + QStringLiteral("/elsewhere/mydata.dat");
    EXPECT_FALSE(QFileInfo::exists(chosen));
    auto back = NewRecorder();
    ASSERT_TRUE(back->LoadFromFile(written));
    EXPECT_EQ(UserIds(*back), (QStringList{QStringLiteral("L1"), QStringLiteral("NEW")}));
    // The backup can be read and written by its owner only.
    EXPECT_EQ(FileMode(written), 0600);
}

// Writing a large register takes seconds after the save dialog: by then the dialog has gone and
// the window is painted again whole under the wait cursor before anything is written; the cursor
// is gone before the outcome's box, whether the backup was written or not.
TEST_F(BackupPage, ManualBackupWritesUnderTheWaitCursorAfterTheSaveDialogHasGone)
{
    // Two runs: one to a writable path, and one into a folder that does not exist, so that the
    // write fails.
    const QStringList files{FHome.Documents() + QStringLiteral("manual.dat"),
                            FHome.Root() + QStringLiteral("/no/such/folder/b.dat")};
    for (const QString& file : files) {
        SCOPED_TRACE(file.toStdString());
        FSeam.Clear();
        QList<bool> waitCursorAtBox;
        // Every box is answered true, and whether the wait cursor was showing at it is recorded.
        FSeam.AnswerWith([&](const TMessageRequest&) {
            waitCursorAtBox << PaintWatch::WaitCursorShown();
            return true;
        });
        InWindow([&](TFormConfig& form) {
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
            // The dialog's callback calls ShowAndCloseBox on the form and then returns this run's
            // file as the choice.
            FSeam.ChooseFilesWith([&](const TFileDialogRequest&) {
                ShowAndCloseBox(&form);
                return file;
            });
            // The condition holds while nothing has been written and no box has appeared yet.
            PaintWatch paints([&] { return !QFileInfo::exists(file) && FSeam.Messages().isEmpty(); });
            QTest::mouseClick(form.TabSheetBackup->ImgBtnBackupToFile, Qt::LeftButton);
            FSeam.ChooseFilesWith({});
            EXPECT_TRUE(paints.NotPaintedUnderWaitCursor(&form, form.rect()).isEmpty())
                << "the window was not painted again under the wait cursor before the backup";
            EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
        });
        FSeam.AnswerWith({});
        EXPECT_EQ(FSeam.FileDialogs().size(), 1);
        // Each run shows exactly one box, and it is shown without the wait cursor.
        EXPECT_EQ(waitCursorAtBox, QList<bool>{false});
    }
    // The messages are cleared at the start of each run, so only the failed second run's message
    // remains.
    EXPECT_EQ(FSeam.MessageTexts(), QStringList{QStringLiteral("バックアップの作成に失敗しました")});
    auto back = NewRecorder();
    // The first run's backup can be read back.
    EXPECT_TRUE(back->LoadFromFile(FHome.Documents() + QStringLiteral("manual.dat")));
}

TEST_F(BackupPage, ManualBackupAsksBeforeReplacingTheDatFileTheExtensionRuleLandsOn)
{
    // The chosen .txt name lands on mydata.dat, which already exists with other content.
    const QString chosen = FHome.Documents() + QStringLiteral("mydata.txt");
    const QString target = FHome.Documents() + QStringLiteral("mydata.dat");
    ASSERT_TRUE(WriteBytes(target, "keep me"));
    InWindow([&](TFormConfig& form) {
        // Two attempts: the first is answered No and must leave "keep me" as it was; the second is
        // answered Yes and replaces it.
        FSeam.QueueFiles({chosen, chosen});
        FSeam.QueueAnswers({false, true});
        form.TabSheetBackup->ImgBtnBackupToFileClick();
        EXPECT_EQ(ReadBytes(target), QByteArray("keep me"));
        form.TabSheetBackup->ImgBtnBackupToFileClick();
    });
    // The question names the .dat file that the extension rule lands on, not the name that was
    // chosen.
    const QString question = QStringLiteral("「mydata.dat」は既に存在します。\r\n上書きしてよろしいですか？");
    EXPECT_EQ(FSeam.MessageTexts(),
              (QStringList{question, question, QStringLiteral("バックアップを作成しました")}));
    auto back = NewRecorder();
    ASSERT_TRUE(back->LoadFromFile(target));
    // The replaced file is a real backup holding both users.
    EXPECT_EQ(UserIds(*back).size(), 2);
}

TEST_F(BackupPage, ManualBackupToAPathThatCannotBeWrittenSaysSo)
{
    InWindow([&](TFormConfig& form) {
        // The parent folders do not exist, so the backup cannot be written.
        FSeam.QueueFiles({FHome.Root() + QStringLiteral("/no/such/folder/b.dat")});
        form.TabSheetBackup->ImgBtnBackupToFileClick();
    });
    EXPECT_EQ(FSeam.MessageTexts(), QStringList{QStringLiteral("バックアップの作成に失敗しました")});
}

// Another user's link planted in a shared folder under the chosen name is left alone, as the
// system leaves it: neither replaced nor written through.
TEST_F(BackupPage, ManualBackupOverAnotherUsersLinkInASharedFolderFails)
{
    // Making a link owned by another user needs root, so the test is skipped for any other user.
    if (::geteuid() != 0)
        GTEST_SKIP() << "links of another user need root to be made";
    const QString theirs = FHome.Root() + QStringLiteral("/theirs.dat");
    const QString planted = FHome.Root() + QStringLiteral("/shared/b.dat");
    // A link named b.dat is planted in the shared folder; it points to theirs, which holds "their
    // own".
    ASSERT_TRUE(PlantOtherUsersLink(planted, theirs, "their own"));
    InWindow([&](TFormConfig& form) {
        FSeam.QueueFiles({planted});
        form.TabSheetBackup->ImgBtnBackupToFileClick();
    });
    EXPECT_EQ(FSeam.MessageTexts(), QStringList{QStringLiteral("バックアップの作成に失敗しました")});
    // The link is still there and still points to theirs.
    EXPECT_EQ(QFileInfo(planted).symLinkTarget(), theirs);
    // The target's content is unchanged, so nothing was written through the link.
    EXPECT_EQ(ReadBytes(theirs), QByteArray("their own"));
}

} // namespace
