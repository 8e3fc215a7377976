// The backup page with real files in a temporary data home: the automatic-backup list, the
// manual backup, restores with every failure and its roll-back, restores from the ".old" file
// and the live file themselves (the chosen file is only read), and deleting a listed backup.
// Failures a test cannot cause as root (a file that cannot be renamed or deleted) come from a
// file-operation stand-in that fails one chosen step and does the others for real.

#include "AdminTestSupport.h"
#include "admin/BackupRestore.h"
#include "admin/FormConfig.h"
#include "admin/TabSheetBackup.h"
#include "admin/TabSheetMailConfig.h"
#include "records/DateTime.h"
#include "widgets/ImageButton.h"
#include "widgets/MessageDialogs.h"

#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QTableWidget>
#include <QTest>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace AdminTest;

namespace {

const QString kRestored = QStringLiteral("復元しました");
const QString kCopyFailed = QStringLiteral("バックアップデータのコピーに失敗しました");
const QString kLoadFailed = QStringLiteral("バックアップデータの読み込みに失敗しました");
const QString kOldDeleteFailed = QStringLiteral("oldファイルの削除に失敗しました");
const QString kLiveMoveFailed = QStringLiteral("保存データの読み込みに失敗しました");
const QString kMaybeDamaged = QStringLiteral("データが破損している可能性があります");
const QByteArray kGarbage("this is not a data file at all");

// Does every file operation for real except the one a test makes fail.
class FailingOps : public TBackupFileOps
{
public:
    std::function<bool(const QString& from, const QString& to)> FailRename; // moves and replaces
    bool FailLink = false;
    bool FailCopy = false;
    bool FailDelete = false;
    bool CorruptCopy = false;         // the copy goes through but holds garbage
    std::function<void()> BeforeCopy; // sees the folder as a kill during the copy would leave it

    bool RenameFile(const QString& from, const QString& to) override
    {
        if (FailRename && FailRename(from, to))
            return false;
        return TBackupFileOps::RenameFile(from, to);
    }
    bool ReplaceFile(const QString& from, const QString& to) override
    {
        if (FailRename && FailRename(from, to))
            return false;
        return TBackupFileOps::ReplaceFile(from, to);
    }
    bool LinkFile(const QString& from, const QString& to) override
    {
        return !FailLink && TBackupFileOps::LinkFile(from, to);
    }
    bool ReplaceWithCopy(const QString& from, const QString& to) override
    {
        if (BeforeCopy)
            BeforeCopy();
        if (FailCopy || !TBackupFileOps::ReplaceWithCopy(from, to))
            return false;
        if (CorruptCopy) {
            QFile f(to);
            return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write("garbage") == 7;
        }
        return true;
    }
    bool DeleteFile(const QString& path) override { return !FailDelete && TBackupFileOps::DeleteFile(path); }
};

QStringList userIds(const TThTimeRecorder& recorder)
{
    QStringList ids;
    for (const auto& user : *recorder.ThUserInfoManager())
        ids << user->UserID();
    return ids;
}

int fileMode(const QString& path)
{
    struct stat st
    {
    };
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    return static_cast<int>(st.st_mode & 0777);
}

QStringList filesIn(const QString& dir, const QString& pattern)
{
    return QDir(dir).entryList({pattern}, QDir::Files, QDir::Name);
}

class BackupPage : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FHome.Ok());
        auto live = NewRecorder();
        AddUser(*live, QStringLiteral("L1"), QStringLiteral("今の利用者"));
        live->ThConfigInfo()->SetSmtpServer(QStringLiteral("smtp.live.example"));
        live->SaveToFile(FHome.LiveFile());
        FLiveBytes = ReadBytes(FHome.LiveFile());

        auto backup = NewRecorder();
        AddUser(*backup, QStringLiteral("B1"), QStringLiteral("バックアップの利用者"));
        backup->ThConfigInfo()->SetSmtpServer(QStringLiteral("smtp.backup.example"));
        backup->ThConfigInfo()->SetSmtpPassword(QStringLiteral("pw-backup"));
        FBackupFile = FHome.Documents() + QStringLiteral("backup1.dat");
        backup->SaveToFile(FBackupFile);
        FBackupBytes = ReadBytes(FBackupFile);

        // The window works on the live data plus a change not saved yet.
        FRecorder = NewRecorder();
        ASSERT_TRUE(FRecorder->LoadFromFile(FHome.LiveFile()));
        AddUser(*FRecorder, QStringLiteral("NEW"), QStringLiteral("画面で追加"));
    }

    QString OldFile() const { return FHome.SaveDir() + QStringLiteral("access.old"); }

    // Runs body in the open window; the texts of the boxes shown are in FSeam.
    void InWindow(const std::function<void(TFormConfig&)>& body)
    {
        TFormConfig form;
        RunInAdminWindow(form, *FRecorder, [&] { body(form); });
    }

    // Restores file through the page and returns what the mail page shows afterwards (the
    // pages were filled again when it shows the restored server).
    QString Restore(const QString& file)
    {
        QString shown;
        InWindow([&](TFormConfig& form) {
            form.TabSheetBackup->RestoreFromBackupFile(file);
            shown = form.TabSheetMailConfig->EditSmtpAddress->text();
        });
        return shown;
    }

    // Hooks that collect the messages shown and whose first filling of the pages fails.
    static TRestoreHooks HooksWhoseFirstFillFails(QStringList& messages, int& fills)
    {
        TRestoreHooks hooks;
        hooks.ShowMessage = [&messages](const QString& text) { messages << text; };
        hooks.LoadAllTabs = [&fills] {
            if (++fills == 1)
                throw std::runtime_error("page failed");
        };
        return hooks;
    }

    DataHome FHome;
    StationAccessGuard FStation{FHome.StationPaths()};
    DialogGuard FSeam;
    QByteArray FLiveBytes;
    QString FBackupFile;
    QByteArray FBackupBytes;
    std::unique_ptr<TThTimeRecorder> FRecorder;
};

