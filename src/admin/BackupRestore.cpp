#include "admin/BackupRestore.h"

#include "records/DateTime.h"
#include "records/TallyportError.h"
#include "records/ThConfigInfo.h"
#include "records/ThTimeRecorder.h"
#include "records/Trace.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kOldDeleteFailed = QStringLiteral("oldファイルの削除に失敗しました");
const QString kLiveMoveFailed = QStringLiteral("保存データの読み込みに失敗しました");
const QString kCopyFailed = QStringLiteral("バックアップデータのコピーに失敗しました");
const QString kLoadFailed = QStringLiteral("バックアップデータの読み込みに失敗しました");
const QString kRestored = QStringLiteral("復元しました");
const QString kMaybeDamaged = QStringLiteral("データが破損している可能性があります");

TBackupFileOps*& CurrentOps()
{
    static TBackupFileOps* ops = nullptr;
    return ops;
}

QByteArray encoded(const QString& path)
{
    return QFile::encodeName(path);
}

// rename() that fails instead of replacing an existing destination.
bool renameNoReplace(const QByteArray& from, const QByteArray& to)
{
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // A file system without the flag: a hard link refuses an existing name just the same.
    if (::link(from.constData(), to.constData()) != 0)
        return false;
    ::unlink(from.constData());
    return true;
}

