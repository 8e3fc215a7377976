#pragma once

#include "mail/MailError.h"
#include "mail/MailServerSettings.h"

#include <QString>
#include <memory>

class MailSocket;

// A blocking POP3 client for POP before SMTP: connect, USER/PASS, QUIT. Same threading and
// time-out rules as SmtpClient: the socket lives from Connect() to Disconnect() in the
// calling thread, and every wait is bounded. TLS is None or Implicit (POP3S); StartTls is
// treated as a configuration error by Connect().
class Pop3Client : public TMailServerSettings
{
public:
    Pop3Client();
    ~Pop3Client();
    Pop3Client(const Pop3Client&) = delete;
    Pop3Client& operator=(const Pop3Client&) = delete;

    // Back to defaults: no TLS, empty host, user and password, port 110, default time-outs.
    void Reset();

    // TCP (and TLS when implicit) and the "+OK" greeting. Throws EMailError on failure and
    // leaves the client disconnected.
    void Connect();
    // USER and PASS. Throws EMailError when either is refused (-ERR), on a transport failure
    // or when not connected.
    void Login();
    bool Connected() const;
    // QUIT with a short bounded wait, then closes. Never throws.
    void Disconnect();

private:
    QString ReadStatus(const QString& what);
    [[noreturn]] void Fail(const QString& message);

    std::unique_ptr<MailSocket> FSocket;
};
