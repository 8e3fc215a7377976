/*
 * Implements the POP3 side of POP before SMTP over a MailSocket that Connect creates and
 * Disconnect releases. Login only works between the two, and Connected tells whether the socket is
 * open. Every server line goes through ReadStatus, which turns "+OK" into text and anything else
 * into an EMailError.
 */
#include "mail/Pop3Client.h"

#include "mail/MailSocket.h"

namespace {

// Milliseconds; Disconnect waits for the smaller of this and FReplyTimeout, so a 30000 reply
// time-out still waits 5000 at most.
constexpr int QuitTimeout = 5000;

bool HasLineBreak(const QString& text)
{
    return text.contains(QLatin1Char('\r')) || text.contains(QLatin1Char('\n'));
}

} // namespace

Pop3Client::Pop3Client() : TMailServerSettings(110) {}

Pop3Client::~Pop3Client()
{
    Disconnect();
}

void Pop3Client::Reset()
{
    ResetServerSettings(110);
}

bool Pop3Client::Connected() const
{
    return FSocket && FSocket->IsOpen();
}

void Pop3Client::Fail(const QString& message)
{
    // The socket records the failure before the same message leaves as an EMailError; this never
    // returns.
    if (FSocket)
        FSocket->Fail(message);
    throw EMailError(message);
}

// "+OK ..." gives the text after the status; "-ERR ..." throws with the server's words;
// anything else is not POP3.
QString Pop3Client::ReadStatus(const QString& what)
{
    const QByteArray line = FSocket->ReadLine(QDeadlineTimer(FReplyTimeout));
    if (line == "+OK" || line.startsWith("+OK "))
        return QString::fromUtf8(line.mid(4));
    if (line == "-ERR" || line.startsWith("-ERR "))
        throw EMailError(
            QStringLiteral("%1 refused by %2: %3").arg(what, FSocket->PeerText(), QString::fromUtf8(line)));
    Fail(QStringLiteral("Malformed reply from %1").arg(FSocket->PeerText()));
}

void Pop3Client::Connect()
{
    Disconnect();
    if (FTls == TMailTls::StartTls)
        throw EMailError(QStringLiteral("POP3 supports no TLS or implicit TLS only"));
    FSocket = std::make_unique<MailSocket>(FHost, FPort, FReplyTimeout);
    try {
        FSocket->Open(FTls == TMailTls::Implicit, FConnectTimeout);
        ReadStatus(QStringLiteral("Connection"));
    } catch (...) {
        // The socket is dropped without QUIT, so Connected() is false after any failure here.
        FSocket.reset();
        throw;
    }
}

void Pop3Client::Login()
{
    if (!Connected())
        throw EMailError(QStringLiteral("Not connected to the POP3 server"));
    // A line break would end the command and let the rest be read as another one.
    if (HasLineBreak(FUsername))
        throw EMailError(QStringLiteral("The POP3 account contains a line break"));
    if (HasLineBreak(FPassword))
        throw EMailError(QStringLiteral("The POP3 password contains a line break"));
    FSocket->Write("USER " + FUsername.toUtf8() + "\r\n");
    // A refused USER throws here, so the password is never sent.
    ReadStatus(QStringLiteral("POP3 user"));
    FSocket->Write("PASS " + FPassword.toUtf8() + "\r\n");
    ReadStatus(QStringLiteral("POP3 login"));
}

void Pop3Client::Disconnect()
{
    if (!FSocket)
        return;
    try {
        if (FSocket->IsOpen()) {
            FSocket->Write("QUIT\r\n");
            FSocket->ReadLine(QDeadlineTimer(qMin(FReplyTimeout, QuitTimeout)));
        }
    } catch (...) {
    }
    // Reached even when QUIT failed, since the catch above swallows every exception.
    FSocket->Close();
    FSocket.reset();
}
