#pragma once

#include <QString>
#include <functional>

class TThTimeRecorder;

// The file operations of the backup page. The page uses the one Current() returns; tests put
// another in its place (through TScopedBackupFileOps) to make a single step fail, since a
// test running as root cannot make a file undeletable or a rename impossible.
//
// Each operation that fails leaves the system's reason in errno, which the restore's message
// names with the step.
class TBackupFileOps
{
public:
    virtual ~TBackupFileOps() = default;

    virtual bool FileExists(const QString& path);
    virtual bool DeleteFile(const QString& path);
    // Moves from to to; refuses when to exists. Durable when it returns.
    virtual bool RenameFile(const QString& from, const QString& to);
    // Moves from over to in one step: to holds its previous content until from takes its
    // place. Durable when it returns.
    virtual bool ReplaceFile(const QString& from, const QString& to);
    // A second name to for the file from, which keeps its own: a hard link, or a complete copy
    // with from's owner, group and access where the file system has none. Refuses when to
    // exists. Durable when it returns.
    virtual bool LinkFile(const QString& from, const QString& to);
    // Replaces to by a copy of from, readable by the owner alone (the data file holds the mail
    // passwords): the copy is written under a temporary name beside to, flushed to the disk
    // and then renamed over to, so that to holds either its previous content or the whole
    // copy at every moment, also when the process dies. from is only read.
    virtual bool ReplaceWithCopy(const QString& from, const QString& to);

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

// What a restore needs from the window: refilling every page (may throw), a message box, and
// ending the program with a message when the data file put back cannot be read (nothing may
// be saved then; without this hook the message goes to ShowMessage).
struct TRestoreHooks
{
    std::function<void()> LoadAllTabs;
    std::function<void(const QString&)> ShowMessage;
    std::function<void(const QString&)> EndProgram;
};

// The safety copy of the live data file during a restore: the live path with ".old" as its
// extension.
QString RestoreSafetyCopyPath(const QString& liveFile);

// Replaces the live data file and the data in memory by the backup. The backup is read first
// into a data set of its own: a backup that is missing or unreadable leaves the live file
// untouched and reloads memory from it; one written under another cipher key is reported
// with ECipherKeyMismatch's text and changes nothing, memory included. Memory only ever takes
// over a data set that loaded whole: where nothing on disk changed and the live file does not
// load, memory stays as it was. Where the previous file was put back after the copy and cannot
// be read, hooks.EndProgram is called with the message (ending with the program's end): the
// data in memory are then no file's and must not be saved.
// Otherwise the live file is kept as the safety copy
// under a second name (it never leaves its own), the backup copied over it in one step and the
// data already read take over memory; any failure after the copy puts the previous file back
// and reloads it. So a complete data file stands at the live name at every moment, whenever
// the process dies. Without a live file the copy renamed into place is the whole restore: no
// data file or the whole copy at every moment. The backup file itself is only read, whatever
// its name or folder: when it is the ".old" file, the safety copy takes a dated name beside it.
// A step that fails is reported with the step and the system's reason on a line of its own.
// A safety copy left over from an earlier restore is removed when the live file holds the same
// bytes; a different one is moved aside under a dated name, never deleted: it may be the last
// copy of the data. Every outcome is reported through hooks.ShowMessage. Returns true when the
// backup's data were restored. The caller holds the recorder's data lock; an exception from
// the second refill of the pages reaches the caller after the restore was completed.
bool RestoreDataFromBackup(TThTimeRecorder& recorder, const QString& liveFile, const QString& backupFile,
                           const TRestoreHooks& hooks);

// The start's load of the live data file. When that file is missing but a safety copy that a
// restore cut short left beside it loads whole, the safety copy becomes the live file again
// (traced) and its data are in recorder: the register does not start empty while its data lie
// unseen in the ".old" file. A safety copy that does not load is left as it is and the load
// fails, as for a damaged live file (recorder holds what was read); one written under another
// cipher key raises ECipherKeyMismatch and stays as it is too. Otherwise returns and raises as
// TThTimeRecorder::LoadFromFile does for the live file.
bool LoadLiveDataFile(TThTimeRecorder& recorder, const QString& liveFile);