// ---- automatic-backup list -------------------------------------------------------------------

TEST_F(BackupPage, ListsTheAutomaticBackupsOldestFirstByNameWithoutExtension)
{
    for (const QString& name : {QStringLiteral("2024_05_31.dat"), QStringLiteral("2024_05_06.dat"),
                                QStringLiteral("2023_12_01.dat"), QStringLiteral("notes.txt")})
        ASSERT_TRUE(WriteBytes(FHome.BackupDir() + name, "x"));
    QDir().mkpath(FHome.BackupDir() + QStringLiteral("old.dat")); // a folder, not a backup

    QStringList rows;
    InWindow([&](TFormConfig& form) {
        form.TabSheetBackup->RefreshAutoBackupList();
        QTableWidget* list = form.TabSheetBackup->LVBackupFileList;
        for (int row = 0; row < list->rowCount(); ++row)
            rows << list->item(row, 0)->text();
    });
    EXPECT_EQ(rows, (QStringList{QStringLiteral("2023_12_01"), QStringLiteral("2024_05_06"),
                                 QStringLiteral("2024_05_31")}));
}

TEST_F(BackupPage, MissingBackupFolderGivesAnEmptyListAndTheButtonsAskForASelection)
{
    QDir(FHome.BackupDir()).removeRecursively();
    int rows = -1;
    InWindow([&](TFormConfig& form) {
        form.TabSheetBackup->RefreshAutoBackupList();
        rows = form.TabSheetBackup->LVBackupFileList->rowCount();
        QTest::mouseClick(form.TabSheetBackup->ImgBtnRestoreFromAutoBackup, Qt::LeftButton);
        QTest::mouseClick(form.TabSheetBackup->ImgBtnDeleteSelectedAutoBackup, Qt::LeftButton);
    });
    EXPECT_EQ(rows, 0);
    EXPECT_EQ(FSeam.MessageTexts(),
              (QStringList{QStringLiteral("復元するバックアップファイルをリストから選択してください"),
                           QStringLiteral("削除するバックアップファイルをリストから選択してください")}));
    EXPECT_EQ(ReadBytes(FHome.LiveFile()), FLiveBytes);
}

TEST_F(BackupPage, DeletesTheSelectedBackupAfterAskingAndRefillsTheList)
{
    for (const QString& name : {QStringLiteral("2024_05_05.dat"), QStringLiteral("2024_05_06.dat")})
        ASSERT_TRUE(WriteBytes(FHome.BackupDir() + name, "x"));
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
        page.LVBackupFileList->selectRow(0);
        FSeam.QueueAnswers({false});
        page.ImgBtnDeleteSelectedAutoBackupClick();
        afterNo = rowsOf(page.LVBackupFileList);
        FSeam.QueueAnswers({true});
        page.ImgBtnDeleteSelectedAutoBackupClick();
        afterYes = rowsOf(page.LVBackupFileList);
        page.LVBackupFileList->selectRow(0);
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
    EXPECT_EQ(FSeam.MessageTexts(), (QStringList{question, question, QStringLiteral("削除しました"), question,
                                                 QStringLiteral("削除に失敗しました")}));
}

