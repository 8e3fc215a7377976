// The mail part of the recorder, as the routines of its mail clients (the recorder's members of
// the same names forward here): notice composition, the connection to the mail servers, the
// notice queue and the retries.
//
// Locks: the mail lock guards the clients for a whole connection and is held by every caller
// of these routines (the sending thread for its whole run, the main thread around its own
// sends and the exit). The data lock guards users, groups, stamp records, settings and the
// queue. The routines below take the data lock only for short steps that touch data and never
// across a network exchange, so a stamp on the main thread never waits for a mail server.
// The mail lock is always taken before the data lock.

#include "mail/MailMessage.h"
#include "mail/MailServerSettings.h"
#include "mail/Pop3Client.h"
#include "mail/RetryWalk.h"
#include "mail/SmtpClient.h"
#include "mail/ThMailClients.h"
#include "records/DateTime.h"
#include "records/Enums.h"
#include "records/TallyportError.h"
#include "records/ThConfigInfo.h"
#include "records/ThLockHolder.h"
#include "records/ThReserveSendStampMail.h"
#include "records/ThTimeRecorder.h"
#include "records/ThUserInfo.h"
#include "records/ThWorkTimeInfo.h"
#include "records/ThWorkTimeInfoManager.h"
#include "records/Trace.h"
#include "records/UnitCommonProcess.h"

#include <QStringList>
#include <algorithm>
#include <exception>
#include <vector>

