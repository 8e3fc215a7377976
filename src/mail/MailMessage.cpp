#include "mail/MailMessage.h"

#include "mail/PzConv.h"
#include "records/CodePage932.h"

#include <QRandomGenerator>
#include <stdexcept>
#include <vector>

namespace {

const QByteArray kCrlf("\r\n");
const QByteArray kFold("\r\n ");
const QByteArray kWordPrefix("=?ISO-2022-JP?B?");
const QByteArray kWordSuffix("?=");

constexpr qsizetype kLineSoftLimit = 78;  // recommended header line length
constexpr qsizetype kWordLineLimit = 76;  // a header line holding encoded words
constexpr qsizetype kWordLimit = 75;      // one encoded word
constexpr qsizetype kLineHardLimit = 998; // any line, CRLF not counted

// Line breaks (CRLF, CR or LF) become one space each.
QString joinLines(const QString& text)
{
    QString out = text;
    out.replace(QLatin1String("\r\n"), QLatin1String(" "));
    out.replace(u'\r', u' ');
    out.replace(u'\n', u' ');
    return out;
}

QString withoutLineBreaks(const QString& address)
{
    QString out = address;
    out.remove(u'\r');
    out.remove(u'\n');
    return out;
}

qsizetype base64Length(qsizetype bytes)
{
    return (bytes + 2) / 3 * 4;
}

// Shift_JIS text (already converted to full-width kana) cut into encoded words, each a complete
// ISO-2022-JP run that starts and ends in ASCII, each no longer than its limit.
std::vector<QByteArray> encodedWords(const QByteArray& sjis, qsizetype firstLimit, qsizetype nextLimit)
{
    const TPzConv conv;
    std::vector<QByteArray> words;
    const qsizetype overhead = kWordPrefix.size() + kWordSuffix.size();

    QByteArray chunk;
    qsizetype jisLen = 0; // ISO-2022-JP length of chunk, without its closing escape
    bool doubleByte = false;
    auto flush = [&] {
        words.push_back(kWordPrefix + TPzConv::B64Encode(conv.SJisToJis(chunk)) + kWordSuffix);
        chunk.clear();
        jisLen = 0;
        doubleByte = false;
    };

    const qsizetype n = sjis.size();
    for (qsizetype i = 0; i < n;) {
        const bool lead = TPzConv::IsLeadByte(static_cast<unsigned char>(sjis[i])) && i + 1 < n;
        const qsizetype charLen = lead ? 2 : 1;
        qsizetype newLen = jisLen + charLen + (lead != doubleByte ? 3 : 0);
        const qsizetype closing = lead ? 3 : 0;
        const qsizetype limit = words.empty() ? firstLimit : nextLimit;
        if (!chunk.isEmpty() && overhead + base64Length(newLen + closing) > limit) {
            flush();
            newLen = charLen + (lead ? 3 : 0);
        }
        chunk.append(sjis.mid(i, charLen));
        jisLen = newLen;
        doubleByte = lead;
        i += charLen;
    }
    if (!chunk.isEmpty())
        flush();
    return words;
}

QByteArray joinWords(const std::vector<QByteArray>& words)
{
    QByteArray out;
    for (const QByteArray& w : words) {
        if (!out.isEmpty())
            out.append(kFold);
        out.append(w);
    }
    return out;
}

bool isPrintableAscii(const QString& text)
{
    for (QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() > 0x7E)
            return false;
    return true;
}

// text folded before spaces so that its lines keep to the recommended length where a space
// allows and never pass the hard limit; used: what the first line holds before the text.
// Empty when a run without spaces cannot fit a line.
QByteArray foldAtSpaces(const QByteArray& text, qsizetype used)
{
    QByteArray out;
    qsizetype lineLen = used;
    qsizetype pos = 0;
    while (lineLen + text.size() - pos > kLineSoftLimit) {
        qsizetype cut = -1;
        for (qsizetype i = pos + 1; i < text.size() && lineLen + (i - pos) <= kLineSoftLimit; ++i)
            if (text[i] == ' ')
                cut = i;
        if (cut < 0)
            cut = text.indexOf(' ', pos + 1);
        if (cut < 0)
            break;
        if (lineLen + (cut - pos) > kLineHardLimit)
            return {};
        out.append(text.mid(pos, cut - pos));
        out.append(kCrlf);
        pos = cut;
        lineLen = 0;
    }
    if (lineLen + text.size() - pos > kLineHardLimit)
        return {};
    out.append(text.mid(pos));
    return out;
}

// The value of an unstructured header such as Subject: as it stands when it is printable ASCII
// (folded at spaces), otherwise as encoded words on folded lines.
QByteArray unstructuredValue(const QString& value, qsizetype nameLength)
{
    const qsizetype prefix = nameLength + 2; // "Name: "
    bool plain = isPrintableAscii(value) && !value.contains(QLatin1String("=?"));
    if (plain) {
        // A run without spaces longer than a line may be cannot be folded: encode it instead.
        for (const QString& word : value.split(u' '))
            if (prefix + word.size() + 1 > kLineHardLimit)
                plain = false;
    }
    if (!plain) {
        TPzConv conv;
        const QByteArray sjis = conv.ConvertKana(CodePage932::FromUnicode(value));
        return joinWords(encodedWords(sjis, kWordLineLimit - prefix, kWordLimit));
    }

    // Every word fits a line (checked above), so folding at spaces always succeeds here.
    return foldAtSpaces(value.toLatin1(), prefix);
}

bool isAtext(char c)
{
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return true;
    return QByteArrayView("!#$%&'*+-/=?^_`{|}~").contains(c);
}

// The display name as a phrase: unchanged when it is plain ASCII words, quoted when it holds
// other ASCII, and otherwise one encoded word (decoders keep the space between adjacent encoded
// words of a phrase, so a name is cut into several words only when one would not fit a line).
QByteArray displayNamePhrase(const QString& name, qsizetype maxWord)
{
    if (name.isEmpty())
        return {};
    const TPzConv conv;
    const QByteArray sjis = CodePage932::FromUnicode(name);
    bool hasLead = false;
    bool hasOther = false; // half-width kana or a control character
    for (qsizetype i = 0; i < sjis.size(); ++i) {
        const auto b = static_cast<unsigned char>(sjis[i]);
        if (TPzConv::IsLeadByte(b))
            hasLead = true;
        else if (b >= 0x7F || b < 0x20)
            hasOther = true;
    }
    if (hasLead || hasOther) {
        // Half-width kana alone are no ASCII either: they get the same encoded word.
        const QByteArray word = hasLead
                                    ? conv.MIMEHeaderEncode(sjis)
                                    : kWordPrefix + TPzConv::B64Encode(conv.SJisToJis(sjis)) + kWordSuffix;
        if (word.size() <= maxWord)
            return word;
        return joinWords(encodedWords(conv.ConvertKana(sjis), kWordLimit, kWordLimit));
    }

    bool atoms = sjis.front() != ' ' && sjis.back() != ' ';
    for (char c : sjis)
        if (c != ' ' && !isAtext(c))
            atoms = false;
    QByteArray phrase;
    if (atoms) {
        phrase = sjis;
    } else {
        phrase = "\"";
        for (char c : sjis) {
            if (c == '"' || c == '\\')
                phrase.append('\\');
            phrase.append(c);
        }
        phrase.append('"');
    }
    if (phrase.size() <= maxWord)
        return phrase;
    // Longer than a line may be: folded at its spaces (unfolding gives the same name back),
    // or, for a run without spaces too long for any line, as encoded words that fold between
    // each other.
    const QByteArray folded = foldAtSpaces(phrase, kLineHardLimit - maxWord);
    if (!folded.isEmpty())
        return folded;
    return joinWords(encodedWords(sjis, kWordLimit, kWordLimit));
}

qsizetype lastLineLength(const QByteArray& text)
{
    const qsizetype nl = text.lastIndexOf('\n');
    return nl < 0 ? text.size() : text.size() - nl - 1;
}

QByteArray addressList(const QStringList& addresses, qsizetype prefix)
{
    QByteArray out;
    qsizetype lineLen = prefix;
    for (const QString& a : addresses) {
        const QByteArray bytes = a.toUtf8();
        if (!out.isEmpty()) {
            out.append(',');
            ++lineLen;
            if (lineLen + 1 + bytes.size() > kLineSoftLimit) {
                out.append(kCrlf);
                lineLen = 0;
            }
            out.append(' ');
            ++lineLen;
        }
        out.append(bytes);
        lineLen += bytes.size();
    }
    return out;
}

QByteArray rfc5322Date(const QDateTime& date)
{
    static const char* const kDays[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const QDate d = date.date();
    const QTime t = date.time();
    const int offset = date.offsetFromUtc() / 60;
    const int absOffset = offset < 0 ? -offset : offset;
    return QString::asprintf("%s, %d %s %04d %02d:%02d:%02d %c%02d%02d", kDays[d.dayOfWeek() - 1], d.day(),
                             kMonths[d.month() - 1], d.year(), t.hour(), t.minute(), t.second(),
                             offset < 0 ? '-' : '+', absOffset / 60, absOffset % 60)
        .toLatin1();
}

QByteArray messageId(const QDateTime& date, const QString& domain)
{
    QByteArray right;
    for (QChar c : domain) {
        const char16_t u = c.unicode();
        if (u > 0x20 && u < 0x7F && !QByteArrayView("()<>[]:;@\\,\"").contains(static_cast<char>(u)))
            right.append(static_cast<char>(u));
    }
    if (right.isEmpty())
        right = "localhost";
    const quint64 nonce = QRandomGenerator::system()->generate64();
    return "<" + date.toUTC().toString(QStringLiteral("yyyyMMddHHmmsszzz")).toLatin1() + "." +
           QByteArray::number(nonce, 16) + "@" + right + ">";
}

// The body in ISO-2022-JP, each line ended by CRLF. A line longer than mail allows is cut
// between characters; a cut inside a double-byte run closes it and opens it again.
QByteArray bodyBytes(const QString& body)
{
    if (body.isEmpty())
        return {};
    QString text = body;
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(u'\r', u'\n');
    if (!text.endsWith(u'\n'))
        text.append(u'\n');
    text.replace(QLatin1String("\n"), QLatin1String("\r\n"));

    const TPzConv conv;
    const QByteArray jis = conv.SJisToJis(CodePage932::FromUnicode(text));

    const QByteArray toDouble("\x1b$B");
    const QByteArray toSingle("\x1b(B");
    QByteArray out;
    out.reserve(jis.size() + 16);
    for (const QByteArray& line : jis.split('\n')) {
        if (line.isEmpty())
            continue;                            // after the final CRLF
        if (line.size() - 1 <= kLineHardLimit) { // the line still holds its CR
            out.append(line);
            out.append('\n');
            continue;
        }
        const QByteArray content = line.left(line.size() - 1);
        QByteArray cur;
        bool curDouble = false;
        bool inDouble = false;
        for (qsizetype i = 0; i < content.size();) {
            if (content[i] == '\x1b' && i + 2 < content.size()) {
                inDouble = content.mid(i, 3) == toDouble;
                i += 3;
                continue;
            }
            const qsizetype len = inDouble && i + 1 < content.size() ? 2 : 1;
            const qsizetype cost = (inDouble != curDouble ? 3 : 0) + len + (inDouble ? 3 : 0);
            if (!cur.isEmpty() && cur.size() + cost > kLineHardLimit) {
                if (curDouble)
                    cur.append(toSingle);
                out.append(cur);
                out.append(kCrlf);
                cur.clear();
                curDouble = false;
            }
            if (inDouble != curDouble) {
                cur.append(inDouble ? toDouble : toSingle);
                curDouble = inDouble;
            }
            cur.append(content.mid(i, len));
            i += len;
        }
        if (curDouble)
            cur.append(toSingle);
        out.append(cur);
        out.append(kCrlf);
    }
    return out;
}

} // namespace

void TMailMessage::SetFromAddress(const QString& address)
{
    FFromAddress = withoutLineBreaks(address);
}
void TMailMessage::SetFromName(const QString& name)
{
    FFromName = joinLines(name);
}
void TMailMessage::SetReplyTo(const QString& address)
{
    FReplyTo = withoutLineBreaks(address);
}

void TMailMessage::AddRecipient(const QString& address)
{
    const QString a = withoutLineBreaks(address);
    if (!a.isEmpty())
        FRecipients.append(a);
}

void TMailMessage::SetSubject(const QString& subject)
{
    FSubject = joinLines(subject);
}
void TMailMessage::SetBody(const QString& body)
{
    FBody = body;
}
void TMailMessage::SetMailAgent(const QString& agent)
{
    FMailAgent = joinLines(agent);
}

QByteArray TMailMessage::Compose(const QDateTime& date, const QString& messageIdDomain) const
{
    if (!date.isValid())
        throw std::invalid_argument("mail date is not valid");

    const QByteArray body = bodyBytes(FBody);
    bool eightBit = false;
    for (char c : body)
        if (static_cast<unsigned char>(c) >= 0x80)
            eightBit = true;

    QByteArray h;
    h.append("MIME-Version: 1.0\r\n");

    QByteArray from("From: ");
    const QByteArray phrase = displayNamePhrase(FFromName, kLineHardLimit - from.size());
    const QByteArray address = FFromAddress.toUtf8();
    if (phrase.isEmpty()) {
        from.append(address);
    } else {
        from.append(phrase);
        from.append(lastLineLength(from) + 2 + address.size() + 1 > kLineSoftLimit ? kFold : QByteArray(" "));
        from.append('<' + address + '>');
    }
    h.append(from + kCrlf);

    if (!FReplyTo.isEmpty())
        h.append("Reply-To: " + FReplyTo.toUtf8() + kCrlf);
    if (!FRecipients.isEmpty())
        h.append("To: " + addressList(FRecipients, 4) + kCrlf);
    h.append("Subject: " + unstructuredValue(FSubject, 7) + kCrlf);
    h.append("Date: " + rfc5322Date(date) + kCrlf);
    h.append("Message-ID: " + messageId(date, messageIdDomain) + kCrlf);
    if (!FMailAgent.isEmpty())
        h.append("X-Mailer: " + unstructuredValue(FMailAgent, 8) + kCrlf);
    h.append("Content-Type: text/plain; charset=ISO-2022-JP\r\n");
    h.append(eightBit ? "Content-Transfer-Encoding: 8bit\r\n" : "Content-Transfer-Encoding: 7bit\r\n");

    return h + kCrlf + body;
}