TEST_F(BackupPage, RestoresTheSelectedAutomaticBackupAfterTheQuestion)
{
    ASSERT_TRUE(WriteBytes(FHome.BackupDir() + QStringLiteral("2024_05_06.dat"), FBackupBytes));
    QString shown;
    InWindow([&](TFormConfig& form) {
        form.TabSheetBackup->RefreshAutoBackupList();
        form.TabSheetBackup->LVBackupFileList->selectRow(0);
        FSeam.QueueAnswers({false, true});
        QTest::mouseClick(form.TabSheetBackup->ImgBtnRestoreFromAutoBackup, Qt::LeftButton); // No
        QTest::mouseClick(form.TabSheetBackup->ImgBtnRestoreFromAutoBackup, Qt::LeftButton); // Yes
        shown = form.TabSheetMailConfig->EditSmtpAddress->text();
    });
    const QString question =
        QStringLiteral("復元を行うと現在のデータは、全て上書きされます。\r\n処理を続行しますか？");
    EXPECT_EQ(FSeam.MessageTexts(), (QStringList{question, question, kRestored}));
    EXPECT_EQ(userIds(*FRecorder), QStringList{QStringLiteral("B1")});
    EXPECT_EQ(shown, QStringLiteral("smtp.backup.example"));
    EXPECT_EQ(ReadBytes(FHome.LiveFile()), FBackupBytes);
}

TEST_F(BackupPage, RestoreFromAChosenFileAsksFirstAndCancelChangesNothing)
{
    InWindow([&](TFormConfig& form) {
        form.TabSheetBackup->ImgBtnRestoreFromFileClick(); // dialog cancelled
        FSeam.QueueFiles({FBackupFile});
        FSeam.QueueAnswers({false});
        form.TabSheetBackup->ImgBtnRestoreFromFileClick(); // question answered No
    });
    ASSERT_EQ(FSeam.FileDialogs().size(), 2);
    EXPECT_EQ(FSeam.FileDialogs().at(0).kind, TFileDialogKind::Open);
    EXPECT_EQ(FSeam.FileDialogs().at(0).filter, QStringLiteral("バックアップファイル (*.dat)"));
    EXPECT_EQ(FSeam.MessageTexts().size(), 1);
    EXPECT_EQ(userIds(*FRecorder), (QStringList{QStringLiteral("L1"), QStringLiteral("NEW")}));
    EXPECT_EQ(ReadBytes(FHome.LiveFile()), FLiveBytes);
}

// ---- manual backup ---------------------------------------------------------------------------

TEST_F(BackupPage, ManualBackupProposesTodaysNameAndWritesTheDatFile)
{
    ClockGuard clock(QDateTime(QDate(2024, 6, 1), QTime(10, 0)));
    const QString chosen = FHome.Root() + QStringLiteral("/elsewhere/mydata.txt");
    QDir().mkpath(FHome.Root() + QStringLiteral("/elsewhere"));
    QString secondProposal;
    InWindow([&](TFormConfig& form) {
        FSeam.QueueFiles({chosen});
        form.TabSheetBackup->ImgBtnBackupToFileClick();
        secondProposal = form.TabSheetBackup->ProposedBackupFileName();
    });

    ASSERT_EQ(FSeam.FileDialogs().size(), 1);
    const TFileDialogRequest& dialog = FSeam.FileDialogs().at(0);
    EXPECT_EQ(dialog.kind, TFileDialogKind::Save);
    EXPECT_EQ(dialog.initialPath, FHome.Documents() + QStringLiteral("2024_06_01バックアップファイル"));
    EXPECT_EQ(dialog.defaultSuffix, QStringLiteral("dat"));
    // The next proposal is in the folder chosen last.
    EXPECT_EQ(secondProposal, FHome.Root() + QStringLiteral("/elsewhere/2024_06_01バックアップファイル"));
    EXPECT_EQ(FSeam.MessageTexts(), QStringList{QStringLiteral("バックアップを作成しました")});
    const QString written = FHome.Root() + QStringLiteral("/elsewhere/mydata.dat");
    EXPECT_FALSE(QFileInfo::exists(chosen));
    auto back = NewRecorder();
    ASSERT_TRUE(back->LoadFromFile(written));
    EXPECT_EQ(userIds(*back), (QStringList{QStringLiteral("L1"), QStringLiteral("NEW")}));
    EXPECT_EQ(fileMode(written), 0600);
}

TEST_F(BackupPage, ManualBackupAsksBeforeReplacingTheDatFileTheExtensionRuleLandsOn)
{
    const QString chosen = FHome.Documents() + QStringLiteral("mydata.txt");
    const QString target = FHome.Documents() + QStringLiteral("mydata.dat");
    ASSERT_TRUE(WriteBytes(target, "keep me"));
    InWindow([&](TFormConfig& form) {
        FSeam.QueueFiles({chosen, chosen});
        FSeam.QueueAnswers({false, true});
        form.TabSheetBackup->ImgBtnBackupToFileClick();
        EXPECT_EQ(ReadBytes(target), QByteArray("keep me"));
        form.TabSheetBackup->ImgBtnBackupToFileClick();
    });
    const QString question = QStringLiteral("「mydata.dat」は既に存在します。\r\n上書きしてよろしいですか？");
    EXPECT_EQ(FSeam.MessageTexts(),
              (QStringList{question, question, QStringLiteral("バックアップを作成しました")}));
    auto back = NewRecorder();
    ASSERT_TRUE(back->LoadFromFile(target));
    EXPECT_EQ(userIds(*back).size(), 2);
}

