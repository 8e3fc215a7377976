// The mail-address check on any text: it never crashes, and what it accepts cannot break the
// SMTP command that carries it: no line break anywhere, at most 256 characters, and after the
// last "@" a domain of ASCII without spaces or control characters (DEL aside, which the
// rules admit).
#include "mail/MailAddress.h"

#include <QString>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString address =
        QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    if (!IsMailAddress(address))
        return 0;
    if (address.size() > 256 || address.contains(QLatin1Char('\r')) || address.contains(QLatin1Char('\n')))
        std::abort();
    const qsizetype at = address.lastIndexOf(QLatin1Char('@'));
    if (at < 1)
        std::abort();
    for (qsizetype i = at + 1; i < address.size(); ++i)
        if (address[i].unicode() <= 0x20 || address[i].unicode() > 0x7F)
            std::abort();
    return 0;
}