void syncDirectoryOf(const QString& path)
{
    const int fd =
        ::open(encoded(QFileInfo(path).absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

bool writeAll(int fd, const char* data, ssize_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, static_cast<size_t>(size));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}

// The stale safety copy's new name: its own name with the moment it was moved aside, and a
// number when that name is taken too.
QString asideName(const QString& oldFile)
{
    const QFileInfo info(oldFile);
    const QString stem = info.absolutePath() + QLatin1Char('/') + info.completeBaseName() + QLatin1Char('_') +
                         DateTime::CurrentDateTime().toString(QStringLiteral("yyyy_MM_dd_HHmmss"));
    QString name = stem + QStringLiteral(".old");
    for (int n = 2; TBackupFileOps::Current().FileExists(name); ++n)
        name = stem + QLatin1Char('_') + QString::number(n) + QStringLiteral(".old");
    return name;
}

bool loadQuietly(TThTimeRecorder& recorder, const QString& file)
{
    try {
        return recorder.LoadFromFile(file);
    } catch (...) {
        // The file exists but cannot be opened.
        qCWarning(lcTallyport).noquote() << QStringLiteral("backup not read: ") + ExceptionText();
        return false;
    }
}

// The data set read on the side takes the place of the one in memory.
void takeOver(TThTimeRecorder& recorder, TThTimeRecorder& loaded)
{
    recorder.ThUserInfoManager()->SwapItems(*loaded.ThUserInfoManager());
    recorder.ThGroupInfoManager()->SwapItems(*loaded.ThGroupInfoManager());
    recorder.ThWorkTimeInfoManager()->SwapItems(*loaded.ThWorkTimeInfoManager());
    *recorder.ThConfigInfo() = *loaded.ThConfigInfo();
}

} // namespace

bool TBackupFileOps::FileExists(const QString& path)
{
    return QFileInfo::exists(path);
}

bool TBackupFileOps::DeleteFile(const QString& path)
{
    return ::unlink(encoded(path).constData()) == 0;
}

bool TBackupFileOps::RenameFile(const QString& from, const QString& to)
{
    return renameNoReplace(encoded(from), encoded(to));
}

bool TBackupFileOps::CreateEmptyFile(const QString& path)
{
    const int fd = ::open(encoded(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

bool TBackupFileOps::CopyFileNoOverwrite(const QString& from, const QString& to)
{
    if (FileExists(to))
        return false;
    const int in = ::open(encoded(from).constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return false;
    // Written beside the destination under a temporary name, so that the destination never
    // exists half written.
    QByteArray tmp = encoded(to) + ".tmp-XXXXXX";
    const int out = ::mkostemp(tmp.data(), O_CLOEXEC);
    if (out < 0) {
        ::close(in);
        return false;
    }
    ::fchmod(out, 0600);
    bool ok = true;
    std::unique_ptr<char[]> buffer(new char[1 << 20]);
    for (;;) {
        const ssize_t n = ::read(in, buffer.get(), 1 << 20);
        if (n == 0)
            break;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            ok = false;
            break;
        }
        if (!writeAll(out, buffer.get(), n)) {
            ok = false;
            break;
        }
    }
    ::close(in);
    ok = ok && ::fsync(out) == 0;
    ok = (::close(out) == 0) && ok;
    ok = ok && renameNoReplace(tmp, encoded(to));
    if (!ok) {
        ::unlink(tmp.constData());
        return false;
    }
    syncDirectoryOf(to);
    return true;
}

TBackupFileOps& TBackupFileOps::Current()
{
    static TBackupFileOps standard;
    TBackupFileOps* ops = CurrentOps();
    return ops ? *ops : standard;
}

TScopedBackupFileOps::TScopedBackupFileOps(TBackupFileOps& ops) : FPrevious(CurrentOps())
{
    CurrentOps() = &ops;
}

TScopedBackupFileOps::~TScopedBackupFileOps()
{
    CurrentOps() = FPrevious;
}

QString RestoreSafetyCopyPath(const QString& liveFile)
{
    const QFileInfo info(liveFile);
    const QString dir = info.path() + QLatin1Char('/');
    const QString name = info.fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dir + (dot > 0 ? name.left(dot) : name) + QStringLiteral(".old");
}

bool RestoreDataFromBackup(TThTimeRecorder& recorder, const QString& liveFile, const QString& backupFile,
                           const TRestoreHooks& hooks)
{
    TBackupFileOps& ops = TBackupFileOps::Current();
    const QString oldFile = RestoreSafetyCopyPath(liveFile);

    // Memory goes back to what the live file holds, as after any failed restore.
    const auto reloadLive = [&] {
        if (loadQuietly(recorder, liveFile))
            hooks.LoadAllTabs();
        else
            hooks.ShowMessage(kMaybeDamaged);
    };

    // The backup is read before anything on disk changes: one that cannot be read never
    // costs the live file its place.
    if (!ops.FileExists(backupFile)) {
        hooks.ShowMessage(kCopyFailed);
        reloadLive();
        return false;
    }
    const TThConfigInfo& config = *recorder.ThConfigInfo();
    TThTimeRecorder loaded(config.DefaultMailSubject(), config.DefaultMailContent());
    if (!loadQuietly(loaded, backupFile)) {
        hooks.ShowMessage(kLoadFailed);
        reloadLive();
        return false;
    }

    if (!ops.FileExists(liveFile))
        ops.CreateEmptyFile(liveFile); // when this fails, so does the move below
    if (ops.FileExists(oldFile) && !ops.RenameFile(oldFile, asideName(oldFile))) {
        hooks.ShowMessage(kOldDeleteFailed);
        return false;
    }
    if (!ops.RenameFile(liveFile, oldFile)) {
        hooks.ShowMessage(kLiveMoveFailed);
        return false;
    }

    bool good = true;
    const auto finishGood = [&] {
        if (ops.FileExists(oldFile))
            ops.DeleteFile(oldFile); // a safety copy left behind is harmless
    };
    if (!ops.CopyFileNoOverwrite(backupFile, liveFile)) {
        good = false;
        hooks.ShowMessage(kCopyFailed);
    } else {
        // The live file is now a copy of the file just read; its data need not be read again.
        takeOver(recorder, loaded);
        try {
            hooks.LoadAllTabs();
            hooks.ShowMessage(kRestored);
        } catch (...) {
            if (loadQuietly(recorder, liveFile)) {
                try {
                    hooks.LoadAllTabs();
                } catch (...) {
                    finishGood();
                    throw;
                }
                hooks.ShowMessage(kRestored);
            } else {
                good = false;
                hooks.ShowMessage(kLoadFailed);
            }
        }
    }

    if (good) {
        finishGood();
        return true;
    }

    // Roll-back: the previous live file goes back into its place and memory follows it.
    if (ops.FileExists(liveFile))
        ops.DeleteFile(liveFile);
    if (!ops.RenameFile(oldFile, liveFile)) {
        // The previous data are still in the safety copy; say so rather than nothing.
        hooks.ShowMessage(kMaybeDamaged);
        return false;
    }
    reloadLive();
    return false;
}