TEST_F(BackupPage, ManualBackupToAPathThatCannotBeWrittenSaysSo)
{
    InWindow([&](TFormConfig& form) {
        FSeam.QueueFiles({FHome.Root() + QStringLiteral("/no/such/folder/b.dat")});
        form.TabSheetBackup->ImgBtnBackupToFileClick();
    });
    EXPECT_EQ(FSeam.MessageTexts(), QStringList{QStringLiteral("バックアップの作成に失敗しました")});
}

// ---- restore and its failures ----------------------------------------------------------------

enum class Backup
{
    Good,
    Missing,
    Unreadable
};
enum class Fail
{
    None,
    MoveStaleOldAside,
    KeepLiveAsOld,
    Copy
};
enum class LiveAfter
{
    Backup,
    Previous
};

struct RestoreCase
{
    const char* name;
    Backup backup;
    bool liveDamaged; // the live file itself does not load
    bool staleOld;    // an ".old" file from an earlier restore lies beside the live file
    Fail fail;
    QStringList messages;
    LiveAfter live;
    QStringList users; // in memory afterwards
    bool pagesShowBackup;
};

class RestoreCases : public BackupPage, public ::testing::WithParamInterface<RestoreCase>
{
};

TEST_P(RestoreCases, EndsAsTheFailureTableSays)
{
    const RestoreCase& c = GetParam();
    if (c.liveDamaged) {
        ASSERT_TRUE(WriteBytes(FHome.LiveFile(), kGarbage));
        FLiveBytes = kGarbage;
    }
    if (c.staleOld) {
        ASSERT_TRUE(WriteBytes(OldFile(), "stale"));
    }
    QString backup = FBackupFile;
    if (c.backup == Backup::Missing)
        backup = FHome.Documents() + QStringLiteral("no-such-backup.dat");
    if (c.backup == Backup::Unreadable) {
        ASSERT_TRUE(WriteBytes(backup, kGarbage));
    }

    FailingOps ops;
    const QString live = FHome.LiveFile();
    const QString old = OldFile();
    ops.FailCopy = c.fail == Fail::Copy;
    ops.FailLink = c.fail == Fail::KeepLiveAsOld;
    ops.FailRename = [&](const QString& from, const QString& to) {
        switch (c.fail) {
        case Fail::MoveStaleOldAside:
            return from == old && to != live;
        default:
            return false;
        }
    };
    TScopedBackupFileOps useOps(ops);

    const QString shown = Restore(backup);

    EXPECT_EQ(FSeam.MessageTexts(), c.messages);
    switch (c.live) {
    case LiveAfter::Backup:
        EXPECT_EQ(ReadBytes(live), FBackupBytes);
        break;
    case LiveAfter::Previous:
        EXPECT_EQ(ReadBytes(live), FLiveBytes);
        break;
    }
    EXPECT_EQ(userIds(*FRecorder), c.users);
    if (c.pagesShowBackup) {
        EXPECT_EQ(shown, QStringLiteral("smtp.backup.example"));
    }
    if (c.staleOld) {
        EXPECT_EQ(ReadBytes(old), c.fail == Fail::MoveStaleOldAside ? QByteArray("stale") : QByteArray());
    } else {
        EXPECT_FALSE(QFileInfo::exists(old));
    }
    EXPECT_TRUE(filesIn(FHome.SaveDir(), QStringLiteral("*.tmp-*")).isEmpty());
    if (c.backup == Backup::Good) {
        EXPECT_EQ(ReadBytes(backup), FBackupBytes) << "the chosen file is only read";
    }
}

const QStringList kLiveUsers{QStringLiteral("L1")};
const QStringList kUnchanged{QStringLiteral("L1"), QStringLiteral("NEW")};

