#include "mail/SmtpClient.h"

#include "mail/MailSocket.h"

#include <QHostInfo>
#include <QRegularExpression>

namespace {

// The short wait for the server's goodbye: QUIT is a courtesy, never a reason to hold the lock.
constexpr int QuitTimeout = 5000;
// A reply with more lines than this is not SMTP.
constexpr int MaxReplyLines = 200;

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// An envelope address goes between angle brackets on a command line: a line break would end
// the command and start another, a bracket would end the path early.
void CheckEnvelopeAddress(const QString& address, const QString& role)
{
    for (const QChar c : address) {
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n') || c == QLatin1Char('<') ||
            c == QLatin1Char('>') || c.unicode() < 0x20 || c.unicode() == 0x7f)
            throw EMailError(QStringLiteral("Invalid %1 address \"%2\"").arg(role, address.simplified()));
    }
}

// Dot-stuffing, CRLF line ends and the closing dot line. Bare CR or LF become CRLF, so no
// line of the message can be read by the server as the end of the data.
QByteArray DataBlock(const QByteArray& message)
{
    QByteArray out;
    out.reserve(message.size() + message.size() / 64 + 8);
    bool lineStart = true;
    const qsizetype n = message.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char c = message.at(i);
        if (c == '\r' || c == '\n') {
            if (c == '\r' && i + 1 < n && message.at(i + 1) == '\n')
                ++i;
            out += "\r\n";
            lineStart = true;
            continue;
        }
        if (lineStart && c == '.')
            out += '.';
        out += c;
        lineStart = false;
    }
    if (!lineStart)
        out += "\r\n";
    out += ".\r\n";
    return out;
}

} // namespace

QString SmtpClient::Reply::Text() const
{
    return QString::number(code) + QLatin1Char(' ') + lines.join(QLatin1Char(' ')).trimmed();
}

SmtpClient::SmtpClient() : TMailServerSettings(25) {}

SmtpClient::~SmtpClient()
{
    Disconnect();
}

void SmtpClient::Reset()
{
    ResetServerSettings(25);
    FUseAuth = false;
    FMailAgent.clear();
}

bool SmtpClient::Connected() const
{
    return FSocket && FSocket->IsOpen();
}

void SmtpClient::Fail(const QString& message)
{
    if (FSocket)
        FSocket->Fail(message);
    throw EMailError(message);
}

SmtpClient::Reply SmtpClient::ReadReply()
{
    const QDeadlineTimer deadline(FReplyTimeout);
    Reply reply;
    for (;;) {
        const QByteArray line = FSocket->ReadLine(deadline);
        if (line.size() < 3 || !IsDigit(line[0]) || !IsDigit(line[1]) || !IsDigit(line[2]) ||
            (line.size() > 3 && line[3] != ' ' && line[3] != '-'))
            Fail(QStringLiteral("Malformed reply from %1").arg(FSocket->PeerText()));
        const int code = line.left(3).toInt();
        if (reply.lines.isEmpty())
            reply.code = code;
        else if (code != reply.code)
            Fail(QStringLiteral("Malformed reply from %1").arg(FSocket->PeerText()));
        reply.lines << QString::fromUtf8(line.mid(4));
        if (line.size() == 3 || line[3] == ' ')
            return reply;
        if (reply.lines.size() > MaxReplyLines)
            Fail(QStringLiteral("Over-long reply from %1").arg(FSocket->PeerText()));
    }
}

SmtpClient::Reply SmtpClient::Command(const QByteArray& line)
{
    FSocket->Write(line + "\r\n");
    return ReadReply();
}

void SmtpClient::ExpectCode(const Reply& reply, int code, const QString& what)
{
    if (reply.code != code)
        Fail(QStringLiteral("%1 refused by %2: %3").arg(what, FSocket->PeerText(), reply.Text()));
}

QByteArray SmtpClient::HeloName() const
{
    // The greeting name should be a fully qualified domain name; a bare host name is not, so
    // fall back to the address literal of our end of the connection.
    static const QRegularExpression fqdn(QStringLiteral(
        "^[A-Za-z0-9](?:[A-Za-z0-9-]*[A-Za-z0-9])?(?:\\.[A-Za-z0-9](?:[A-Za-z0-9-]*[A-Za-z0-9])?)+$"));
    const QString hostName = QHostInfo::localHostName();
    if (fqdn.match(hostName).hasMatch())
        return hostName.toLatin1();
    const QString address = FSocket->LocalAddress();
    if (address.contains(QLatin1Char(':')))
        return "[IPv6:" + address.toLatin1() + "]";
    return "[" + (address.isEmpty() ? QByteArray("127.0.0.1") : address.toLatin1()) + "]";
}

