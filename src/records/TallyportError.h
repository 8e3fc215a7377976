#pragma once

#include <QString>
#include <exception>
#include <stdexcept>

// The one base of every exception the program raises. The text is kept as the QString it was
// written in, so Japanese messages reach the error box unchanged; what() holds it in UTF-8.
class ETallyportError : public std::runtime_error
{
public:
    explicit ETallyportError(const QString& message);

    const QString& Message() const noexcept { return FMessage; }

private:
    QString FMessage;
};

// The display text of a caught exception: the message of one of ours, the what() of any other
// std::exception, "unknown error" for anything else. Called inside a catch block it describes
// the exception being handled, so every handler reports the same way.
QString ExceptionText(std::exception_ptr error = std::current_exception());
