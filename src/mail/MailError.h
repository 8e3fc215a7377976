#pragma once

#include <QString>

#include <stdexcept>

// Failure of a mail-server exchange: the server could not be reached or verified, refused a
// command, broke the connection or stayed silent past its time-out. The text is what the
// traces show after "SendMail Exception:" / "AuthMailServer Exception:", so it never holds
// a password or any part of an AUTH exchange.
class EMailError : public std::runtime_error
{
public:
    explicit EMailError(const QString& message)
        : std::runtime_error(message.toStdString()), FMessage(message)
    {
    }

    const QString& Message() const noexcept { return FMessage; }

private:
    QString FMessage;
};
