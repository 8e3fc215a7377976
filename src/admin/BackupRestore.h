#pragma once

#include <QString>
#include <functional>

class TThTimeRecorder;

// The file operations of the backup page. The page uses the one Current() returns; tests put
// another in its place (through TScopedBackupFileOps) to make a single step fail, since a
// test running as root cannot make a file undeletable or a rename impossible.
class TBackupFileOps
{
public:
    virtual ~TBackupFileOps() = default;

    virtual bool FileExists(const QString& path);
    virtual bool DeleteFile(const QString& path);
    // Moves from to to; refuses when to exists.
    virtual bool RenameFile(const QString& from, const QString& to);
    // A new empty file readable by the owner alone; refuses when path exists.
    virtual bool CreateEmptyFile(const QString& path);
    // A copy of from as to, readable by the owner alone (the data file holds the mail
    // passwords) and on the disk before the call returns; refuses when to exists. to appears
    // complete or not at all.
    virtual bool CopyFileNoOverwrite(const QString& from, const QString& to);

    static TBackupFileOps& Current();
};

// Puts ops in place of the backup page's file operations while it lives.
class TScopedBackupFileOps
{
public:
    explicit TScopedBackupFileOps(TBackupFileOps& ops);
    ~TScopedBackupFileOps();
    TScopedBackupFileOps(const TScopedBackupFileOps&) = delete;
    TScopedBackupFileOps& operator=(const TScopedBackupFileOps&) = delete;

private:
    TBackupFileOps* FPrevious;
};

// What a restore needs from the window: refilling every page (may throw) and a message box.
struct TRestoreHooks
{
    std::function<void()> LoadAllTabs;
    std::function<void(const QString&)> ShowMessage;
};

// The safety copy of the live data file during a restore: the live path with ".old" as its
// extension.
QString RestoreSafetyCopyPath(const QString& liveFile);

// Replaces the live data file and the data in memory by the backup. The backup is read first
// into a data set of its own: a backup that is missing or unreadable leaves the live file
// untouched and reloads memory from it. Otherwise the live file is kept as the safety copy,
// the backup copied into its place and the data already read take over memory; any failure
// after the live file was moved puts it back and reloads it. A safety copy left over from an
// earlier restore is moved aside under a dated name, never deleted: it may be the last copy
// of the data. Every outcome is reported through hooks.ShowMessage. Returns true when the
// backup's data were restored. The caller holds the recorder's data lock; an exception from
// the second refill of the pages reaches the caller after the restore was completed.
bool RestoreDataFromBackup(TThTimeRecorder& recorder, const QString& liveFile, const QString& backupFile,
                           const TRestoreHooks& hooks);
