#pragma once

#include "records/TallyportError.h"

// Failure of a mail-server exchange: the server could not be reached or verified, refused a
// command, broke the connection or stayed silent past its time-out. The text is what the
// traces show after "SendMail Exception:" / "AuthMailServer Exception:", so it never holds
// a password or any part of an AUTH exchange.
class EMailError : public ETallyportError
{
public:
    using ETallyportError::ETallyportError;
};
