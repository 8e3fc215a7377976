#pragma once

#include "records/DateTime.h"
#include "records/Enums.h"
#include "records/Stream.h"
#include "records/TallyportError.h"
#include "records/ThConfigInfo.h"
#include "records/ThGroupInfoManager.h"
#include "records/ThMailClients.h"
#include "records/ThReserveSendStampMail.h"
#include "records/ThUserInfo.h"
#include "records/ThUserInfoManager.h"
#include "records/ThWorkTimeInfoManager.h"

#include <QRecursiveMutex>
#include <memory>

// Raised by SaveToFile when a section cannot be written; the text names the section.
class ESaveError : public ETallyportError
{
public:
    using ETallyportError::ETallyportError;
};

// The root of all data: users, groups, settings and stamp records, saved together as one file.
class TThTimeRecorder
{
public:
    TThTimeRecorder(const QString& defaultMailSubject, const QString& defaultMailContent);
    ~TThTimeRecorder();
    TThTimeRecorder(const TThTimeRecorder&) = delete;
    TThTimeRecorder& operator=(const TThTimeRecorder&) = delete;

    TThUserInfoManager* ThUserInfoManager() const { return FThUserInfoManager.get(); }
    TThGroupInfoManager* ThGroupInfoManager() const { return FThGroupInfoManager.get(); }
    TThConfigInfo* ThConfigInfo() const { return FThConfigInfo.get(); }
    TThWorkTimeInfoManager* ThWorkTimeInfoManager() const { return FThWorkTimeInfoManager.get(); }

    // Users, groups (group 0 again), settings and stamp records back to empty/defaults.
    void Clear();
    // Replaces the data set by the file's content. True when every section was read whole or
    // no file exists; throws EFileUnreadable when a file that is there cannot be opened or
    // read for a reason of the system (no access, an I/O error, a link whose target is
    // missing: no file is not the same as a file out of reach), and ECipherKeyMismatch when
    // the file was written under another cipher key: neither is damage, and the data set then
    // holds part of the file at most and must not be saved.
    bool LoadFromFile(const QString& fname);
    // The four sections read from / written to fs as the file holds them; the data set is not
    // cleared first. Loading gives false when a section could not be read whole (the later
    // ones still run) and stops with ECipherKeyMismatch at a settings section written under
    // another cipher key; saving throws ESaveError naming the section that failed.
    bool LoadFromStream(TStream& fs);
    void SaveToStream(TStream& fs);
    // Writes the whole data set. The file is replaced only once everything reached the disk,
    // so a failure leaves the previous file as it was; the new file keeps the owner, group and
    // access of the one it replaces (FileAccess.h). A link at fname stays: the file it leads
    // to is the one replaced (FileToReplace). Throws ESaveError (the failed section) or
    // EFileError/EStreamError.
    bool SaveToFile(const QString& fname);
    // The daily backup named after yesterday's date, then keeps the newest ten ".dat" files.
    void AutoBackup(const QString& backupDirPath);
    // Removes the temporary files that saves killed before their rename left in dir (the
    // data folder or the backup folder): a "*.dat" file's name followed by ".tmp-" and six
    // letters or digits. Only for program start, when no save of this program can be
    // running; a save in progress would lose its file. Returns how many were removed.
    static int RemoveStaleSaveFiles(const QString& dir);
    bool DeleteUserInfoAndWorkTimeData(const QString& userID);
    bool DeleteGroupInfo(int groupID);

    // FMailLock guards the mail clients for a whole connection; FDataLock guards the lists,
    // the settings and the notice queue. FMailLock is always taken before FDataLock. Take them
    // with TThLockHolder (ThLockHolder.h), which ThreadSanitizer builds can see.
    QRecursiveMutex& MailLock() { return FMailLock; }
    QRecursiveMutex& DataLock() { return FDataLock; }

    // The mail clients the mail members below forward to (see ThMailClients.h); none until the
    // creator of the recorder installs them (the mail layer's TThMailClientsImpl::Install). They
    // are destroyed first when the recorder is, while the lists and the queue are still alive.
    TThMailClients* MailClients() const { return FMailClients.get(); }
    void SetMailClients(std::unique_ptr<TThMailClients> clients) { FMailClients = std::move(clients); }

    // The notices waiting for the sending thread or the exit (guarded by FDataLock).
    TThReserveSendStampMailList* ThReserveSendStampMailList() const
    {
        return FThReserveSendStampMailList.get();
    }
    // Queues the notice of a stamp; the notice keeps its own copy of the user.
    void ReserveSendStampMail(const TThUserInfo& userInfo, TDateTime workTime, thStampMode stampMode)
    {
        FThReserveSendStampMailList->Add(
            std::make_unique<TThReserveSendStampMailInfo>(userInfo, workTime, stampMode));
    }

    // Notices and the mail-server connection, forwarded to the installed mail clients (the mail
    // layer does the work; without installed clients these throw ETallyportError). The caller
    // holds the locks as the comment on MailLock() says: FMailLock for a whole use of the
    // clients, FDataLock around composing; the queue and retry routines take FDataLock
    // themselves for their short steps, never across a network exchange. Call those without
    // holding FDataLock: the retry walk gives it back between its steps only when it is not
    // held around it.
    QString ReplaceMailKeyword(const QString& str, const TThUserInfo& userInfo, thStampMode stampMode,
                               TDateTime stampDateTime) const;
    bool SendStampMail(const TThUserInfo& userInfo, TDateTime workTime, thStampMode stampMode,
                       bool doAuthAndConnectFlg);
    void SetupSmtp();
    void SetupPop3();
    bool AuthMailServer();
    bool SendMail(const TThUserInfo& userInfo, const QString& subject, const QString& body);
    bool HasReserveSendStampMail();
    bool HasSendRetryMail();
    void SendRetryMail();
    void SendMailFromReserveSendStampMailList();
    void UpdateMailSendResultAllFalse();
    bool MailServerAuthAndConnect();
    void MailServerDisconnect();

    static constexpr int BackupKeepCount = 10;

private:
    TThMailClients& Mail() const;

    QRecursiveMutex FMailLock;
    QRecursiveMutex FDataLock;
    std::unique_ptr<TThUserInfoManager> FThUserInfoManager;
    std::unique_ptr<TThGroupInfoManager> FThGroupInfoManager;
    std::unique_ptr<TThConfigInfo> FThConfigInfo;
    std::unique_ptr<TThWorkTimeInfoManager> FThWorkTimeInfoManager;
    std::unique_ptr<TThReserveSendStampMailList> FThReserveSendStampMailList =
        std::make_unique<TThReserveSendStampMailList>();
    std::unique_ptr<TThMailClients> FMailClients;
};
