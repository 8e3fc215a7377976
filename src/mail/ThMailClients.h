#pragma once

#include "mail/Pop3Client.h"
#include "mail/SmtpClient.h"
#include "records/DateTime.h"
#include "records/Enums.h"
#include "records/ThMailClients.h"
#include "records/ThUserInfo.h"

class TThTimeRecorder;

// The recorder's mail side: its SMTP and POP3 clients and the notice routines that use them
// (ThTimeRecorderMail.cpp). Installed on the recorder by whoever creates it; the recorder's mail
// members forward here. Every use of the clients happens under the recorder's mail lock.
class TThMailClientsImpl : public TThMailClients
{
public:
    explicit TThMailClientsImpl(TThTimeRecorder& recorder);
    // The notices still queued go through the drain without a connection, so that their
    // outcome is recorded as at any other end of a run. The recorder destroys its clients
    // first, while its lists and queue are alive.
    ~TThMailClientsImpl() override;
    TThMailClientsImpl(const TThMailClientsImpl&) = delete;
    TThMailClientsImpl& operator=(const TThMailClientsImpl&) = delete;

    // Gives the recorder a new set of clients and returns them.
    static TThMailClientsImpl& Install(TThTimeRecorder& recorder);
    // The recorder's installed clients, installed first when it has none.
    static TThMailClientsImpl& Of(TThTimeRecorder& recorder);

    SmtpClient& IdSmtp() { return FIdSmtp; }
    Pop3Client& IdPop3() { return FIdPop3; }

    // The bound on every reply awaited from the servers, copied into the clients by the set-up
    // routines. Tests shorten it so that a silent server does not hold them for long.
    int ReplyTimeout() const { return FReplyTimeout; }
    void SetReplyTimeout(int ms) { FReplyTimeout = ms; }

    // TThMailClients
    QString ReplaceMailKeyword(const QString& str, const TThUserInfo& userInfo, thStampMode stampMode,
                               TDateTime stampDateTime) const override;
    bool SendStampMail(const TThUserInfo& userInfo, TDateTime workTime, thStampMode stampMode,
                       bool doAuthAndConnectFlg) override;
    void SetupSmtp() override;
    void SetupPop3() override;
    bool AuthMailServer() override;
    bool SendMail(const TThUserInfo& userInfo, const QString& subject, const QString& body) override;
    bool HasReserveSendStampMail() override;
    bool HasSendRetryMail() override;
    void SendRetryMail() override;
    void SendMailFromReserveSendStampMailList() override;
    void UpdateMailSendResultAllFalse() override;
    bool MailServerAuthAndConnect() override;
    void MailServerDisconnect() override;

private:
    TThTimeRecorder& FRecorder;
    SmtpClient FIdSmtp;
    Pop3Client FIdPop3;
    int FReplyTimeout = SmtpClient::DefaultReplyTimeout;
};
