#pragma once

#include <QString>

// How a mail connection is secured. Implicit: TLS from the first byte (SMTPS 465, POP3S 995).
// StartTls: plain greeting, then STARTTLS upgrades the connection before anything else is said.
enum class TMailTls
{
    None,
    Implicit,
    StartTls
};

// Where a mail client connects and with which account: what SmtpClient and Pop3Client share.
class TMailServerSettings
{
public:
    static constexpr int DefaultConnectTimeout = 5000;
    // Long enough for a busy server's reply to the end of the message, short enough that a
    // stalled one gives the mail lock back well within a minute.
    static constexpr int DefaultReplyTimeout = 20000;

    void SetConnectTimeout(int ms) { FConnectTimeout = ms; }
    void SetReplyTimeout(int ms) { FReplyTimeout = ms; }
    void SetHost(const QString& host) { FHost = host; }
    void SetPort(int port) { FPort = port; }
    void SetTls(TMailTls tls) { FTls = tls; }
    void SetUsername(const QString& username) { FUsername = username; }
    void SetPassword(const QString& password) { FPassword = password; }

    int ConnectTimeout() const { return FConnectTimeout; }
    int ReplyTimeout() const { return FReplyTimeout; }
    QString Host() const { return FHost; }
    int Port() const { return FPort; }
    TMailTls Tls() const { return FTls; }
    QString Username() const { return FUsername; }

protected:
    explicit TMailServerSettings(int defaultPort) : FPort(defaultPort) {}
    // Back to defaults: no TLS, empty host, user and password, the given port, default time-outs.
    void ResetServerSettings(int defaultPort) { *this = TMailServerSettings(defaultPort); }

    int FConnectTimeout = DefaultConnectTimeout;
    int FReplyTimeout = DefaultReplyTimeout;
    QString FHost;
    int FPort;
    TMailTls FTls = TMailTls::None;
    QString FUsername;
    QString FPassword;
};