INSTANTIATE_TEST_SUITE_P(Table, RestoreCases,
                         ::testing::Values(RestoreCase{"Success",
                                                       Backup::Good,
                                                       false,
                                                       false,
                                                       Fail::None,
                                                       {kRestored},
                                                       LiveAfter::Backup,
                                                       {QStringLiteral("B1")},
                                                       true},
                                           RestoreCase{"MissingBackup",
                                                       Backup::Missing,
                                                       false,
                                                       false,
                                                       Fail::None,
                                                       {kCopyFailed},
                                                       LiveAfter::Previous,
                                                       kLiveUsers,
                                                       false},
                                           RestoreCase{"UnreadableBackup",
                                                       Backup::Unreadable,
                                                       false,
                                                       false,
                                                       Fail::None,
                                                       {kLoadFailed},
                                                       LiveAfter::Previous,
                                                       kLiveUsers,
                                                       false},
                                           RestoreCase{"UnreadableBackupAndDamagedLiveFile",
                                                       Backup::Unreadable,
                                                       true,
                                                       false,
                                                       Fail::None,
                                                       {kLoadFailed, kMaybeDamaged},
                                                       LiveAfter::Previous,
                                                       {},
                                                       false},
                                           RestoreCase{"StaleOldCannotBeMovedAside",
                                                       Backup::Good,
                                                       false,
                                                       true,
                                                       Fail::MoveStaleOldAside,
                                                       {kOldDeleteFailed},
                                                       LiveAfter::Previous,
                                                       kUnchanged,
                                                       false},
                                           RestoreCase{"LiveCannotBeKeptAsSafetyCopy",
                                                       Backup::Good,
                                                       false,
                                                       false,
                                                       Fail::KeepLiveAsOld,
                                                       {kLiveMoveFailed},
                                                       LiveAfter::Previous,
                                                       kUnchanged,
                                                       false},
                                           RestoreCase{"CopyFails",
                                                       Backup::Good,
                                                       false,
                                                       false,
                                                       Fail::Copy,
                                                       {kCopyFailed},
                                                       LiveAfter::Previous,
                                                       kLiveUsers,
                                                       false},
                                           RestoreCase{"PreviousFileCannotBeReloaded",
                                                       Backup::Good,
                                                       true,
                                                       false,
                                                       Fail::Copy,
                                                       {kCopyFailed, kMaybeDamaged},
                                                       LiveAfter::Previous,
                                                       {},
                                                       false}),
                         [](const ::testing::TestParamInfo<RestoreCase>& info) {
                             return std::string(info.param.name);
                         });

// ---- the file chosen for a restore is only read ----------------------------------------------

enum class Chosen
{
    SafetyCopy,            // access.old, as a restore cut short leaves it
    SafetyCopyOtherPath,   // the same file through another spelling of its folder
    LiveFile,              // access.dat itself
    SafetyCopyWithoutLive, // access.old while no access.dat exists
};

struct ChosenCase
{
    const char* name;
    Chosen chosen;
    bool failCopy;
};

class RestoreChosenFile : public BackupPage, public ::testing::WithParamInterface<ChosenCase>
{
};

TEST_P(RestoreChosenFile, StaysAsItWasAndTheDiskHoldsWhatMemoryHolds)
{
    const ChosenCase& c = GetParam();
    const QString live = FHome.LiveFile();
    QString chosen = OldFile();
    QByteArray chosenBytes = FBackupBytes;
    QStringList expected{QStringLiteral("B1")};
    switch (c.chosen) {
    case Chosen::SafetyCopy:
    case Chosen::SafetyCopyWithoutLive:
        ASSERT_TRUE(WriteBytes(OldFile(), FBackupBytes));
        break;
    case Chosen::SafetyCopyOtherPath:
        ASSERT_TRUE(WriteBytes(OldFile(), FBackupBytes));
        chosen = FHome.SaveDir() + QStringLiteral("../Tallyport/./access.old");
        break;
    case Chosen::LiveFile:
        chosen = live;
        chosenBytes = FLiveBytes;
        expected = QStringList{QStringLiteral("L1")};
        break;
    }
    const bool hadLive = c.chosen != Chosen::SafetyCopyWithoutLive;
    if (!hadLive) {
        ASSERT_TRUE(QFile::remove(live));
    }
    FailingOps ops;
    ops.FailCopy = c.failCopy;
    TScopedBackupFileOps useOps(ops);

    Restore(chosen);

    EXPECT_EQ(ReadBytes(chosen), chosenBytes) << "the chosen file is only read";
    if (c.failCopy) {
        EXPECT_EQ(FSeam.MessageTexts(), QStringList{kCopyFailed});
        EXPECT_EQ(ReadBytes(live), FLiveBytes);
        EXPECT_EQ(userIds(*FRecorder), kLiveUsers);
    } else {
        EXPECT_EQ(FSeam.MessageTexts(), QStringList{kRestored});
        EXPECT_EQ(ReadBytes(live), chosenBytes);
        EXPECT_EQ(userIds(*FRecorder), expected);
    }
    // What memory holds is what the live file holds: a crash now starts with the same data.
    const QString fromMemory = FHome.Root() + QStringLiteral("/memory.dat");
    FRecorder->SaveToFile(fromMemory);
    EXPECT_EQ(ReadBytes(fromMemory), ReadBytes(live));
    // No safety copy is left behind but the chosen file.
    QStringList expectedFiles{QStringLiteral("access.dat")};
    if (c.chosen != Chosen::LiveFile)
        expectedFiles << QStringLiteral("access.old");
    EXPECT_EQ(QDir(FHome.SaveDir()).entryList(QDir::Files | QDir::Hidden, QDir::Name), expectedFiles);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RestoreChosenFile,
    ::testing::Values(ChosenCase{"SafetyCopy", Chosen::SafetyCopy, false},
                      ChosenCase{"SafetyCopyCopyFails", Chosen::SafetyCopy, true},
                      ChosenCase{"SafetyCopyOtherPath", Chosen::SafetyCopyOtherPath, false},
                      ChosenCase{"SafetyCopyWithoutLive", Chosen::SafetyCopyWithoutLive, false},
                      ChosenCase{"LiveFile", Chosen::LiveFile, false},
                      ChosenCase{"LiveFileCopyFails", Chosen::LiveFile, true}),
    [](const ::testing::TestParamInfo<ChosenCase>& info) { return std::string(info.param.name); });

