/*
 * Wraps one QSslSocket in blocking, time-bounded calls for the mail clients. Open connects and,
 * for implicit TLS, hands over to Handshake, which StartTls also uses on an already open
 * connection. ReadLine and Write move data under a deadline, and Close ends the connection. Every
 * failure goes through Fail, which sets FBroken, aborts the socket and throws EMailError, so
 * ReadLine, Write and StartTls refuse any further use. The TLS configuration is rebuilt on each
 * Open from the cached system certificates plus those in SSL_CERT_FILE.
 */
#include "mail/MailSocket.h"

#include "mail/MailError.h"
#include "records/Trace.h"

#include <QFile>
#include <QSslSocket>

namespace {

QList<QSslCertificate> SystemCaCertificates()
{
    // Reading the system folders parses every certificate in them; once per process is enough.
    static const QList<QSslCertificate> certificates = QSslConfiguration::systemCaCertificates();
    return certificates;
}

QString JoinSslErrors(const QList<QSslError>& errors)
{
    QStringList texts;
    for (const QSslError& error : errors)
        texts << error.errorString();
    return texts.join(QStringLiteral("; "));
}

} // namespace

QSslConfiguration MailSocket::TlsConfiguration()
{
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setPeerVerifyMode(QSslSocket::VerifyPeer);
    configuration.setProtocol(QSsl::SecureProtocols);
    const QByteArray extraFile = qgetenv("SSL_CERT_FILE");
    if (!extraFile.isEmpty()) {
        const QList<QSslCertificate> extra =
            QSslCertificate::fromPath(QFile::decodeName(extraFile), QSsl::Pem);
        // setCaCertificates replaces the whole list, so the system certificates are added back in.
        // A missing, unreadable or empty file leaves the default list untouched instead of
        // narrowing trust to nothing.
        if (!extra.isEmpty())
            configuration.setCaCertificates(SystemCaCertificates() + extra);
    }
    return configuration;
}

// A reply time-out of zero or less becomes 1 ms, because Qt's waitFor* calls treat -1 as "wait
// forever" and every wait here must stay bounded.
MailSocket::MailSocket(const QString& host, int port, int replyTimeout)
    : FHost(host), FPort(port), FReplyTimeout(replyTimeout > 0 ? replyTimeout : 1)
{
}

// No orderly close here: a socket still open at destruction is simply dropped.
MailSocket::~MailSocket()
{
    if (FSocket)
        FSocket->abort();
}

QString MailSocket::PeerText() const
{
    return FHost + QLatin1Char(':') + QString::number(FPort);
}

void MailSocket::Fail(const QString& message)
{
    FBroken = true;
    if (FSocket)
        FSocket->abort();
    throw EMailError(message);
}

void MailSocket::Open(bool implicitTls, int connectTimeout)
{
    if (FHost.isEmpty())
        throw EMailError(QStringLiteral("No mail server host is set"));
    if (FPort <= 0 || FPort > 65535)
        throw EMailError(QStringLiteral("Invalid mail server port %1").arg(FPort));
    FSocket = std::make_unique<QSslSocket>();
    FSocket->setSslConfiguration(TlsConfiguration());
    FSocket->setPeerVerifyName(FHost);
    FSocket->connectToHost(FHost, static_cast<quint16>(FPort));
    // The connect time-out is clamped the same way. A failed wait counts as a time-out when Qt
    // reports one or when the socket is still trying to connect, as opposed to, say, a refused
    // connection, which leaves it unconnected.
    if (!FSocket->waitForConnected(connectTimeout > 0 ? connectTimeout : 1)) {
        const bool timedOut = FSocket->error() == QAbstractSocket::SocketTimeoutError ||
                              FSocket->state() != QAbstractSocket::UnconnectedState;
        Fail(timedOut ? QStringLiteral("Connection to %1 timed out").arg(PeerText())
                      : QStringLiteral("Cannot connect to %1: %2").arg(PeerText(), FSocket->errorString()));
    }
    if (implicitTls)
        Handshake();
}

void MailSocket::StartTls()
{
    if (!IsOpen())
        throw EMailError(QStringLiteral("Not connected to %1").arg(PeerText()));
    Handshake();
}

void MailSocket::Handshake()
{
    // Checked before startClientEncryption so a missing TLS library gives its own message rather
    // than a vague handshake failure.
    if (!QSslSocket::supportsSsl())
        Fail(QStringLiteral("TLS is not available (OpenSSL could not be loaded)"));
    FSocket->startClientEncryption();
    if (FSocket->waitForEncrypted(FReplyTimeout))
        return;
    const QList<QSslError> errors = FSocket->sslHandshakeErrors();
    QString reason;
    // Certificate errors take precedence over the other two reasons. A time-out is only reported
    // while the TCP connection is still up; anything else is a generic failure carrying Qt's error
    // text.
    if (!errors.isEmpty()) {
        reason = QStringLiteral("certificate of %1 not trusted: %2").arg(PeerText(), JoinSslErrors(errors));
        qCDebug(lcTallyport).noquote() << "TLS verification failed:" << reason;
    } else if (FSocket->error() == QAbstractSocket::SocketTimeoutError &&
               FSocket->state() == QAbstractSocket::ConnectedState) {
        reason = QStringLiteral("TLS handshake with %1 timed out").arg(PeerText());
    } else {
        reason = QStringLiteral("TLS handshake with %1 failed: %2").arg(PeerText(), FSocket->errorString());
        qCDebug(lcTallyport).noquote() << "TLS connection failed:" << reason;
    }
    Fail(reason);
}

