#pragma once

#include "mail/Pop3Client.h"
#include "mail/SmtpClient.h"
#include "records/ThLockHolder.h"
#include "records/ThTimeRecorder.h"

#include <QRecursiveMutex>

// The recorder's SMTP and POP3 clients. Created by the mail code on first use and owned by
// the recorder; every use of them happens under the recorder's mail lock.
class TThMailClientsImpl : public TThMailClients
{
public:
    TThMailClientsImpl() = default;

    // The recorder's clients, created when the recorder has none yet.
    static TThMailClientsImpl& Of(TThTimeRecorder& recorder);

    SmtpClient& IdSmtp() { return FIdSmtp; }
    Pop3Client& IdPop3() { return FIdPop3; }

    // The bound on every reply awaited from the servers, copied into the clients by the set-up
    // routines. Tests shorten it so that a silent server does not hold them for long.
    int ReplyTimeout() const { return FReplyTimeout; }
    void SetReplyTimeout(int ms) { FReplyTimeout = ms; }

    // The notices still queued go through the drain without a connection, so that their
    // outcome is recorded as at any other end of a run.
    void RecorderDestroying(TThTimeRecorder& recorder) noexcept override;

private:
    SmtpClient FIdSmtp;
    Pop3Client FIdPop3;
    int FReplyTimeout = SmtpClient::DefaultReplyTimeout;
};