namespace {

const QString kMailAgent = QStringLiteral("Tallyport");
constexpr int kConnectTimeout = 5000;
// Explicit TLS (STARTTLS) is used on the submission port only; any other port with TLS on
// speaks TLS from the first byte.
constexpr int kStartTlsPort = 587;

void trace(const QString& text)
{
    qCDebug(lcTallyport).noquote() << text;
}

QString messageIdDomain(const QString& senderAddress)
{
    const qsizetype at = senderAddress.lastIndexOf(QLatin1Char('@'));
    const QString domain = at >= 0 ? senderAddress.mid(at + 1).trimmed() : QString();
    return domain.isEmpty() ? QStringLiteral("localhost") : domain;
}

// What the template keywords stand for in one notice. Worked out once per notice, since the
// subject and the body of a notice share them.
struct TKeywordValues
{
    QString Id;
    QString Name;
    QString Group;
    QString InOut; // empty for a mode outside the four: "#IO#" then stays
    QString Date;
    QString Time;
    QString Week;
};

// groupName: the name of the user's group (empty when no group has its ID).
TKeywordValues keywordValues(const TThUserInfo& userInfo, const QString& groupName, thStampMode stampMode,
                             TDateTime stampDateTime)
{
    TKeywordValues v;
    v.Id = userInfo.UserID();
    v.Name = userInfo.UserName();
    v.Group = groupName;
    switch (stampMode) {
    case smWorkStart:
    case smRestStart:
        v.InOut = QStringLiteral("入室");
        break;
    case smWorkFinish:
    case smRestFinish:
        v.InOut = QStringLiteral("退室");
        break;
    }
    v.Date = FormatDateText(stampDateTime);
    v.Time = FormatTimeText(stampDateTime);
    // The one-kanji weekday whatever the machine's locale, as the Japanese templates expect.
    v.Week = JapaneseWeekdayName(stampDateTime);
    return v;
}

// The keywords in their fixed order, each over the text the previous ones produced, every
// occurrence, in any letter case.
QString applyKeywords(const QString& str, const TKeywordValues& v)
{
    QString result = str;
    result.replace(QStringLiteral("#ID#"), v.Id, Qt::CaseInsensitive);
    result.replace(QStringLiteral("#NAME#"), v.Name, Qt::CaseInsensitive);
    result.replace(QStringLiteral("#GROUP#"), v.Group, Qt::CaseInsensitive);
    if (!v.InOut.isEmpty())
        result.replace(QStringLiteral("#IO#"), v.InOut, Qt::CaseInsensitive);
    result.replace(QStringLiteral("#DATE#"), v.Date, Qt::CaseInsensitive);
    result.replace(QStringLiteral("#TIME#"), v.Time, Qt::CaseInsensitive);
    result.replace(QStringLiteral("#WEEK#"), v.Week, Qt::CaseInsensitive);
    return result;
}

// One notice ready to go: the user copy and the composed texts, taken under the data lock
// so that the send itself can run without it.
struct TComposedNotice
{
    std::unique_ptr<TThUserInfo> User;
    thStampMode StampMode = smWorkStart;
    TDateTime StampTime = 0;
    QString Subject;
    QString Body;
};

void compose(const TThTimeRecorder& recorder, TComposedNotice& notice)
{
    const TThConfigInfo& config = *recorder.ThConfigInfo();
    const TKeywordValues values =
        keywordValues(*notice.User, recorder.ThGroupInfoManager()->GetGroupName(notice.User->GroupID()),
                      notice.StampMode, notice.StampTime);
    notice.Subject = applyKeywords(config.MailSubject(), values);
    notice.Body = applyKeywords(config.MailContent(), values);
}

// The record a retry was collected for; null when there is none any more (deleted or edited
// meanwhile). A user may hold two records with one entry time (a visit entered twice, older
// data files), and the walk resends each of them: the outcome goes to a record that is still
// failed with the retry count the walk saw, the oldest such one. The walk collects newest
// first and the outcomes come in that order, so the newer records have had theirs already; a
// failed one counts one more now and might pass for an older one whose count the walk saw one
// higher, which the oldest-first choice reaches before it. Records that still match one
// another differ in nothing the notice shows.
//
// The list is in entry-time order, so the records with one entry time stand together and a
// binary search finds them: the outcome of a retry of a record near the far end of two
// million records then holds the data lock for microseconds rather than a walk over the whole
// list. Should the search find none, as in a list out of order (a damaged file), the whole
// list is walked as well.
TThWorkTimeInfo* FindRetriedRecord(const TThWorkTimeInfoManager& works, const TRetryNotice& retry)
{
    const TDateTime entryTime = retry.EntryTime;
    const auto first = std::partition_point(works.begin(), works.end(), [entryTime](const auto& w) {
        return w->WorkStartDateTime() < entryTime;
    });
    for (auto it = first; it != works.end() && (*it)->WorkStartDateTime() == entryTime; ++it)
        if (IsRecordOfRetry(**it, retry))
            return it->get();
    for (const auto& w : works)
        if (IsRecordOfRetry(*w, retry))
            return w.get();
    return nullptr;
}

// The outcome of one retry, on the record it was collected for (when none is left, nothing
// changes).
void recordRetryOutcome(TThTimeRecorder& recorder, const TRetryNotice& retry, bool sent)
{
    TThWorkTimeInfo* found = FindRetriedRecord(*recorder.ThWorkTimeInfoManager(), retry);
    if (!found)
        return;
    TThWorkTimeInfo& w = *found;
    if (retry.StampMode == smWorkStart) {
        if (!sent)
            w.SetRetryMailCountWorkStart(w.RetryMailCountWorkStart() + 1);
        else if (w.ResultSendMail() == rsWorkStartFail)
            w.SetResultSendMail(rsWorkStartSuccess);
        else if (w.ResultSendMail() == rsWorkBothFail)
            w.SetResultSendMail(rsWorkFinishFail); // the exit notice is retried by a later run
    } else {
        if (!sent)
            w.SetRetryMailCountWorkFinish(w.RetryMailCountWorkFinish() + 1);
        else if (w.ResultSendMail() == rsWorkFinishFail)
            w.SetResultSendMail(rsWorkBothSuccess);
    }
}

// What a notice message takes from the settings.
struct TSenderSettings
{
    QString SubjectTemplate;
    QString BodyTemplate;
    QString Address;
    QString Name;
};

TSenderSettings senderSettings(const TThTimeRecorder& recorder)
{
    const TThConfigInfo& config = *recorder.ThConfigInfo();
    return {config.MailSubject(), config.MailContent(), config.SmtpSenderMailAddress(),
            config.SmtpSenderName()};
}

// One message as it goes on the wire.
struct TBuiltMessage
{
    QString EnvelopeFrom;
    QStringList Recipients;
    QByteArray Data;
};

// Builds the notice message from copies only, so it may run on any thread without a lock.
TBuiltMessage buildMessage(const TSenderSettings& sender, const TThUserInfo& userInfo, const QString& subject,
                           const QString& body)
{
    TMailMessage message;
    message.SetSubject(subject);
    message.SetFromAddress(sender.Address);
    message.SetFromName(sender.Name);
    message.SetReplyTo(sender.Address);
    message.AddRecipient(userInfo.Mail_1());
    message.AddRecipient(userInfo.Mail_2());
    message.SetBody(body);
    message.SetMailAgent(kMailAgent);
    TBuiltMessage built;
    built.Data = message.Compose(DateTime::CurrentDateTime(), messageIdDomain(message.FromAddress()));
    built.EnvelopeFrom = message.EnvelopeFrom();
    built.Recipients = message.Recipients();
    return built;
}

// Sends a built message on the open connection; false (traced) when it does not go out.
bool sendBuilt(SmtpClient& smtp, const TBuiltMessage& built)
{
    try {
        smtp.Send(built.EnvelopeFrom, built.Recipients, built.Data);
        return true;
    } catch (const std::exception&) {
        trace(QStringLiteral("SendMail Exception:") + ExceptionText());
    } catch (...) {
        trace(QStringLiteral("SendMail Exception:"));
    }
    return false;
}

// A queued notice as the drain found it, with everything its message needs copied.
struct TDrainItem
{
    const TThReserveSendStampMailInfo* Queued = nullptr;
    std::unique_ptr<TThUserInfo> User;
    QString GroupName;
    thStampMode StampMode = smWorkStart;
    TDateTime StampTime = 0;
    // Composed just before sending, for a user with an address.
    bool Built = false;
    TBuiltMessage Message;
    QString Error; // why the message could not be built
};

void buildItem(const TSenderSettings& sender, TDrainItem& item)
{
    try {
        const TKeywordValues values =
            keywordValues(*item.User, item.GroupName, item.StampMode, item.StampTime);
        item.Message = buildMessage(sender, *item.User, applyKeywords(sender.SubjectTemplate, values),
                                    applyKeywords(sender.BodyTemplate, values));
        item.Built = true;
    } catch (...) {
        item.Error = ExceptionText();
    }
}

// The drain: every notice queued when it starts, newest first, sent on the open connection;
// each outcome recorded on its stamp record and the notice removed. A notice for a user
// without any address counts as sent although nothing goes out. Notices appended meanwhile
// stay queued for the next run.
void drainQueue(TThTimeRecorder& recorder, SmtpClient& smtp)
{
    // One short step copies what the messages need; the main thread only appends to the
    // queue meanwhile, so these notices stay where they are until the drain removes them.
    std::vector<TDrainItem> items;
    TSenderSettings sender;
    {
        TThLockHolder data(recorder.DataLock());
        const TThReserveSendStampMailList& queue = *recorder.ThReserveSendStampMailList();
        if (queue.Count() == 0)
            return;
        sender = senderSettings(recorder);
        items.resize(static_cast<size_t>(queue.Count()));
        for (int i = queue.Count() - 1, k = 0; i >= 0; --i, ++k) {
            TDrainItem& item = items[static_cast<size_t>(k)];
            item.Queued = queue.GetItem(i);
            item.User = item.Queued->ThUserInfo()->Clone();
            item.GroupName = recorder.ThGroupInfoManager()->GetGroupName(item.User->GroupID());
            item.StampMode = item.Queued->ThStampMode();
            item.StampTime = item.Queued->ThWorkTime();
        }
    }
    for (TDrainItem& item : items) {
        bool sent = true;
        if (HasAddress(*item.User)) {
            buildItem(sender, item); // from the copies: no lock held while composing
            if (item.Built) {
                sent = sendBuilt(smtp, item.Message);
            } else {
                trace(QStringLiteral("SendMail Exception:") + item.Error);
                sent = false;
            }
        }
        TThLockHolder data(recorder.DataLock());
        recorder.ThWorkTimeInfoManager()->UpdateMailSendResult(item.User->UserID(), item.StampMode,
                                                               item.StampTime, sent);
        recorder.ThReserveSendStampMailList()->Remove(item.Queued);
    }
}

// The all-failed pass: the same walk as the drain, recording every notice as failed.
void failQueue(TThTimeRecorder& recorder)
{
    TThLockHolder data(recorder.DataLock());
    TThReserveSendStampMailList& queue = *recorder.ThReserveSendStampMailList();
    for (int i = queue.Count() - 1; i >= 0; --i) {
        const TThReserveSendStampMailInfo* queued = queue.GetItem(i);
        recorder.ThWorkTimeInfoManager()->UpdateMailSendResult(
            queued->ThUserInfo()->UserID(), queued->ThStampMode(), queued->ThWorkTime(), false);
        queue.Remove(queued);
    }
}

} // namespace

