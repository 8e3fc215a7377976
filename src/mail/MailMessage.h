#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

// One notice message: a single text/plain part in ISO-2022-JP. Texts are given in Unicode;
// Compose turns them into the bytes that follow the SMTP DATA command (CRLF line ends, not yet
// dot-stuffed). Line breaks inside the subject, the sender name and the mail agent become
// spaces, and addresses lose any CR or LF, so no value can start a header line of its own.
class TMailMessage
{
public:
    void SetFromAddress(const QString& address);
    QString FromAddress() const { return FFromAddress; }
    void SetFromName(const QString& name);
    QString FromName() const { return FFromName; }
    void SetReplyTo(const QString& address);
    QString ReplyTo() const { return FReplyTo; }
    // Empty addresses are not added.
    void AddRecipient(const QString& address);
    QStringList Recipients() const { return FRecipients; }
    void SetSubject(const QString& subject);
    QString Subject() const { return FSubject; }
    void SetBody(const QString& body);
    QString Body() const { return FBody; }
    void SetMailAgent(const QString& agent);
    QString MailAgent() const { return FMailAgent; }

    // The address for MAIL FROM.
    QString EnvelopeFrom() const { return FFromAddress; }

    // The whole message: header, blank line, body. `date` must be valid (std::invalid_argument
    // otherwise); `messageIdDomain` is the right-hand side of the Message-ID.
    QByteArray Compose(const QDateTime& date, const QString& messageIdDomain) const;

private:
    QString FFromAddress;
    QString FFromName;
    QString FReplyTo;
    QStringList FRecipients;
    QString FSubject;
    QString FBody;
    QString FMailAgent;
};
