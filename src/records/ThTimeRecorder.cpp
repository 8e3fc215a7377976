#include "records/ThTimeRecorder.h"

#include "records/DateTime.h"
#include "records/Enums.h"
#include "records/FileAccess.h"
#include "records/NkBufferedStream.h"
#include "records/Stream.h"
#include "records/SystemReason.h"
#include "records/TallyportError.h"
#include "records/ThUserInfo.h"
#include "records/ThWorkTimeInfo.h"
#include "records/Trace.h"
#include "records/UnitCommonProcess.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The buffer between the fields and the file. A data file of ten school years holds a million
// stamp records (some 57 MB); in blocks of 4 KB its save spends more time in system calls than
// the disk needs for the whole file, in blocks of 64 KB the calls no longer count.
constexpr int kBufferSize = 64 * 1024;

} // namespace

TThTimeRecorder::TThTimeRecorder(const QString& defaultMailSubject, const QString& defaultMailContent)
    : FThUserInfoManager(std::make_unique<TThUserInfoManager>()),
      FThGroupInfoManager(std::make_unique<TThGroupInfoManager>()),
      FThConfigInfo(std::make_unique<TThConfigInfo>(defaultMailSubject, defaultMailContent)),
      FThWorkTimeInfoManager(std::make_unique<TThWorkTimeInfoManager>())
{
}

TThTimeRecorder::~TThTimeRecorder()
{
    // The mail clients go first, while the queue and the lists are alive: they hand the notices
    // still queued to the drain as they close.
    FMailClients.reset();
}

TThMailClients& TThTimeRecorder::Mail() const
{
    if (!FMailClients)
        throw ETallyportError(QStringLiteral("The recorder has no mail clients installed"));
    return *FMailClients;
}

QString TThTimeRecorder::ReplaceMailKeyword(const QString& str, const TThUserInfo& userInfo,
                                            thStampMode stampMode, TDateTime stampDateTime) const
{
    return Mail().ReplaceMailKeyword(str, userInfo, stampMode, stampDateTime);
}

bool TThTimeRecorder::SendStampMail(const TThUserInfo& userInfo, TDateTime workTime, thStampMode stampMode,
                                    bool doAuthAndConnectFlg)
{
    return Mail().SendStampMail(userInfo, workTime, stampMode, doAuthAndConnectFlg);
}

void TThTimeRecorder::SetupSmtp()
{
    Mail().SetupSmtp();
}

void TThTimeRecorder::SetupPop3()
{
    Mail().SetupPop3();
}

bool TThTimeRecorder::AuthMailServer()
{
    return Mail().AuthMailServer();
}

bool TThTimeRecorder::SendMail(const TThUserInfo& userInfo, const QString& subject, const QString& body)
{
    return Mail().SendMail(userInfo, subject, body);
}

bool TThTimeRecorder::HasReserveSendStampMail()
{
    return Mail().HasReserveSendStampMail();
}

bool TThTimeRecorder::HasSendRetryMail()
{
    return Mail().HasSendRetryMail();
}

void TThTimeRecorder::SendRetryMail()
{
    Mail().SendRetryMail();
}

void TThTimeRecorder::SendMailFromReserveSendStampMailList()
{
    Mail().SendMailFromReserveSendStampMailList();
}

void TThTimeRecorder::UpdateMailSendResultAllFalse()
{
    Mail().UpdateMailSendResultAllFalse();
}

bool TThTimeRecorder::MailServerAuthAndConnect()
{
    return Mail().MailServerAuthAndConnect();
}

void TThTimeRecorder::MailServerDisconnect()
{
    Mail().MailServerDisconnect();
}

void TThTimeRecorder::Clear()
{
    FThUserInfoManager->Clear();
    FThGroupInfoManager->Clear();
    FThConfigInfo->Clear();
    FThWorkTimeInfoManager->Clear();
}

bool TThTimeRecorder::LoadFromFile(const QString& fname)
{
    QElapsedTimer timer;
    timer.start();
    Clear();

    bool result = true;
    const QByteArray path = QFile::encodeName(fname);
    struct stat st
    {
    };
    if (::stat(path.constData(), &st) == 0) {
        TFileStream file(fname, TFileStream::fmOpenRead);
        {
            TNkBufferedStream fs(file, kBufferSize);
            result = LoadFromStream(fs);
        }
        // The sections take a read the system refused for the end of the file; the data may be
        // whole on the disk, so it is no damage that clearing them could answer.
        if (file.ReadFailure() != 0)
            throw EFileUnreadable(
                QStringLiteral("%1 を読み込めません: %2").arg(fname, SystemReasonText(file.ReadFailure())));
    } else if (errno != ENOENT) {
        throw EFileUnreadable(QStringLiteral("%1 を開けません: %2").arg(fname, SystemReasonText(errno)));
    } else if (const QString missing = MissingLinkTarget(fname); !missing.isEmpty()) {
        // A link to a drive or share that is not there: the register lies there, and a fresh
        // one saved at the link's name would split it.
        throw EFileUnreadable(
            QStringLiteral("%1 を開けません: %2").arg(fname, MissingLinkTargetText(missing)));
    }
    qCDebug(lcTallyport).noquote() << QStringLiteral("Load Complete : ") +
                                          DateTime::FormatElapsed(timer.elapsed());
    return result;
}

bool TThTimeRecorder::LoadFromStream(TStream& fs)
{
    // A section that fails still lets the later ones run, each from where the last stopped.
    bool result = FThUserInfoManager->LoadFromStream(fs);
    result = FThGroupInfoManager->LoadFromStream(fs) && result;
    result = FThConfigInfo->LoadFromStream(fs) && result;
    result = FThWorkTimeInfoManager->LoadFromStream(fs) && result;
    return result;
}