QString TThMailClientsImpl::ReplaceMailKeyword(const QString& str, const TThUserInfo& userInfo,
                                               thStampMode stampMode, TDateTime stampDateTime) const
{
    return applyKeywords(str, keywordValues(userInfo,
                                            FRecorder.ThGroupInfoManager()->GetGroupName(userInfo.GroupID()),
                                            stampMode, stampDateTime));
}

bool TThMailClientsImpl::SendStampMail(const TThUserInfo& userInfo, TDateTime workTime, thStampMode stampMode,
                                       bool doAuthAndConnectFlg)
{
    if (!HasAddress(userInfo))
        return true;

    TComposedNotice notice;
    notice.User = userInfo.Clone();
    notice.StampMode = stampMode;
    notice.StampTime = workTime;
    {
        TThLockHolder data(FRecorder.DataLock());
        compose(FRecorder, notice);
    }
    if (!doAuthAndConnectFlg)
        return SendMail(userInfo, notice.Subject, notice.Body);

    // The caller holds the mail lock already (taken before the data lock); holding it here
    // too keeps the whole connection to ourselves should a caller have forgotten.
    TThLockHolder mail(FRecorder.MailLock());
    SetupSmtp();
    SetupPop3();
    if (!AuthMailServer())
        return false;
    SmtpClient& smtp = FIdSmtp;
    bool result = false;
    try {
        smtp.Connect();
        result = SendMail(userInfo, notice.Subject, notice.Body);
    } catch (...) {
        // A failed connect is a failed send; the administrator page tells the user.
        qCWarning(lcTallyport).noquote()
            << QStringLiteral("SendStampMail: no SMTP connection: ") + ExceptionText();
    }
    if (smtp.Connected())
        smtp.Disconnect();
    return result;
}