// ---- a safety copy left over from a restore cut short ----------------------------------------

enum class Leftover
{
    Different,  // data the live file does not hold: maybe their last copy
    SameBytes,  // a copy of the live file
    SecondName, // the live file under a second name, as a kill before the copy leaves it
};

struct LeftoverCase
{
    const char* name;
    Leftover leftover;
    bool failDelete;
    QStringList messages;
    QStringList filesAfter; // in the data folder
};

class StaleSafetyCopy : public BackupPage, public ::testing::WithParamInterface<LeftoverCase>
{
};

// A leftover the live file holds as well is removed, so that restores after interrupted ones
// do not pile up copies; a different one is kept under a dated name.
TEST_P(StaleSafetyCopy, IsRemovedWhenTheLiveFileHoldsItAndKeptAsideOtherwise)
{
    const LeftoverCase& c = GetParam();
    switch (c.leftover) {
    case Leftover::Different:
        ASSERT_TRUE(WriteBytes(OldFile(), "the last copy of something"));
        break;
    case Leftover::SameBytes:
        ASSERT_TRUE(WriteBytes(OldFile(), FLiveBytes));
        break;
    case Leftover::SecondName:
        ASSERT_EQ(
            ::link(QFile::encodeName(FHome.LiveFile()).constData(), QFile::encodeName(OldFile()).constData()),
            0);
        break;
    }
    const QByteArray oldBytes = ReadBytes(OldFile());
    ClockGuard clock(QDateTime(QDate(2024, 6, 1), QTime(10, 20, 30)));
    FailingOps ops;
    ops.FailDelete = c.failDelete;
    TScopedBackupFileOps useOps(ops);

    Restore(FBackupFile);

    EXPECT_EQ(FSeam.MessageTexts(), c.messages);
    EXPECT_EQ(QDir(FHome.SaveDir()).entryList(QDir::Files | QDir::Hidden, QDir::Name), c.filesAfter);
    if (c.leftover == Leftover::Different) {
        EXPECT_EQ(ReadBytes(FHome.SaveDir() + QStringLiteral("access_2024_06_01_102030.old")), oldBytes);
    }
    if (c.failDelete) {
        EXPECT_EQ(ReadBytes(FHome.LiveFile()), FLiveBytes);
        EXPECT_EQ(ReadBytes(OldFile()), oldBytes);
        EXPECT_EQ(userIds(*FRecorder), kUnchanged);
    } else {
        EXPECT_EQ(ReadBytes(FHome.LiveFile()), FBackupBytes);
        EXPECT_EQ(userIds(*FRecorder), QStringList{QStringLiteral("B1")});
    }
}

const QStringList kLiveOnly{QStringLiteral("access.dat")};

INSTANTIATE_TEST_SUITE_P(
    Cases, StaleSafetyCopy,
    ::testing::Values(LeftoverCase{"Different",
                                   Leftover::Different,
                                   false,
                                   {kRestored},
                                   {QStringLiteral("access.dat"),
                                    QStringLiteral("access_2024_06_01_102030.old")}},
                      LeftoverCase{"SameBytes", Leftover::SameBytes, false, {kRestored}, kLiveOnly},
                      LeftoverCase{"SecondName", Leftover::SecondName, false, {kRestored}, kLiveOnly},
                      LeftoverCase{"SameBytesCannotBeRemoved",
                                   Leftover::SameBytes,
                                   true,
                                   {kOldDeleteFailed},
                                   {QStringLiteral("access.dat"), QStringLiteral("access.old")}}),
    [](const ::testing::TestParamInfo<LeftoverCase>& info) { return std::string(info.param.name); });

