// The Japanese conversion on any bytes (as Shift_JIS) and any text (through a whole notice):
// it never crashes; ISO-2022-JP output opens and closes its double-byte runs in pairs; and a
// composed notice keeps every line within what mail allows and ends every line with CR LF.
#include "mail/MailMessage.h"
#include "mail/PzConv.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QTimeZone>
#include <cstdint>
#include <cstdlib>

namespace {

void CheckRuns(const QByteArray& jis)
{
    // Every run into double-byte mode is closed before the end.
    const qsizetype open = jis.count("\x1b$B");
    const qsizetype close = jis.count("\x1b(B");
    if (open != close)
        std::abort();
}

void CheckLines(const QByteArray& message)
{
    qsizetype start = 0;
    while (start < message.size()) {
        qsizetype end = message.indexOf('\n', start);
        if (end < 0)
            std::abort(); // the last line ends with CR LF too
        if (end == start || message[end - 1] != '\r')
            std::abort(); // a bare LF
        if (end - 1 - start > 998)
            std::abort();
        const qsizetype cr = message.indexOf('\r', start);
        if (cr >= 0 && cr < end - 1)
            std::abort(); // a bare CR
        start = end + 1;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const TPzConv conv;
    if (!bytes.contains('\x1b')) // escape sequences of the input itself pass through
        CheckRuns(conv.SJisToJis(bytes));
    conv.MIMEHeaderEncode(bytes);
    TPzConv separate;
    separate.SetJisKanaConvType(ktZenSepaDaku);
    separate.ConvertKana(bytes);

    // The same input as text in the parts of a notice: the first line the sender's name, the
    // second the subject, the rest the body.
    const QString text = QString::fromUtf8(bytes);
    const qsizetype first = text.indexOf(QLatin1Char('\n'));
    const qsizetype second = first < 0 ? -1 : text.indexOf(QLatin1Char('\n'), first + 1);
    TMailMessage message;
    message.SetFromAddress(QStringLiteral("register@example.jp"));
    message.SetFromName(text.left(first));
    message.SetSubject(first < 0 ? QString() : text.mid(first + 1, second < 0 ? -1 : second - first - 1));
    message.SetBody(second < 0 ? QString() : text.mid(second + 1));
    message.AddRecipient(QStringLiteral("parent@example.jp"));
    message.SetMailAgent(QStringLiteral("Tallyport"));
    CheckLines(message.Compose(QDateTime(QDate(2026, 12, 14), QTime(9, 0), QTimeZone(9 * 3600)),
                               QStringLiteral("example.jp")));
    return 0;
}