void TThMailClientsImpl::SetupSmtp()
{
    SmtpClient& smtp = FIdSmtp;
    TThLockHolder data(FRecorder.DataLock());
    const TThConfigInfo& config = *FRecorder.ThConfigInfo();
    smtp.Reset();
    smtp.SetConnectTimeout(kConnectTimeout);
    smtp.SetReplyTimeout(FReplyTimeout);
    smtp.SetMailAgent(kMailAgent);
    smtp.SetHost(config.SmtpServer());
    smtp.SetPort(config.SmtpPortNo());
    if (config.SmtpUseSSLFlg())
        smtp.SetTls(config.SmtpPortNo() == kStartTlsPort ? TMailTls::StartTls : TMailTls::Implicit);
    else
        smtp.SetTls(TMailTls::None);
    smtp.SetUseAuth(config.UseSMTPAuthFlg());
    if (config.UseSMTPAuthFlg()) {
        smtp.SetUsername(config.SmtpAccount());
        smtp.SetPassword(config.SmtpPassword());
    }
}

void TThMailClientsImpl::SetupPop3()
{
    Pop3Client& pop3 = FIdPop3;
    TThLockHolder data(FRecorder.DataLock());
    const TThConfigInfo& config = *FRecorder.ThConfigInfo();
    if (!config.UsePopBeforeSmtpFlg())
        return;
    pop3.Reset();
    pop3.SetConnectTimeout(kConnectTimeout);
    pop3.SetReplyTimeout(FReplyTimeout);
    pop3.SetTls(config.Pop3UseSslFlg() ? TMailTls::Implicit : TMailTls::None);
    pop3.SetHost(config.Pop3Server());
    pop3.SetPort(config.Pop3PortNo());
    pop3.SetUsername(config.Pop3Account());
    pop3.SetPassword(config.Pop3Password());
}

