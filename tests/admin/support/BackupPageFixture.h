#pragma once

// The backup page's tests in a temporary data home: a live file, a backup of other data and a
// window whose recorder holds the live data plus a change not saved yet. Failures a test cannot
// cause as root (a file that cannot be renamed or deleted) come from a file-operation stand-in
// that fails one chosen step and does the others for real.

#include "AdminTestSupport.h"
#include "RecordsTestSupport.h"
#include "admin/BackupRestore.h"
#include "admin/FormConfig.h"
#include "admin/TabSheetBackup.h"
#include "admin/TabSheetMailConfig.h"

#include <QDir>
#include <QLineEdit>
#include <QStringList>
#include <cerrno>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>

namespace BackupPageTest {

using namespace AdminTest;

inline const QString kRestored = QStringLiteral("復元しました");
inline const QString kCopyFailed = QStringLiteral("バックアップデータのコピーに失敗しました");
inline const QString kLoadFailed = QStringLiteral("バックアップデータの読み込みに失敗しました");
inline const QString kOldDeleteFailed = QStringLiteral("oldファイルの削除に失敗しました");
inline const QString kLiveMoveFailed = QStringLiteral("保存データの読み込みに失敗しました");
inline const QString kMaybeDamaged = QStringLiteral("データが破損している可能性があります");
inline const QByteArray kGarbage("this is not a data file at all");

// Does every file operation for real except the one a test makes fail, which fails with the
// reason kRefused as the system's.
class FailingOps : public TBackupFileOps
{
public:
    static constexpr int kRefused = EACCES;

    std::function<bool(const QString& from, const QString& to)> FailRename; // moves and replaces
    bool FailLink = false;
    bool FailCopy = false;
    bool FailDelete = false;
    bool CorruptCopy = false;         // the copy goes through but holds garbage
    std::function<void()> BeforeCopy; // sees the folder as a kill during the copy would leave it

    bool RenameFile(const QString& from, const QString& to) override
    {
        if (FailRename && FailRename(from, to))
            return Refuse();
        return TBackupFileOps::RenameFile(from, to);
    }
    bool ReplaceFile(const QString& from, const QString& to) override
    {
        if (FailRename && FailRename(from, to))
            return Refuse();
        return TBackupFileOps::ReplaceFile(from, to);
    }
    bool LinkFile(const QString& from, const QString& to) override
    {
        return FailLink ? Refuse() : TBackupFileOps::LinkFile(from, to);
    }
    bool ReplaceWithCopy(const QString& from, const QString& to) override
    {
        if (BeforeCopy)
            BeforeCopy();
        if (FailCopy)
            return Refuse();
        if (!TBackupFileOps::ReplaceWithCopy(from, to))
            return false;
        if (CorruptCopy) {
            QFile f(to);
            return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write("garbage") == 7;
        }
        return true;
    }
    bool DeleteFile(const QString& path) override
    {
        return FailDelete ? Refuse() : TBackupFileOps::DeleteFile(path);
    }

private:
    static bool Refuse()
    {
        errno = kRefused;
        return false;
    }
};

// The first line of each message: the text the user knows, before the step and its reason.
inline QStringList FirstLines(const QStringList& messages)
{
    QStringList lines;
    for (const QString& text : messages)
        lines << text.section(QStringLiteral("\r\n"), 0, 0);
    return lines;
}

inline QStringList UserIds(const TThTimeRecorder& recorder)
{
    QStringList ids;
    for (const auto& user : *recorder.ThUserInfoManager())
        ids << user->UserID();
    return ids;
}

inline QStringList FilesIn(const QString& dir, const QString& pattern)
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

} // namespace BackupPageTest
