#include "admin/BackupRestore.h"

#include "records/CryptUtils.h"
#include "records/DateTime.h"
#include "records/FileAccess.h"
#include "records/Stream.h"
#include "records/SystemReason.h"
#include "records/TallyportError.h"
#include "records/ThConfigInfo.h"
#include "records/ThTimeRecorder.h"
#include "records/Trace.h"
#include "widgets/FormConventions.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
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

QByteArray Encoded(const QString& path)
{
    return QFile::encodeName(path);
}

// Copies from into a new file named after nameBase with ".tmp-" and six characters, in the
// folder of nameBase, with the owner, group and access of the file named accessOf (or those of
// a new file in its folder when there is none) and on the disk when this returns; the new
// file's name, or empty when the copy failed (nothing is left then, errno tells why). Named
// like the temporary files of a save, so that a start after a kill removes a copy left half
// written.
QByteArray CopyToTemporaryFile(const QByteArray& from, const QByteArray& nameBase, const QString& accessOf)
{
    const int in = ::open(from.constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return {};
    QByteArray tmp = nameBase + ".tmp-XXXXXX";
    const int out = ::mkostemp(tmp.data(), O_CLOEXEC);
    if (out < 0) {
        const int err = errno;
        ::close(in);
        errno = err;
        return {};
    }
    GiveAccessForTarget(out, accessOf);
    bool readFailed = false;
    int err = CopyWhole(in, out, readFailed);
    ::close(in);
    if (::close(out) != 0 && err == 0)
        err = errno;
    if (err != 0) {
        ::unlink(tmp.constData());
        errno = err;
        return {};
    }
    return tmp;
}

// Whether a and b name the same file on the disk (whatever the spelling of the paths).
bool SameFile(const QString& a, const QString& b)
{
    struct stat sa
    {
    };
    struct stat sb
    {
    };
    return ::stat(Encoded(a).constData(), &sa) == 0 && ::stat(Encoded(b).constData(), &sb) == 0 &&
           sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// Whether a and b hold the same bytes; false when either cannot be read.
bool SameContent(const QString& a, const QString& b)
{
    QFile fa(a);
    QFile fb(b);
    if (!fa.open(QIODevice::ReadOnly) || !fb.open(QIODevice::ReadOnly) || fa.size() != fb.size())
        return false;
    constexpr qint64 kChunk = 1 << 20;
    while (!fa.atEnd()) {
        const QByteArray chunk = fa.read(kChunk);
        if (chunk.isEmpty() || chunk != fb.read(kChunk))
            return false;
    }
    return fb.atEnd();
}

// The stale safety copy's new name: its own name with the moment it was moved aside, and a
// number when that name is taken too.
QString AsideName(const QString& oldFile)
{
    const QFileInfo info(oldFile);
    const QString stem = info.absolutePath() + QLatin1Char('/') + info.completeBaseName() + QLatin1Char('_') +
                         DateTime::CurrentDateTime().toString(QStringLiteral("yyyy_MM_dd_HHmmss"));
    QString name = stem + QStringLiteral(".old");
    for (int n = 2; TBackupFileOps::Current().FileExists(name); ++n)
        name = stem + QLatin1Char('_') + QString::number(n) + QStringLiteral(".old");
    return name;
}

// The backup read into a data set of its own; false when it cannot be used. otherKey gets the
// message of one written under another cipher key, which is no damage; why gets the system's
// reason when the file could not be read at all.
bool LoadBackup(TThTimeRecorder& loaded, const QString& file, QString& otherKey, QString& why)
{
    try {
        return loaded.LoadFromFile(file);
    } catch (const ECipherKeyMismatch&) {
        qCWarning(lcTallyport).noquote()
            << QStringLiteral("backup written under another cipher key: ") + file;
        otherKey = ExceptionText();
    } catch (...) {
        why = ExceptionText();
        qCWarning(lcTallyport).noquote() << QStringLiteral("backup not read: ") + why;
    }
    return false;
}

// The data set read on the side takes the place of the one in memory.
void TakeOver(TThTimeRecorder& recorder, TThTimeRecorder& loaded)
{
    recorder.ThUserInfoManager()->SwapItems(*loaded.ThUserInfoManager());
    recorder.ThGroupInfoManager()->SwapItems(*loaded.ThGroupInfoManager());
    recorder.ThWorkTimeInfoManager()->SwapItems(*loaded.ThWorkTimeInfoManager());
    *recorder.ThConfigInfo() = *loaded.ThConfigInfo();
}

// The data file read again into a data set of its own, which takes over memory only when it
// loaded whole: memory never holds half a file, which the closing save would write. why gets
// the reason when it did not load.
bool ReloadWhole(TThTimeRecorder& recorder, const QString& file, QString& why)
{
    const TThConfigInfo& config = *recorder.ThConfigInfo();
    TThTimeRecorder again(config.DefaultMailSubject(), config.DefaultMailContent());
    try {
        if (again.LoadFromFile(file)) {
            TakeOver(recorder, again);
            return true;
        }
        why = kMaybeDamaged;
    } catch (...) {
        why = ExceptionText();
    }
    qCWarning(lcTallyport).noquote() << QStringLiteral("data file not read again: ") + file;
    return false;
}

// A failed step's message: the text the user knows, then the step and the system's reason.
QString WithReason(const QString& text, const QString& step, int err)
{
    return text + QStringLiteral("\r\n") + step + QStringLiteral(": ") + SystemReasonText(err);
}

// Why a file that the file operations do not see cannot be opened.
int MissingReason(const QString& path)
{
    struct stat st
    {
    };
    return ::stat(Encoded(path).constData(), &st) == 0 ? ENOENT : errno;
}

} // namespace

bool TBackupFileOps::FileExists(const QString& path)
{
    return QFileInfo::exists(path);
}

bool TBackupFileOps::DeleteFile(const QString& path)
{
    return ::unlink(Encoded(path).constData()) == 0;
}

bool TBackupFileOps::RenameFile(const QString& from, const QString& to)
{
    if (!RenameNoReplace(Encoded(from), Encoded(to)))
        return false;
    SyncFolderOf(to);
    return true;
}

bool TBackupFileOps::ReplaceFile(const QString& from, const QString& to)
{
    if (::rename(Encoded(from).constData(), Encoded(to).constData()) != 0)
        return false;
    SyncFolderOf(to);
    return true;
}

bool TBackupFileOps::LinkFile(const QString& from, const QString& to)
{
    if (!HardLink(Encoded(from), Encoded(to))) {
        if (errno == EEXIST || errno == ENOENT)
            return false;
        // A file system without hard links: a complete copy, named only once it is whole. It
        // is the same data as from, so nobody gets more access to it than to from.
        const QByteArray tmp = CopyToTemporaryFile(Encoded(from), Encoded(from), from);
        if (tmp.isEmpty())
            return false;
        if (!RenameNoReplace(tmp, Encoded(to))) {
            const int err = errno;
            ::unlink(tmp.constData());
            errno = err;
            return false;
        }
    }
    SyncFolderOf(to);
    return true;
}

bool TBackupFileOps::ReplaceWithCopy(const QString& from, const QString& to)
{
    const QByteArray tmp = CopyToTemporaryFile(Encoded(from), Encoded(to), to);
    if (tmp.isEmpty())
        return false;
    if (::rename(tmp.constData(), Encoded(to).constData()) != 0) {
        const int err = errno;
        ::unlink(tmp.constData());
        errno = err;
        return false;
    }
    SyncFolderOf(to);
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

    // Memory goes back to what the live file holds, as after any failed restore, but only when
    // that file loads whole: where nothing on disk changed, memory otherwise stays as it was.
    const auto reloadLive = [&] {
        QString why;
        if (ReloadWhole(recorder, liveFile, why))
            hooks.LoadAllTabs();
        else
            hooks.ShowMessage(kMaybeDamaged);
    };

    // The backup is read before anything on disk changes: one that cannot be read never
    // costs the live file its place.
    if (!ops.FileExists(backupFile)) {
        hooks.ShowMessage(
            WithReason(kCopyFailed, backupFile + QStringLiteral(" を開けません"), MissingReason(backupFile)));
        reloadLive();
        return false;
    }
    const TThConfigInfo& config = *recorder.ThConfigInfo();
    TThTimeRecorder loaded(config.DefaultMailSubject(), config.DefaultMailContent());
    QString otherKey;
    QString unreadable;
    if (!LoadBackup(loaded, backupFile, otherKey, unreadable)) {
        if (!otherKey.isEmpty()) {
            // Nothing is damaged and nothing was touched: memory stays as it is as well.
            hooks.ShowMessage(otherKey);
            return false;
        }
        hooks.ShowMessage(unreadable.isEmpty() ? kLoadFailed
                                               : kLoadFailed + QStringLiteral("\r\n") + unreadable);
        reloadLive();
        return false;
    }

    // Without a live file there is nothing to keep: the copy renamed into place is the whole
    // restore, so a kill at any moment leaves no data file or the whole copy, never a file of
    // no bytes; a safety copy lying there is left as it is.
    const bool hadLive = ops.FileExists(liveFile);
    QString safetyFile;
    if (hadLive) {
        // The file being restored is only ever read: when it is the ".old" file itself (the way
        // back after a restore cut short), the safety copy takes a name of its own beside it.
        safetyFile = oldFile;
        if (ops.FileExists(oldFile)) {
            if (SameFile(oldFile, backupFile)) {
                safetyFile = AsideName(oldFile);
            } else if (SameFile(oldFile, liveFile) || SameContent(oldFile, liveFile)) {
                // Left by a restore cut short before its copy: the live file holds it all, and
                // keeping it again at every restore would fill the disk.
                if (!ops.DeleteFile(oldFile)) {
                    hooks.ShowMessage(
                        WithReason(kOldDeleteFailed, oldFile + QStringLiteral(" を削除できません"), errno));
                    return false;
                }
            } else {
                const QString aside = AsideName(oldFile);
                if (!ops.RenameFile(oldFile, aside)) {
                    hooks.ShowMessage(WithReason(kOldDeleteFailed,
                                                 QStringLiteral("%1 を %2 に移せません").arg(oldFile, aside),
                                                 errno));
                    return false;
                }
            }
        }
        // The previous live file gets a second name and keeps its own until the copy replaces
        // it.
        if (!ops.LinkFile(liveFile, safetyFile)) {
            hooks.ShowMessage(
                WithReason(kLiveMoveFailed,
                           QStringLiteral("%1 を %2 として残せません").arg(liveFile, safetyFile), errno));
            return false;
        }
    }

    bool good = true;
    bool copied = false;
    const auto finishGood = [&] {
        if (hadLive && ops.FileExists(safetyFile))
            ops.DeleteFile(safetyFile); // a safety copy left behind is harmless
    };
    if (!ops.ReplaceWithCopy(backupFile, liveFile)) {
        good = false;
        hooks.ShowMessage(WithReason(
            kCopyFailed, QStringLiteral("%1 を %2 にコピーできません").arg(backupFile, liveFile), errno));
    } else {
        copied = true;
        // The live file is now a copy of the file just read; its data need not be read again.
        TakeOver(recorder, loaded);
        try {
            hooks.LoadAllTabs();
            hooks.ShowMessage(kRestored);
        } catch (...) {
            QString why;
            if (ReloadWhole(recorder, liveFile, why)) {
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

    // Roll-back: the previous live file goes back into its place (or the copy goes again where
    // there was none) and memory follows it.
    if (!hadLive) {
        if (copied && !ops.DeleteFile(liveFile)) {
            // Memory holds the backup's data, whole: the next save writes them over the copy.
            hooks.ShowMessage(
                WithReason(kMaybeDamaged, liveFile + QStringLiteral(" を削除できません"), errno));
            return false;
        }
    } else if (!copied) {
        // The live name never left the previous file; the safety copy is a second name of it.
        ops.DeleteFile(safetyFile);
    } else if (!ops.ReplaceFile(safetyFile, liveFile)) {
        // The previous data are still in the safety copy; say so rather than nothing. Memory
        // holds the backup's data, whole.
        hooks.ShowMessage(WithReason(
            kMaybeDamaged, QStringLiteral("%1 を %2 に戻せません").arg(safetyFile, liveFile), errno));
        return false;
    }
    if (!copied) {
        // Nothing on disk changed.
        reloadLive();
        return false;
    }
    // The file now at the live name must be what memory holds. When it cannot be read, memory
    // holds data that no file on the disk holds, and saving them would put them in its place:
    // the program ends instead, as a start that cannot read the file does.
    QString why;
    if (!ReloadWhole(recorder, liveFile, why)) {
        const QString message = ProgramEndsMessage(why);
        if (hooks.EndProgram)
            hooks.EndProgram(message);
        else
            hooks.ShowMessage(message);
        return false;
    }
    hooks.LoadAllTabs();
    return false;
}

bool LoadLiveDataFile(TThTimeRecorder& recorder, const QString& liveFile)
{
    TBackupFileOps& ops = TBackupFileOps::Current();
    const QString oldFile = RestoreSafetyCopyPath(liveFile);
    // A link at either name that leads nowhere (a share that is not mounted) is no missing file:
    // its data may be whole where it leads, and taking the other name's file in its place would
    // split the register.
    for (const QString& name : {liveFile, oldFile}) {
        if (const QString target = MissingLinkTarget(name); !target.isEmpty())
            throw EFileUnreadable(
                QStringLiteral("%1 を開けません: %2").arg(name, MissingLinkTargetText(target)));
    }
    if (!ops.FileExists(liveFile) && ops.FileExists(oldFile)) {
        // A restore cut short between moving the live file aside and copying the backup into
        // its place (as the program's earlier versions did it) leaves this: the safety copy
        // then holds the last data there are.
        bool complete = false;
        try {
            complete = recorder.LoadFromFile(oldFile);
        } catch (const ECipherKeyMismatch&) {
            // Not damage: the start says so and ends, the copy stays as it is.
            qCWarning(lcTallyport).noquote()
                << QStringLiteral("safety copy written under another cipher key, left as it is: ") + oldFile;
            throw;
        } catch (const EFileUnreadable&) {
            qCWarning(lcTallyport).noquote()
                << QStringLiteral("safety copy not readable, left as it is: ") + ExceptionText();
            throw;
        } catch (...) {
            qCWarning(lcTallyport).noquote() << QStringLiteral("safety copy not read: ") + ExceptionText();
        }
        if (complete) {
            if (ops.RenameFile(oldFile, liveFile))
                qCWarning(lcTallyport).noquote()
                    << QStringLiteral(
                           "data file taken back from the safety copy of an interrupted restore: ") +
                           oldFile;
            else
                // The data are loaded all the same; the next save writes them as the live file.
                qCWarning(lcTallyport).noquote()
                    << QStringLiteral("safety copy loaded but not renamed to the data file: ") + oldFile;
            return true;
        }
        // Its data are all there are, and they are damaged: the start asks as for a damaged
        // data file, rather than opening an empty register that would be saved at exit.
        qCWarning(lcTallyport).noquote()
            << QStringLiteral("safety copy of an interrupted restore does not load, left as it is: ") +
                   oldFile;
        return false;
    }
    return recorder.LoadFromFile(liveFile);
}