bool TThMailClientsImpl::AuthMailServer()
{
    bool popBeforeSmtp;
    bool smtpAuth;
    {
        TThLockHolder data(FRecorder.DataLock());
        popBeforeSmtp = FRecorder.ThConfigInfo()->UsePopBeforeSmtpFlg();
        smtpAuth = FRecorder.ThConfigInfo()->UseSMTPAuthFlg();
    }
    try {
        if (popBeforeSmtp) {
            Pop3Client& pop3 = FIdPop3;
            try {
                pop3.Connect();
                pop3.Login();
            } catch (...) {
                pop3.Disconnect();
                throw;
            }
            pop3.Disconnect();
        }
        if (smtpAuth) {
            SmtpClient& smtp = FIdSmtp;
            bool accepted = false;
            try {
                smtp.Connect();
                accepted = smtp.Authenticate();
            } catch (...) {
                smtp.Disconnect();
                throw;
            }
            smtp.Disconnect();
            return accepted;
        }
        return true;
    } catch (const std::exception&) {
        trace(QStringLiteral("AuthMailServer Exception:") + ExceptionText());
    } catch (...) {
        trace(QStringLiteral("AuthMailServer Exception:"));
    }
    return false;
}

bool TThMailClientsImpl::SendMail(const TThUserInfo& userInfo, const QString& subject, const QString& body)
{
    SmtpClient& smtp = FIdSmtp;
    TBuiltMessage built;
    try {
        TSenderSettings sender;
        {
            TThLockHolder data(FRecorder.DataLock());
            sender = senderSettings(FRecorder);
        }
        built = buildMessage(sender, userInfo, subject, body);
    } catch (const std::exception&) {
        trace(QStringLiteral("SendMail Exception:") + ExceptionText());
        return false;
    } catch (...) {
        trace(QStringLiteral("SendMail Exception:"));
        return false;
    }
    return sendBuilt(smtp, built);
}

bool TThMailClientsImpl::HasReserveSendStampMail()
{
    TThLockHolder data(FRecorder.DataLock());
    return FRecorder.ThReserveSendStampMailList()->Count() > 0;
}

bool TThMailClientsImpl::HasSendRetryMail()
{
    return AnyRetryDue(FRecorder);
}

void TThMailClientsImpl::SendRetryMail()
{
    // The walk takes the data lock itself, in short steps; each notice is then composed from
    // the copies it made and sent without the lock.
    const std::vector<TRetryNotice> due = CollectDueRetries(FRecorder);
    if (due.empty())
        return;
    TSenderSettings sender;
    {
        TThLockHolder data(FRecorder.DataLock());
        sender = senderSettings(FRecorder);
    }
    for (const TRetryNotice& retry : due) {
        const TKeywordValues values =
            keywordValues(*retry.User, retry.GroupName, retry.StampMode, retry.StampTime);
        const bool sent = SendMail(*retry.User, applyKeywords(sender.SubjectTemplate, values),
                                   applyKeywords(sender.BodyTemplate, values));
        TThLockHolder data(FRecorder.DataLock());
        recordRetryOutcome(FRecorder, retry, sent);
    }
}

void TThMailClientsImpl::SendMailFromReserveSendStampMailList()
{
    drainQueue(FRecorder, FIdSmtp);
}

void TThMailClientsImpl::UpdateMailSendResultAllFalse()
{
    failQueue(FRecorder);
}

bool TThMailClientsImpl::MailServerAuthAndConnect()
{
    SetupSmtp();
    SetupPop3();
    if (!AuthMailServer())
        return false;
    SmtpClient& smtp = FIdSmtp;
    try {
        smtp.Connect();
        return smtp.Connected();
    } catch (...) {
        qCWarning(lcTallyport).noquote()
            << QStringLiteral("MailServerAuthAndConnect: no SMTP connection: ") + ExceptionText();
        return false;
    }
}

void TThMailClientsImpl::MailServerDisconnect()
{
    SmtpClient& smtp = FIdSmtp;
    if (smtp.Connected())
        smtp.Disconnect();
}