// ---- a disk that fills during the copy -------------------------------------------------------

// Files this process writes stop growing at a limit, as on a full disk: a write past it fails
// with EFBIG instead of raising SIGXFSZ. The limit found is back when the guard goes.
class FileSizeLimitGuard
{
public:
    explicit FileSizeLimitGuard(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &FOld);
        FOldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = FOld;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimitGuard()
    {
        ::setrlimit(RLIMIT_FSIZE, &FOld);
        std::signal(SIGXFSZ, FOldHandler);
    }
    FileSizeLimitGuard(const FileSizeLimitGuard&) = delete;
    FileSizeLimitGuard& operator=(const FileSizeLimitGuard&) = delete;

private:
    rlimit FOld{};
    void (*FOldHandler)(int) = nullptr;
};

// The copy stops half-way, a write short and the next one refused: the copy fails with its
// message, the temporary file goes, and the live file (or its absence) stays as it was.
TEST_F(BackupPage, CopyOntoAFullDiskFailsAndLeavesTheLiveFile)
{
    // A backup of a few of the copy's buffers, so that one write is cut short.
    auto large = NewRecorder();
    for (int i = 0; i < 30000; ++i)
        AddUser(*large, QStringLiteral("B%1").arg(i, 5, 10, QLatin1Char('0')),
                QStringLiteral("バックアップの利用者 %1").arg(i), QStringLiteral("user%1@example.jp").arg(i));
    large->SaveToFile(FBackupFile);
    const QByteArray backupBytes = ReadBytes(FBackupFile);
    ASSERT_GT(backupBytes.size(), 2 * 1024 * 1024);

    for (const bool hadLive : {true, false}) {
        SCOPED_TRACE(hadLive ? "live file" : "no live file");
        if (!hadLive) {
            ASSERT_TRUE(QFile::remove(FHome.LiveFile()));
        }
        FSeam.Clear();
        {
            FileSizeLimitGuard full(static_cast<rlim_t>(backupBytes.size() * 3 / 5));
            Restore(FBackupFile);
        }
        EXPECT_EQ(FSeam.MessageTexts(), QStringList{kCopyFailed});
        if (hadLive) {
            EXPECT_EQ(ReadBytes(FHome.LiveFile()), FLiveBytes);
            EXPECT_EQ(userIds(*FRecorder), kLiveUsers);
        } else {
            EXPECT_FALSE(QFileInfo::exists(FHome.LiveFile()));
            EXPECT_TRUE(userIds(*FRecorder).isEmpty());
        }
        EXPECT_EQ(QDir(FHome.SaveDir()).entryList(QDir::Files | QDir::Hidden),
                  hadLive ? kLiveOnly : QStringList());
        EXPECT_EQ(ReadBytes(FBackupFile), backupBytes);
    }
}

TEST_F(BackupPage, RestoredLiveFileIsReadableByTheOwnerAlone)
{
    ASSERT_EQ(::chmod(QFile::encodeName(FBackupFile).constData(), 0644), 0);
    const QString shown = Restore(FBackupFile);
    EXPECT_EQ(shown, QStringLiteral("smtp.backup.example"));
    EXPECT_EQ(fileMode(FHome.LiveFile()), 0600);
    EXPECT_EQ(FRecorder->ThConfigInfo()->SmtpPassword(), QStringLiteral("pw-backup"));
}

