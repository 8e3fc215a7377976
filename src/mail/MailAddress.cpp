#include "mail/MailAddress.h"

namespace {

// Characters refused in the domain.
bool inDomainRefused(char16_t c)
{
    switch (c) {
    case u' ':
    case u'!':
    case u'"':
    case u'#':
    case u'$':
    case u'%':
    case u'&':
    case u'\'':
    case u'(':
    case u')':
    case u'*':
    case u'+':
    case u',':
    case u'/':
    case u':':
    case u';':
    case u'<':
    case u'=':
    case u'>':
    case u'?':
    case u'\\':
    case u'^':
    case u'_':
    case u'`':
    case u'{':
    case u'|':
    case u'}':
    case u'~':
        return true;
    default:
        return false;
    }
}

// Characters refused in an unquoted local part.
bool inLocalRefused(char16_t c)
{
    switch (c) {
    case u' ':
    case u'"':
    case u'(':
    case u')':
    case u',':
    case u':':
    case u';':
    case u'<':
    case u'>':
    case u'?':
    case u'@':
    case u'[':
    case u'\\':
    case u']':
        return true;
    default:
        return false;
    }
}

bool inPrintableRange(char16_t c)
{
    return c >= 0x20 && c <= 0x7F;
}
bool isDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

bool isDomainValid(const QString& domain)
{
    const qsizetype n = domain.size();
    if (n < 4 || n > 255)
        return false;
    if (!domain.contains(u'.'))
        return false;
    if (domain.contains(QLatin1String("---")))
        return false;
    const char16_t first = domain.front().unicode();
    const char16_t last = domain.back().unicode();
    if (first == u'-' || first == u'.')
        return false;
    if (last == u'-' || last == u'.' || isDigit(last))
        return false;
    if ((first == u'[') != (last == u']'))
        return false;

    // From the second-to-last character back to the second: dots must sit between labels,
    // brackets may only enclose the whole domain, and the last label is letters only.
    int dots = 0;
    for (qsizetype i = n - 2; i >= 1; --i) {
        const char16_t c = domain[i].unicode();
        if (c == u'.') {
            const char16_t before = domain[i - 1].unicode();
            const char16_t after = domain[i + 1].unicode();
            if (before == u'.' || before == u'-' || after == u'-')
                return false;
            ++dots;
        } else {
            if (c == u'[' || c == u']')
                return false;
            if (dots == 0 && (c == u'-' || isDigit(c)))
                return false;
        }
    }
    return true;
}

bool isUnquotedLocalValid(const QString& local)
{
    const qsizetype n = local.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = local[i].unicode();
        if (!inPrintableRange(c) || inLocalRefused(c))
            return false;
        if (c == u'.' && (i == 0 || i == n - 1 || local[i + 1] == u'.'))
            return false;
    }
    return true;
}

bool isQuotedLocalValid(const QString& local)
{
    const qsizetype n = local.size();
    // A lone double quote opens a quoted string that never closes.
    if (n < 2 || local.front() != u'"' || local.back() != u'"')
        return false;
    bool escaped = false;
    for (qsizetype i = 1; i < n - 1; ++i) {
        const char16_t c = local[i].unicode();
        // A line break would end the SMTP command that carries the address.
        if (c == u'\r' || c == u'\n')
            return false;
        if (escaped) {
            escaped = false;
            continue;
        }
        if (c == u'\\')
            escaped = true;
        else if (c == u'"')
            return false;
    }
    // The closing quote is not part of the walk: a backslash just before it is accepted.
    return true;
}

} // namespace

bool IsMailAddress(const QString& address)
{
    if (address.size() > 256)
        return false;

    // The last at sign splits the address; everything after it must be usable in a domain.
    qsizetype at = -1;
    for (qsizetype i = address.size() - 1; i >= 0; --i) {
        const char16_t c = address[i].unicode();
        if (!inPrintableRange(c) || inDomainRefused(c))
            return false;
        if (c == u'@') {
            at = i;
            break;
        }
    }
    if (at < 0)
        return false;

    if (!isDomainValid(address.mid(at + 1)))
        return false;

    const QString local = address.left(at);
    if (local.isEmpty() || local.size() > 64)
        return false;
    if (!local.contains(u'"'))
        return isUnquotedLocalValid(local);
    return isQuotedLocalValid(local);
}
