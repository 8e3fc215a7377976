#pragma once

#include "records/DateTime.h"
#include "records/Enums.h"

#include <QString>

class TThUserInfo;

// The recorder's mail side: notice composition, the connection to the mail servers, the notice
// queue and the retries. The data layer declares it so that the recorder can hold its mail
// clients without depending on the network; the mail layer implements it (TThMailClientsImpl)
// and whoever creates a recorder that sends mail installs them (TThTimeRecorder::SetMailClients).
// The recorder's members of the same names forward here; their comments say what each does.
class TThMailClients
{
public:
    virtual ~TThMailClients() = default;

    virtual QString ReplaceMailKeyword(const QString& str, const TThUserInfo& userInfo, thStampMode stampMode,
                                       TDateTime stampDateTime) const = 0;
    virtual bool SendStampMail(const TThUserInfo& userInfo, TDateTime workTime, thStampMode stampMode,
                               bool doAuthAndConnectFlg) = 0;
    virtual void SetupSmtp() = 0;
    virtual void SetupPop3() = 0;
    virtual bool AuthMailServer() = 0;
    virtual bool SendMail(const TThUserInfo& userInfo, const QString& subject, const QString& body) = 0;
    virtual bool HasReserveSendStampMail() = 0;
    virtual bool HasSendRetryMail() = 0;
    virtual void SendRetryMail() = 0;
    virtual void SendMailFromReserveSendStampMailList() = 0;
    virtual void UpdateMailSendResultAllFalse() = 0;
    virtual bool MailServerAuthAndConnect() = 0;
    virtual void MailServerDisconnect() = 0;
};