// The register as a start left it that answered Yes to the damaged-data question: no live file,
// and maybe a safety copy that did not load.
TEST_F(BackupPage, WithoutALiveFile)
{
    // A good backup takes the place of the missing file: the copy renamed into place is the
    // whole restore, with no stand-in and no second name that a kill could leave behind, and a
    // safety copy lying there stays as it is.
    ASSERT_TRUE(QFile::remove(FHome.LiveFile()));
    ASSERT_TRUE(WriteBytes(OldFile(), kGarbage));
    FailingOps ops;
    TScopedBackupFileOps useOps(ops);
    QStringList atCopy;
    ops.BeforeCopy = [&] { atCopy = QDir(FHome.SaveDir()).entryList(QDir::Files | QDir::Hidden); };
    Restore(FBackupFile);
    EXPECT_EQ(FSeam.MessageTexts(), QStringList{kRestored});
    EXPECT_EQ(atCopy, QStringList{QStringLiteral("access.old")});
    EXPECT_EQ(ReadBytes(FHome.LiveFile()), FBackupBytes);
    EXPECT_EQ(ReadBytes(OldFile()), kGarbage);
    ASSERT_TRUE(QFile::remove(OldFile()));

    // An unreadable backup leaves no file behind and memory empty, as the missing file reads.
    ASSERT_TRUE(QFile::remove(FHome.LiveFile()));
    ASSERT_TRUE(WriteBytes(FBackupFile, kGarbage));
    FSeam.Clear();
    Restore(FBackupFile);
    EXPECT_EQ(FSeam.MessageTexts(), QStringList{kLoadFailed});
    EXPECT_FALSE(QFileInfo::exists(FHome.LiveFile()));
    EXPECT_TRUE(userIds(*FRecorder).isEmpty());

    // A copy that fails leaves no file either.
    ASSERT_TRUE(WriteBytes(FBackupFile, FBackupBytes));
    ops.FailCopy = true;
    FSeam.Clear();
    Restore(FBackupFile);
    EXPECT_EQ(FSeam.MessageTexts(), QStringList{kCopyFailed});
    EXPECT_EQ(QDir(FHome.SaveDir()).entryList(QDir::Files | QDir::Hidden), QStringList());
    EXPECT_TRUE(userIds(*FRecorder).isEmpty());

    // A copy that does not load when read again is removed: no file, as before.
    ops.FailCopy = false;
    ops.CorruptCopy = true;
    QStringList messages;
    int fills = 0;
    TRestoreHooks hooks = HooksWhoseFirstFillFails(messages, fills);
    EXPECT_FALSE(RestoreDataFromBackup(*FRecorder, FHome.LiveFile(), FBackupFile, hooks));
    EXPECT_EQ(messages, QStringList{kLoadFailed});
    EXPECT_EQ(QDir(FHome.SaveDir()).entryList(QDir::Files | QDir::Hidden), QStringList());
    EXPECT_TRUE(userIds(*FRecorder).isEmpty());
}

// ---- the restore routine when refilling the pages fails ---------------------------------------

TEST_F(BackupPage, PagesThatFailToFillOnceAreFilledFromTheLiveFileAgain)
{
    QStringList messages;
    int fills = 0;
    TRestoreHooks hooks = HooksWhoseFirstFillFails(messages, fills);
    EXPECT_TRUE(RestoreDataFromBackup(*FRecorder, FHome.LiveFile(), FBackupFile, hooks));
    EXPECT_EQ(fills, 2);
    EXPECT_EQ(messages, QStringList{kRestored});
    EXPECT_EQ(userIds(*FRecorder), QStringList{QStringLiteral("B1")});
    EXPECT_FALSE(QFileInfo::exists(OldFile()));

    // A second failure reaches the caller; the restore is complete all the same.
    hooks.LoadAllTabs = [] { throw std::runtime_error("page failed again"); };
    messages.clear();
    ASSERT_TRUE(WriteBytes(FBackupFile, FLiveBytes));
    EXPECT_THROW(RestoreDataFromBackup(*FRecorder, FHome.LiveFile(), FBackupFile, hooks), std::runtime_error);
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_EQ(ReadBytes(FHome.LiveFile()), FLiveBytes);
    EXPECT_EQ(userIds(*FRecorder), QStringList{QStringLiteral("L1")});
    EXPECT_FALSE(QFileInfo::exists(OldFile()));
}

TEST_F(BackupPage, CopyThatDoesNotLoadIsReplacedByThePreviousFileAgain)
{
    // The pages fail once, and reading the live file again meets a copy that does not load.
    QStringList messages;
    int fills = 0;
    TRestoreHooks hooks = HooksWhoseFirstFillFails(messages, fills);
    FailingOps ops;
    ops.CorruptCopy = true;
    TScopedBackupFileOps useOps(ops);
    EXPECT_FALSE(RestoreDataFromBackup(*FRecorder, FHome.LiveFile(), FBackupFile, hooks));
    EXPECT_EQ(messages, QStringList{kLoadFailed});
    EXPECT_EQ(ReadBytes(FHome.LiveFile()), FLiveBytes);
    EXPECT_EQ(userIds(*FRecorder), kLiveUsers);
    EXPECT_FALSE(QFileInfo::exists(OldFile()));

    // When the previous file cannot be put back, it waits in the safety copy, and the box says
    // the data may be damaged.
    fills = 0;
    messages.clear();
    ops.FailRename = [&](const QString& from, const QString& to) {
        return from == OldFile() && to == FHome.LiveFile();
    };
    EXPECT_FALSE(RestoreDataFromBackup(*FRecorder, FHome.LiveFile(), FBackupFile, hooks));
    EXPECT_EQ(messages, (QStringList{kLoadFailed, kMaybeDamaged}));
    EXPECT_EQ(ReadBytes(OldFile()), FLiveBytes);
    EXPECT_EQ(ReadBytes(FBackupFile), FBackupBytes);
}

} // namespace