bool MailSocket::IsOpen() const
{
    return FSocket && !FBroken && FSocket->state() == QAbstractSocket::ConnectedState;
}

bool MailSocket::HasPendingInput() const
{
    return FSocket && FSocket->bytesAvailable() > 0;
}

QString MailSocket::LocalAddress() const
{
    return FSocket ? FSocket->localAddress().toString() : QString();
}

QByteArray MailSocket::ReadLine(const QDeadlineTimer& deadline)
{
    if (!FSocket || FBroken)
        throw EMailError(QStringLiteral("Not connected to %1").arg(PeerText()));
    while (!FSocket->canReadLine()) {
        // Buffered data beyond MaxLine without a line break fails at once instead of growing
        // without bound.
        if (FSocket->bytesAvailable() > MaxLine)
            Fail(QStringLiteral("Over-long reply line from %1").arg(PeerText()));
        if (FSocket->state() != QAbstractSocket::ConnectedState)
            Fail(QStringLiteral("Connection closed by %1").arg(PeerText()));
        // remainingTime() is -1 for a deadline that never expires, and then each wait falls back
        // to FReplyTimeout; 0 means the deadline has passed.
        const qint64 remaining = deadline.remainingTime();
        if (remaining == 0)
            Fail(QStringLiteral("No reply from %1 within %2 ms").arg(PeerText()).arg(FReplyTimeout));
        if (!FSocket->waitForReadyRead(static_cast<int>(remaining < 0 ? FReplyTimeout : remaining))) {
            // waitForReadyRead can report failure even though a complete line has already arrived,
            // so that is checked before any error.
            if (FSocket->canReadLine())
                break;
            if (FSocket->state() != QAbstractSocket::ConnectedState)
                Fail(QStringLiteral("Connection closed by %1").arg(PeerText()));
            if (deadline.hasExpired() || FSocket->error() == QAbstractSocket::SocketTimeoutError)
                Fail(QStringLiteral("No reply from %1 within %2 ms").arg(PeerText()).arg(FReplyTimeout));
            Fail(QStringLiteral("Connection to %1 failed: %2").arg(PeerText(), FSocket->errorString()));
        }
    }
    QByteArray line = FSocket->readLine(MaxLine + 2);
    // A line cut short by the read limit has no LF and counts as over-long.
    if (!line.endsWith('\n'))
        Fail(QStringLiteral("Over-long reply line from %1").arg(PeerText()));
    line.chop(1);
    if (line.endsWith('\r'))
        line.chop(1);
    return line;
}

void MailSocket::Write(const QByteArray& data)
{
    if (!IsOpen())
        throw EMailError(QStringLiteral("Not connected to %1").arg(PeerText()));
    // A short write means the socket refused part of the data.
    if (FSocket->write(data) != data.size())
        Fail(QStringLiteral("Cannot send to %1: %2").arg(PeerText(), FSocket->errorString()));
    // Hand the bytes to the system at once; the wait below is then only for what the socket
    // could not take yet (a full send buffer), not one more poll per command.
    FSocket->flush();
    // One deadline covers draining the whole buffer, not each individual wait.
    const QDeadlineTimer deadline(FReplyTimeout);
    // Under TLS, the bytes still waiting to be encrypted and sent count as unsent too.
    while (FSocket->bytesToWrite() > 0 || FSocket->encryptedBytesToWrite() > 0) {
        if (FSocket->state() != QAbstractSocket::ConnectedState)
            Fail(QStringLiteral("Connection closed by %1").arg(PeerText()));
        const qint64 remaining = deadline.remainingTime();
        if (remaining == 0)
            Fail(QStringLiteral("Sending to %1 timed out").arg(PeerText()));
        if (!FSocket->waitForBytesWritten(static_cast<int>(remaining))) {
            // As with reading, the wait may report failure after everything has gone out.
            if (FSocket->bytesToWrite() == 0 && FSocket->encryptedBytesToWrite() == 0)
                break;
            if (FSocket->state() != QAbstractSocket::ConnectedState)
                Fail(QStringLiteral("Connection closed by %1").arg(PeerText()));
            if (deadline.hasExpired() || FSocket->error() == QAbstractSocket::SocketTimeoutError)
                Fail(QStringLiteral("Sending to %1 timed out").arg(PeerText()));
            Fail(QStringLiteral("Cannot send to %1: %2").arg(PeerText(), FSocket->errorString()));
        }
    }
}

void MailSocket::Close()
{
    if (!FSocket)
        return;
    // The orderly close is only tried on a healthy connection, and its wait is capped at 2 s even
    // when the reply time-out is longer.
    if (!FBroken && FSocket->state() == QAbstractSocket::ConnectedState) {
        FSocket->disconnectFromHost();
        if (FSocket->state() != QAbstractSocket::UnconnectedState)
            FSocket->waitForDisconnected(qMin(FReplyTimeout, 2000));
    }
    // abort always follows, and FBroken keeps the object from being reused afterwards.
    FSocket->abort();
    FBroken = true;
}
