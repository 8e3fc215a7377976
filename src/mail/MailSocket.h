#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QList>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QString>
#include <memory>

class QSslSocket;

// The blocking line transport under SmtpClient and Pop3Client: a QSslSocket created in the
// calling thread and driven with bounded waitFor* calls, so it works without an event loop
// (the sending thread has none). Every failure aborts the socket and throws EMailError; after
// that IsOpen() is false.
//
// Trust store. Qt's OpenSSL backend reads the system's certificate folders (/etc/ssl/certs)
// itself and does not call OpenSSL's default-path loader, so OpenSSL's SSL_CERT_FILE variable
// would be ignored. TlsConfiguration() therefore honours it explicitly: when SSL_CERT_FILE
// names a readable PEM file, its certificates are trusted in addition to the system's
// (read once per process and cached). The variable is read at every connection, so a process
// may set it at any time before it connects. Verification of the chain and of the host name
// (DNS or IP subject alternative names) always stays on.
class MailSocket
{
public:
    MailSocket(const QString& host, int port, int replyTimeout);
    ~MailSocket();
    MailSocket(const MailSocket&) = delete;
    MailSocket& operator=(const MailSocket&) = delete;

    // TCP connection bounded by connectTimeout; with implicitTls, the TLS handshake follows,
    // bounded by the reply time-out.
    void Open(bool implicitTls, int connectTimeout);
    // Upgrades an open plain connection (STARTTLS), bounded by the reply time-out.
    void StartTls();
    // One line without its line break. The deadline is for the whole line, so a server that
    // trickles bytes cannot stretch it. Lines longer than MaxLine are a protocol failure.
    QByteArray ReadLine(const QDeadlineTimer& deadline);
    // Writes everything, bounded by the reply time-out.
    void Write(const QByteArray& data);
    // Bytes received and not yet read (STARTTLS must start on a clean stream).
    bool HasPendingInput() const;
    bool IsOpen() const;
    QString LocalAddress() const;
    // Orderly close (TLS close_notify, FIN) with a short bounded wait, then abort.
    void Close();
    // Drops the connection at once and throws EMailError with message.
    [[noreturn]] void Fail(const QString& message);

    int ReplyTimeout() const { return FReplyTimeout; }
    QString PeerText() const;

    static constexpr int MaxLine = 8192;
    static QSslConfiguration TlsConfiguration();

private:
    void Handshake();

    QString FHost;
    int FPort;
    int FReplyTimeout;
    std::unique_ptr<QSslSocket> FSocket;
    bool FBroken = false;
};