void TThTimeRecorder::SaveToStream(TStream& fs)
{
    if (!FThUserInfoManager->SaveToStream(fs))
        throw ESaveError("UserInfomanager save Failed");
    if (!FThGroupInfoManager->SaveToStream(fs))
        throw ESaveError("GroupInfomanager save Failed");
    if (!FThConfigInfo->SaveToStream(fs))
        throw ESaveError("ConfigClass save Failed");
    if (!FThWorkTimeInfoManager->SaveToStream(fs))
        throw ESaveError("workTimeInfo save Failed");
}

bool TThTimeRecorder::SaveToFile(const QString& fname)
{
    QElapsedTimer timer;
    timer.start();

    // Write everything to a new file beside the target and rename it into place only when it
    // is complete and on the disk: a failed save never tears the previous data file. A data
    // file reached through a link is written where the link leads, and the link stays.
    const QString replaced = FileToReplace(fname);
    QByteArray tmpl = QFile::encodeName(QFileInfo(replaced).absoluteFilePath()) + ".tmp-XXXXXX";
    const int fd = ::mkostemp(tmpl.data(), O_CLOEXEC);
    if (fd < 0)
        throw EFileError(QStringLiteral("%1 を作成できません: %2").arg(fname, SystemReasonText(errno)));
    GiveAccessForTarget(fd, replaced);

    try {
        // Its errors name the data file: the temporary name means nothing to whoever reads them.
        TFileStream file(fd, fname);
        {
            TNkBufferedStream fs(file, kBufferSize);
            SaveToStream(fs);
            // The last block is still in the buffer; a disk that does not take it fails the
            // save like any other write, and the reason is traced beside the section's text.
            const std::int64_t expected = fs.Position();
            fs.FlushBuffer();
            if (file.Position() != expected) {
                qCWarning(lcTallyport).noquote()
                    << QStringLiteral("last block not saved: ") + SystemReasonText(file.LastError());
                throw ESaveError("workTimeInfo save Failed");
            }
        }
        file.Sync();
    } catch (...) {
        ::unlink(tmpl.constData());
        throw;
    }

    if (::rename(tmpl.constData(), QFile::encodeName(replaced).constData()) != 0) {
        const int err = errno;
        ::unlink(tmpl.constData());
        throw EFileError(QStringLiteral("%1 を作成できません: %2").arg(fname, SystemReasonText(err)));
    }
    SyncFolderOf(replaced);

    qCDebug(lcTallyport).noquote() << QStringLiteral("Save Complete : ") +
                                          DateTime::FormatElapsed(timer.elapsed());
    return true;
}

void TThTimeRecorder::AutoBackup(const QString& backupDirPath)
{
    const QString dir = IncludeTrailingPathDelimiter(backupDirPath);

    const QDateTime dayBefore = DateTime::CurrentDateTime().addSecs(-24 * 60 * 60);
    const QString name = dir + dayBefore.toString(QStringLiteral("yyyy_MM_dd")) + QStringLiteral(".dat");
    if (QFileInfo::exists(name))
        return;

    SaveToFile(name);

    QStringList files;
    FindFilesByExtension(dir.chopped(1), QStringLiteral(".dat"), files, false);
    if (files.size() > BackupKeepCount) {
        std::sort(files.begin(), files.end(), [](const QString& a, const QString& b) {
            return QString::compare(a, b, Qt::CaseInsensitive) < 0;
        });
        const qsizetype excess = files.size() - BackupKeepCount;
        for (qsizetype i = 0; i < excess; ++i)
            QFile::remove(files.at(i)); // one that cannot be deleted is passed over
    }
}

int TThTimeRecorder::RemoveStaleSaveFiles(const QString& dir)
{
    // The shape mkostemp gives the names in SaveToFile; nothing else in the folder matches.
    static const QRegularExpression stale(QStringLiteral("^.+\\.dat\\.tmp-[A-Za-z0-9]{6}$"),
                                          QRegularExpression::CaseInsensitiveOption);
    int removed = 0;
    const QFileInfoList entries =
        QDir(dir).entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::NoSort);
    for (const QFileInfo& fi : entries) {
        if (!stale.match(fi.fileName()).hasMatch() || fi.isSymLink())
            continue;
        if (QFile::remove(fi.absoluteFilePath())) {
            ++removed;
            qCDebug(lcTallyport).noquote()
                << QStringLiteral("stale save file removed: ") + fi.absoluteFilePath();
        }
    }
    return removed;
}

bool TThTimeRecorder::DeleteUserInfoAndWorkTimeData(const QString& userID)
{
    try {
        FThWorkTimeInfoManager->RemoveIf([&](const TThWorkTimeInfo& w) { return w.UserID() == userID; });
        TThUserInfoManager& users = *FThUserInfoManager;
        for (int i = users.Count() - 1; i >= 0; --i) {
            if (users.GetItem(i)->UserID() == userID) {
                users.Delete(i);
                break;
            }
        }
        return true;
    } catch (...) {
        qCWarning(lcTallyport).noquote()
            << QStringLiteral("user and stamp records not deleted: ") + ExceptionText();
        return false;
    }
}

bool TThTimeRecorder::DeleteGroupInfo(int groupID)
{
    if (groupID == 0)
        return false;
    TThGroupInfoManager& groups = *FThGroupInfoManager;
    for (int i = 0; i < groups.Count(); ++i) {
        if (groups.GetItem(i)->GroupID() == groupID) {
            groups.Delete(i);
            return true;
        }
    }
    return false;
}