void SmtpClient::Greet()
{
    FExtensions.clear();
    FUsedHelo = false;
    const QByteArray name = HeloName();
    const Reply ehlo = Command("EHLO " + name);
    if (ehlo.code == 250) {
        for (int i = 1; i < ehlo.lines.size(); ++i) {
            const QString keyword = ehlo.lines[i].section(QLatin1Char(' '), 0, 0).trimmed().toUpper();
            if (!keyword.isEmpty())
                FExtensions.insert(keyword);
        }
        return;
    }
    if (ehlo.code < 500)
        ExpectCode(ehlo, 250, QStringLiteral("EHLO"));
    // A server from before ESMTP: plain HELO, no extensions.
    const Reply helo = Command("HELO " + name);
    ExpectCode(helo, 250, QStringLiteral("HELO"));
    FUsedHelo = true;
}

void SmtpClient::Connect()
{
    Disconnect();
    FAuthenticated = false;
    FUsedHelo = false;
    FExtensions.clear();
    FSocket = std::make_unique<MailSocket>(FHost, FPort, FReplyTimeout);
    try {
        FSocket->Open(FTls == TMailTls::Implicit, FConnectTimeout);
        ExpectCode(ReadReply(), 220, QStringLiteral("Connection"));
        Greet();
        if (FTls == TMailTls::StartTls) {
            // Never fall back to plain text: a server (or someone in between) that does not
            // offer STARTTLS gets no mail and no password.
            if (!FExtensions.contains(QStringLiteral("STARTTLS")))
                Fail(QStringLiteral("%1 does not offer STARTTLS").arg(FSocket->PeerText()));
            ExpectCode(Command("STARTTLS"), 220, QStringLiteral("STARTTLS"));
            // Anything already buffered was sent before the handshake and could be an injected
            // reply; the secured session must start from a clean stream.
            if (FSocket->HasPendingInput())
                Fail(QStringLiteral("%1 sent data before the TLS handshake").arg(FSocket->PeerText()));
            FSocket->StartTls();
            Greet();
        }
    } catch (...) {
        FSocket.reset();
        throw;
    }
}

bool SmtpClient::Authenticate()
{
    if (!Connected())
        throw EMailError(QStringLiteral("Not connected to the SMTP server"));
    Reply reply = Command("AUTH LOGIN");
    if (reply.code == 334) {
        reply = Command(FUsername.toUtf8().toBase64());
        if (reply.code == 334) {
            reply = Command(FPassword.toUtf8().toBase64());
            if (reply.code == 334) {
                // A server that asks for more than LOGIN needs: cancel the exchange.
                reply = Command("*");
            }
        }
    }
    FAuthenticated = reply.code == 235;
    return FAuthenticated;
}

void SmtpClient::ResetTransaction()
{
    try {
        if (Connected())
            ExpectCode(Command("RSET"), 250, QStringLiteral("RSET"));
    } catch (const EMailError&) {
        // The refusal already being reported matters more; the connection is closed now.
    }
}

void SmtpClient::Send(const QString& envelopeFrom, const QStringList& recipients, const QByteArray& message)
{
    if (!Connected())
        throw EMailError(QStringLiteral("Not connected to the SMTP server"));
    CheckEnvelopeAddress(envelopeFrom, QStringLiteral("sender"));
    if (recipients.isEmpty())
        throw EMailError(QStringLiteral("No recipient"));
    for (const QString& recipient : recipients) {
        if (recipient.isEmpty())
            throw EMailError(QStringLiteral("Empty recipient address"));
        CheckEnvelopeAddress(recipient, QStringLiteral("recipient"));
    }
    if (FUseAuth && !FAuthenticated && !Authenticate())
        throw EMailError(QStringLiteral("Authentication refused by %1").arg(FSocket->PeerText()));

    const auto refused = [this](const Reply& reply, const QString& what) {
        ResetTransaction();
        throw EMailError(QStringLiteral("%1 refused: %2").arg(what, reply.Text()));
    };
    Reply reply = Command("MAIL FROM:<" + envelopeFrom.toUtf8() + ">");
    if (reply.code != 250)
        refused(reply, QStringLiteral("Sender <%1>").arg(envelopeFrom));
    for (const QString& recipient : recipients) {
        reply = Command("RCPT TO:<" + recipient.toUtf8() + ">");
        if (reply.code != 250 && reply.code != 251)
            refused(reply, QStringLiteral("Recipient <%1>").arg(recipient));
    }
    reply = Command("DATA");
    if (reply.code != 354)
        refused(reply, QStringLiteral("DATA"));
    FSocket->Write(DataBlock(message));
    reply = ReadReply();
    if (reply.code != 250)
        refused(reply, QStringLiteral("Message"));
}

void SmtpClient::Disconnect()
{
    if (!FSocket)
        return;
    try {
        if (FSocket->IsOpen()) {
            FSocket->Write("QUIT\r\n");
            const QDeadlineTimer deadline(qMin(FReplyTimeout, QuitTimeout));
            // Only the last line of the goodbye matters; any reply (or none) ends the session.
            for (int i = 0; i < MaxReplyLines; ++i) {
                const QByteArray line = FSocket->ReadLine(deadline);
                if (line.size() <= 3 || line[3] != '-')
                    break;
            }
        }
    } catch (...) {
    }
    FSocket->Close();
    FSocket.reset();
    FAuthenticated = false;
}
