#pragma once

#include "mail/MailError.h"
#include "mail/MailServerSettings.h"

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QStringList>
#include <memory>

class MailSocket;

// A blocking SMTP client. It is not a QObject and owns no socket between connections: Connect()
// creates the socket in the calling thread and Disconnect() destroys it, so the sending thread
// and the main thread can use the same client one after the other (callers serialise use
// through the recorder's mail lock).
//
// Every wait is bounded: the connection by the connect time-out, every reply (and the TLS
// handshake, and every write) by the reply time-out, counted from when the wait starts and not
// extended by a server that trickles bytes. A server that times out, breaks the protocol or
// drops the line leaves the client disconnected.
//
// TLS verifies the server's certificate chain against the system's trust store and the host
// name against the certificate; a server that fails is a failed Connect() and hears nothing
// more (least of all a password). See MailSocket.h for the trust store and SSL_CERT_FILE.
class SmtpClient : public TMailServerSettings
{
public:
    SmtpClient();
    ~SmtpClient();
    SmtpClient(const SmtpClient&) = delete;
    SmtpClient& operator=(const SmtpClient&) = delete;

    void SetUseAuth(bool useAuth) { FUseAuth = useAuth; }
    // The agent name travels in the composed message's X-Mailer header; kept here so the
    // set-up reads like the settings it copies.
    void SetMailAgent(const QString& agent) { FMailAgent = agent; }
    // Back to defaults: no TLS, no authentication, empty host, user and password, port 25,
    // default time-outs. Does not touch an open connection.
    void Reset();

    bool UseAuth() const { return FUseAuth; }
    QString MailAgent() const { return FMailAgent; }

    // Opens the connection: TCP (and TLS when implicit), greeting, EHLO (HELO when the server
    // does not know EHLO), and with StartTls: STARTTLS, handshake and EHLO again. Throws
    // EMailError on any failure and leaves the client disconnected. An open connection is
    // closed first.
    void Connect();
    // AUTH LOGIN with the user name and password. True when the server accepts (235); false
    // when it refuses at any step (4xx/5xx). Throws EMailError when not connected or on a
    // transport failure.
    bool Authenticate();
    bool Connected() const;
    // QUIT with a short bounded wait, then closes. Never throws; harmless when not connected.
    void Disconnect();
    // Sends one message: authenticates first when authentication is set up and not yet done on
    // this connection, then MAIL FROM, RCPT TO for each recipient, DATA with dot-stuffing and
    // the closing CRLF.CRLF. Throws EMailError on any refusal or transport failure; after a
    // refusal the transaction is reset, so the connection stays usable for the next message.
    void Send(const QString& envelopeFrom, const QStringList& recipients, const QByteArray& message);

    // What the server advertised in its last EHLO reply (upper-case keywords such as
    // "STARTTLS", "AUTH", "8BITMIME"); empty after a HELO fallback.
    QSet<QString> Extensions() const { return FExtensions; }
    bool UsedHeloFallback() const { return FUsedHelo; }

private:
    struct Reply
    {
        int code = 0;
        QStringList lines;
        QString Text() const;
    };

    Reply ReadReply();
    Reply Command(const QByteArray& line);
    void Greet();
    void ExpectCode(const Reply& reply, int code, const QString& what);
    void ResetTransaction();
    QByteArray HeloName() const;
    [[noreturn]] void Fail(const QString& message);

    bool FUseAuth = false;
    QString FMailAgent;

    std::unique_ptr<MailSocket> FSocket;
    bool FAuthenticated = false;
    bool FUsedHelo = false;
    QSet<QString> FExtensions;
};
