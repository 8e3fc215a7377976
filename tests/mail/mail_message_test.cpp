// Composition of a notice message, checked on the bytes and by an independent decoder
// (Python's email package) the way a mail program reads it.
#include "TestGuards.h"
#include "mail/MailMessage.h"
#include "mail/PzConv.h"
#include "records/CodePage932.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimeZone>
#include <gtest/gtest.h>
#include <optional>
#include <stdexcept>

namespace {

// The script reads the message file named by its first argument under email.policy.default and
// prints one JSON object. It holds the header names, the decoded subject, the first From name and
// address with the From count, the Reply-To and To address lists, the content type, charset,
// transfer encoding, MIME version, mailer, the date in ISO form, the Message-ID and the body with
// CRLF turned to LF. It also lists the class name of every defect found in the message and in each
// header. ensure_ascii keeps the output ASCII whatever encoding the process uses.
const char* const kDecoder = R"PY(
import sys, json, email, email.policy
with open(sys.argv[1], 'rb') as f:
    data = f.read()
m = email.message_from_bytes(data, policy=email.policy.default)
def addrs(name):
    h = m[name]
    return [a.addr_spec for a in h.addresses] if h is not None else []
frm = m['from']
defects = [type(d).__name__ for d in m.defects]
for k, v in m.items():
    defects += [k + ':' + type(d).__name__ for d in getattr(v, 'defects', ())]
out = {
    'keys': list(m.keys()),
    'subject': str(m['subject']),
    'from_name': frm.addresses[0].display_name if frm is not None and frm.addresses else None,
    'from_count': len(frm.addresses) if frm is not None else 0,
    'from_addr': frm.addresses[0].addr_spec if frm is not None and frm.addresses else None,
    'reply_to': addrs('reply-to'),
    'to': addrs('to'),
    'content_type': m.get_content_type(),
    'charset': m.get_content_charset(),
    'cte': str(m['content-transfer-encoding']),
    'mime': str(m['mime-version']),
    'mailer': str(m['x-mailer']),
    'date': m['date'].datetime.isoformat() if m['date'] is not None else None,
    'message_id': str(m['message-id']),
    'body': m.get_content().replace('\r\n', '\n'),
    'defects': defects,
}
print(json.dumps(out, ensure_ascii=True))
)PY";

// The message as Python's email package decodes it.
QJsonObject decode(const QByteArray& message)
{
    // The folder and the message file in it are removed when dir goes out of scope, after Python
    // has finished.
    QTemporaryDir dir;
    if (!dir.isValid()) {
        ADD_FAILURE() << "no temporary folder";
        return {};
    }
    const QString path = dir.filePath(QStringLiteral("message.eml"));
    QFile file(path);
    // Every failure returns an empty object after a non-fatal failure. The caller's field checks
    // then fail as well, instead of stopping the test.
    if (!file.open(QIODevice::WriteOnly) || file.write(message) != message.size()) {
        ADD_FAILURE() << "cannot write " << path.toStdString();
        return {};
    }
    file.close();

    // The script is passed with -c, so the message path becomes sys.argv[1].
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"), QString::fromLatin1(kDecoder), path});
    // After 30 seconds the process is killed and waited for, so it is not left running when the
    // QProcess is destroyed.
    if (!python.waitForFinished(30000)) {
        python.kill();
        python.waitForFinished(5000);
        ADD_FAILURE() << "/usr/bin/python3 did not run or did not finish: "
                      << python.errorString().toStdString();
        return {};
    }
    // Standard error is read before the exit code is checked, so a Python traceback appears in the
    // failure message.
    const QByteArray err = python.readAllStandardError();
    if (python.exitCode() != 0) {
        ADD_FAILURE() << "decoder failed: " << err.toStdString();
        return {};
    }
    // Output that is not a JSON object gives an empty object, so the field checks fail.
    return QJsonDocument::fromJson(python.readAllStandardOutput()).object();
}

// A value that is not an array gives an empty list.
QStringList strings(const QJsonValue& v)
{
    QStringList out;
    for (const QJsonValue& e : v.toArray())
        out.append(e.toString());
    return out;
}

// Compose takes the date from its caller, so a fixed date with a +09:00 offset makes the Date
// field predictable.
QDateTime noticeDate()
{
    return QDateTime(QDate(2026, 12, 14), QTime(9, 5, 7), QTimeZone(9 * 3600));
}

// The header runs up to and including the CRLF of its last field, without the blank line.
QByteArray headerOf(const QByteArray& message)
{
    return message.left(message.indexOf("\r\n\r\n") + 2);
}
// The body starts after the blank line that ends the header.
QByteArray bodyOf(const QByteArray& message)
{
    return message.mid(message.indexOf("\r\n\r\n") + 4);
}

// Header lines with their continuation lines joined: one entry per field.
QList<QByteArray> headerFields(const QByteArray& message)
{
    QList<QByteArray> fields;
    // Splitting on LF leaves each line's CR in place. The last piece, after the final LF, is empty
    // and is skipped.
    for (const QByteArray& line : headerOf(message).split('\n')) {
        if (line.isEmpty())
            continue;
        // A continuation line is joined to the field before it. Dropping that field's trailing CR
        // keeps the continuation's leading space, and the joined field ends with the
        // continuation's own CR. That is why the expected fields in the tests end in "\r".
        if ((line.startsWith(' ') || line.startsWith('\t')) && !fields.isEmpty()) {
            fields.back().chop(1); // unfold: drop the CR of the folded line
            fields.back().append(line);
        } else {
            fields.append(line);
        }
    }
    return fields;
}

// Every line ends with CRLF, no line is longer than mail allows, every byte is 7-bit, every
// encoded word holds a complete ISO-2022-JP run, and those of the subject are short enough.
void expectWellFormed(const QByteArray& message)
{
    // ASSERT here leaves only this helper, which returns void, and the caller's own checks still
    // run.
    ASSERT_TRUE(message.contains("\r\n\r\n"));
    EXPECT_TRUE(message.endsWith("\r\n"));
    const QList<QByteArray> lines = message.split('\n');
    // The last piece after the final LF is skipped; the endsWith check above already covers the
    // message ending.
    for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
        const QByteArray& line = lines[i];
        ASSERT_TRUE(line.endsWith('\r')) << "bare LF in line " << i;
        EXPECT_FALSE(line.left(line.size() - 1).contains('\r')) << "bare CR in line " << i;
        // The 998 limit counts characters before the CR LF.
        EXPECT_LE(line.size() - 1, 998) << "line " << i;
    }
    for (char c : message)
        EXPECT_LT(static_cast<unsigned char>(c), 0x80);

    // Group 1 captures the Base64 text of each ISO-2022-JP encoded word.
    static const QRegularExpression word(QStringLiteral(R"(=\?ISO-2022-JP\?B\?([A-Za-z0-9+/=]*)\?=)"));
    bool inSubject = false;
    for (const QByteArray& rawLine : headerOf(message).split('\n')) {
        const QString line = QString::fromLatin1(rawLine).chopped(rawLine.endsWith('\r') ? 1 : 0);
        // Continuation lines start with a space and keep the subject flag of the line that began
        // their field.
        if (!line.startsWith(u' '))
            inSubject = line.startsWith(QLatin1String("Subject:"));
        bool hasWord = false;
        for (auto it = word.globalMatch(line); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            hasWord = true;
            if (inSubject) {
                // 75 characters is the most an encoded word may take.
                EXPECT_LE(m.capturedLength(0), 75) << m.captured(0).toStdString();
            }
            const QByteArray run = QByteArray::fromBase64(m.captured(1).toLatin1());
            const qsizetype lastEscape = run.lastIndexOf('\x1b');
            // The last escape in a decoded word must return to ASCII, so every word decodes on its
            // own without state from the word before.
            if (lastEscape >= 0) {
                EXPECT_EQ(run.mid(lastEscape, 3), QByteArray("\x1b(B")) << "encoded word ends outside ASCII";
            }
        }
        if (hasWord && inSubject) {
            // Any subject line that carries an encoded word must fit in 76 characters, the folding
            // space included.
            EXPECT_LE(line.size(), 76) << line.toStdString();
        }
    }
}

// The body mixes a full-width blank, half-width kana and a last line without a line break. The
// test expects the kana back in full width and a final line break added.
TMailMessage noticeMessage()
{
    TMailMessage msg;
    msg.SetFromAddress(QStringLiteral("front@example.com"));
    msg.SetFromName(QStringLiteral("受付システム"));
    msg.SetReplyTo(QStringLiteral("front@example.com"));
    msg.AddRecipient(QStringLiteral("taro@example.com"));
    msg.AddRecipient(QStringLiteral("taro.keitai@example.jp"));
    msg.SetSubject(QStringLiteral("【入退室通知】山田 太郎さんが入室しました"));
    msg.SetBody(QStringLiteral("山田 太郎 さん（営業部）\n"
                               "2026/12/14 09:05 (月) に入室しました。\n"
                               "\n"
                               "ID: 0001  ｶﾞｲﾀﾞﾝｽ室\n"
                               "このメールは Tallyport から送信されています"));
    msg.SetMailAgent(QStringLiteral("Tallyport"));
    return msg;
}

} // namespace

TEST(MailMessageTest, NoticeDecodesToTheJapaneseText)
{
    const TMailMessage msg = noticeMessage();
    const QByteArray message = msg.Compose(noticeDate(), QStringLiteral("example.com"));
    expectWellFormed(message);
    // The check expects MIME-Version as the first header field.
    EXPECT_TRUE(message.startsWith("MIME-Version: 1.0\r\n"));

    const QJsonObject d = decode(message);
    EXPECT_EQ(d[QStringLiteral("subject")].toString(),
              QStringLiteral("【入退室通知】山田 太郎さんが入室しました"));
    EXPECT_EQ(d[QStringLiteral("from_name")].toString(), QStringLiteral("受付システム"));
    EXPECT_EQ(d[QStringLiteral("from_addr")].toString(), QStringLiteral("front@example.com"));
    EXPECT_EQ(strings(d[QStringLiteral("reply_to")]), QStringList{QStringLiteral("front@example.com")});
    EXPECT_EQ(strings(d[QStringLiteral("to")]),
              (QStringList{QStringLiteral("taro@example.com"), QStringLiteral("taro.keitai@example.jp")}));
    // The decoded body differs from the input only by full-width kana and a trailing line break.
    EXPECT_EQ(d[QStringLiteral("body")].toString(),
              QStringLiteral("山田 太郎 さん（営業部）\n"
                             "2026/12/14 09:05 (月) に入室しました。\n"
                             "\n"
                             "ID: 0001  ガイダンス室\n"
                             "このメールは Tallyport から送信されています\n"));
    EXPECT_EQ(d[QStringLiteral("content_type")].toString(), QStringLiteral("text/plain"));
    EXPECT_EQ(d[QStringLiteral("charset")].toString(), QStringLiteral("iso-2022-jp"));
    EXPECT_EQ(d[QStringLiteral("cte")].toString(), QStringLiteral("7bit"));
    EXPECT_EQ(d[QStringLiteral("mime")].toString(), QStringLiteral("1.0"));
    EXPECT_EQ(d[QStringLiteral("mailer")].toString(), QStringLiteral("Tallyport"));
    // The date keeps its +09:00 offset; it is not converted to UTC.
    EXPECT_EQ(d[QStringLiteral("date")].toString(), QStringLiteral("2026-12-14T09:05:07+09:00"));
    EXPECT_TRUE(strings(d[QStringLiteral("defects")]).isEmpty())
        << strings(d[QStringLiteral("defects")]).join(u' ').toStdString();

    // The body travels as the converter's ISO-2022-JP text itself, not Base64.
    const TPzConv conv;
    EXPECT_EQ(bodyOf(message), conv.SJisToJis(CodePage932::FromUnicode(
                                   msg.Body().replace(u'\n', QLatin1String("\r\n")) + "\r\n")));
    // A short sender name is the converter's one encoded word.
    EXPECT_TRUE(message.contains(
        QByteArray("\r\nFrom: " + conv.MIMEHeaderEncode(CodePage932::FromUnicode(msg.FromName())) +
                   " <front@example.com>\r\n")));
    // The envelope sender is the From address alone, without the display name.
    EXPECT_EQ(msg.EnvelopeFrom(), QStringLiteral("front@example.com"));
}

TEST(MailMessageTest, LongAndMixedHeadersSplitIntoWholeWords)
{
    struct Case
    {
        QString subject;
        QString name;
        QString expectedSubject;
        QString expectedName;
    };
    // These cases are: a long Japanese subject and name that need several words; half-width kana,
    // where the mark after the kana that takes none stays a separate character; ASCII mixed with
    // Japanese; and 120- and 120-character texts that must be split into whole words.
    const Case cases[] = {
        {QStringLiteral("【入退室通知】営業部 第二課 山田 太郎さんが 2026/12/14 09:05 (月) "
                        "に入室しました。ご確認ください。"),
         QStringLiteral("株式会社タリーポート 本社 総務部 受付入退室管理システム"),
         QStringLiteral("【入退室通知】営業部 第二課 山田 太郎さんが 2026/12/14 09:05 (月) "
                        "に入室しました。ご確認ください。"),
         QStringLiteral("株式会社タリーポート 本社 総務部 受付入退室管理システム")},
        {QStringLiteral("ｶﾞｯｺｳ ﾊﾟｿｺﾝ室 ｱﾞ"), QStringLiteral("ﾀﾘｰﾎﾟｰﾄ"),
         QStringLiteral("ガッコウ パソコン室 ア゛"), QStringLiteral("タリーポート")},
        {QStringLiteral("Entry notice: 山田"), QStringLiteral("Front desk 受付"),
         QStringLiteral("Entry notice: 山田"), QStringLiteral("Front desk 受付")},
        {QString(QStringLiteral("入")).repeated(120), QString(QStringLiteral("漢字a")).repeated(40),
         QString(QStringLiteral("入")).repeated(120), QString(QStringLiteral("漢字a")).repeated(40)},
    };
    for (const Case& c : cases) {
        TMailMessage msg;
        msg.SetFromAddress(QStringLiteral("front@example.com"));
        msg.SetFromName(c.name);
        msg.AddRecipient(QStringLiteral("taro@example.com"));
        msg.SetSubject(c.subject);
        msg.SetBody(QStringLiteral("本文"));
        const QByteArray message = msg.Compose(noticeDate(), QStringLiteral("example.com"));
        expectWellFormed(message);
        const QJsonObject d = decode(message);
        EXPECT_EQ(d[QStringLiteral("subject")].toString(), c.expectedSubject);
        EXPECT_EQ(d[QStringLiteral("from_name")].toString(), c.expectedName);
        EXPECT_EQ(d[QStringLiteral("from_addr")].toString(), QStringLiteral("front@example.com"));
        EXPECT_TRUE(strings(d[QStringLiteral("defects")]).isEmpty())
            << strings(d[QStringLiteral("defects")]).join(u' ').toStdString();
    }
}

TEST(MailMessageTest, AsciiHeaders)
{
    struct Case
    {
        QString name;
        QString subject;
        QByteArray fromLine;    // expected From field, empty: not checked
        QByteArray subjectLine; // expected Subject field (continuations joined), empty: not checked
    };
    const QString longSubject = QStringLiteral(
        "Entry notice for Taro Yamada of the sales department, second section, on 2026/12/14 at 09:05");
    // A name with a comma must be quoted, and quotes and backslashes inside it escaped. An empty
    // name leaves the bare address. A subject that looks like an encoded word must decode to its
    // literal text.
    const Case cases[] = {
        {QStringLiteral("Tallyport"), QStringLiteral("Entry notice"), "From: Tallyport <front@example.com>\r",
         "Subject: Entry notice\r"},
        {QStringLiteral("Front Desk"), longSubject, "From: Front Desk <front@example.com>\r",
         "Subject: " + longSubject.toLatin1() + "\r"},
        {QStringLiteral("Tallyport, Front Desk"), QStringLiteral("a"),
         "From: \"Tallyport, Front Desk\" <front@example.com>\r", ""},
        {QStringLiteral("Desk \"A\" \\ B"), QStringLiteral("a"),
         "From: \"Desk \\\"A\\\" \\\\ B\" <front@example.com>\r", ""},
        {QString(), QStringLiteral("=?ISO-2022-JP?B?GyRCJUYlOSVIGyhC?="), "From: front@example.com\r", ""},
        // Names longer than a line may be, as words and as a quoted string: folded at their
        // spaces instead of one line over the limit.
        {QStringLiteral("Front Desk ").repeated(100).trimmed(), QStringLiteral("a"), "", ""},
        {QStringLiteral("\"Desk\", ").repeated(150), QStringLiteral("a"), "", ""},
    };
    for (const Case& c : cases) {
        TMailMessage msg;
        msg.SetFromAddress(QStringLiteral("front@example.com"));
        msg.SetFromName(c.name);
        msg.AddRecipient(QStringLiteral("taro@example.com"));
        msg.SetSubject(c.subject);
        const QByteArray message = msg.Compose(noticeDate(), QStringLiteral("example.com"));
        expectWellFormed(message);
        const QList<QByteArray> fields = headerFields(message);
        if (!c.fromLine.isEmpty()) {
            // headerFields joins continuation lines, so a field folded over several lines still
            // compares as one entry.
            EXPECT_TRUE(fields.contains(c.fromLine)) << c.name.toStdString();
        }
        if (!c.subjectLine.isEmpty()) {
            EXPECT_TRUE(fields.contains(c.subjectLine)) << c.subject.toStdString();
        }
        const QJsonObject d = decode(message);
        EXPECT_EQ(d[QStringLiteral("subject")].toString(), c.subject);
        // Exactly one From address must come out, so a comma or quote in the name is never read as
        // a second address.
        EXPECT_EQ(d[QStringLiteral("from_count")].toInt(), 1) << c.name.toStdString();
        EXPECT_EQ(d[QStringLiteral("from_name")].toString(), c.name);
        EXPECT_EQ(d[QStringLiteral("from_addr")].toString(), QStringLiteral("front@example.com"));
    }
}

TEST(MailMessageTest, LineBreaksNeverStartAHeader)
{
    // A CR LF followed by text shaped like a header field is appended to each value in turn.
    const QString inject = QStringLiteral("\r\nBcc: evil@example.net");
    struct Case
    {
        const char* what;
        QString subject;
        QString name;
        QString from;
        QString to;
        QString expectedSubject;
    };
    // In the subject a line break becomes one space: CR LF, LF alone and CR alone each give a
    // single space. Where the break is in another field, the subject must come through unchanged.
    const Case cases[] = {
        {"Japanese subject", QStringLiteral("入室") + inject, QStringLiteral("受付"),
         QStringLiteral("front@example.com"), QStringLiteral("taro@example.com"),
         QStringLiteral("入室 Bcc: evil@example.net")},
        {"ASCII subject, LF only", QStringLiteral("Entry\nBcc: evil@example.net"), QStringLiteral("Desk"),
         QStringLiteral("front@example.com"), QStringLiteral("taro@example.com"),
         QStringLiteral("Entry Bcc: evil@example.net")},
        {"ASCII name", QStringLiteral("Entry"), QStringLiteral("Desk") + inject,
         QStringLiteral("front@example.com"), QStringLiteral("taro@example.com"), QStringLiteral("Entry")},
        {"Japanese name, CR only", QStringLiteral("Entry"), QStringLiteral("受付\rBcc: evil@example.net"),
         QStringLiteral("front@example.com"), QStringLiteral("taro@example.com"), QStringLiteral("Entry")},
        {"sender address", QStringLiteral("Entry"), QStringLiteral("Desk"),
         QStringLiteral("front@example.com") + inject, QStringLiteral("taro@example.com"),
         QStringLiteral("Entry")},
        {"recipient address", QStringLiteral("Entry"), QStringLiteral("Desk"),
         QStringLiteral("front@example.com"), QStringLiteral("taro@example.com") + inject,
         QStringLiteral("Entry")},
    };
    for (const Case& c : cases) {
        TMailMessage msg;
        msg.SetFromAddress(c.from);
        msg.SetFromName(c.name);
        msg.SetReplyTo(c.from);
        msg.AddRecipient(c.to);
        msg.SetSubject(c.subject);
        // The mail agent and the domain passed to Compose also carry the line break, so every
        // field is tried in every case.
        msg.SetMailAgent(QStringLiteral("Tallyport") + inject);
        msg.SetBody(QStringLiteral("本文"));
        const QByteArray message = msg.Compose(noticeDate(), QStringLiteral("example.com") + inject);
        expectWellFormed(message);
        // Because folded lines are joined first, text after a break counts as its own field only
        // if Compose really started a new line there.
        for (const QByteArray& field : headerFields(message))
            EXPECT_FALSE(field.startsWith("Bcc")) << c.what;
        // The envelope values passed on to SMTP must carry no line break either.
        EXPECT_FALSE(msg.EnvelopeFrom().contains(u'\r') || msg.EnvelopeFrom().contains(u'\n')) << c.what;
        for (const QString& r : msg.Recipients())
            EXPECT_FALSE(r.contains(u'\r') || r.contains(u'\n')) << c.what;

        const QJsonObject d = decode(message);
        EXPECT_FALSE(strings(d[QStringLiteral("keys")]).contains(QStringLiteral("Bcc"), Qt::CaseInsensitive))
            << c.what;
        EXPECT_EQ(d[QStringLiteral("subject")].toString(), c.expectedSubject) << c.what;
        // Exactly one To address must remain, so text after a break in a recipient must not add a
        // second one.
        EXPECT_EQ(strings(d[QStringLiteral("to")]).size(), 1) << c.what;
    }
}

TEST(MailMessageTest, BodyLines)
{
    const TPzConv conv;
    // Any line-break convention becomes CRLF; a lone dot line stays for the SMTP client to stuff.
    TMailMessage msg;
    msg.SetFromAddress(QStringLiteral("front@example.com"));
    msg.AddRecipient(QStringLiteral("taro@example.com"));
    // The input has CR LF, a lone CR, a lone LF, a line holding just a dot and a last line without
    // a break.
    msg.SetBody(QStringLiteral("一行目\r\n二行目\rthree\n.\n末尾は漢字"));
    QByteArray message = msg.Compose(noticeDate(), QStringLiteral("example.com"));
    expectWellFormed(message);
    // Each break becomes CR LF, a final CR LF is added and the dot line is kept unchanged.
    EXPECT_EQ(bodyOf(message), conv.SJisToJis(CodePage932::FromUnicode(
                                   QStringLiteral("一行目\r\n二行目\r\nthree\r\n.\r\n末尾は漢字\r\n"))));
    EXPECT_EQ(decode(message)[QStringLiteral("body")].toString(),
              QStringLiteral("一行目\n二行目\nthree\n.\n末尾は漢字\n"));

    // No body: the message ends with the blank line after the header.
    msg.SetBody(QString());
    message = msg.Compose(noticeDate(), QStringLiteral("example.com"));
    // With an empty body, the Content-Transfer-Encoding field is the last field and the message
    // ends with the blank line.
    EXPECT_TRUE(message.endsWith("Content-Transfer-Encoding: 7bit\r\n\r\n"));

    // A line too long for mail is cut between characters; each piece returns to ASCII.
    const QString longLine = QString(QStringLiteral("漢字かな")).repeated(200) + QStringLiteral("abc") +
                             QString(QStringLiteral("x")).repeated(1200);
    // A line of exactly 998 characters sits at the limit and must not be cut.
    const QString fitting = QString(QStringLiteral("y")).repeated(998);
    msg.SetBody(longLine + u'\n' + fitting);
    message = msg.Compose(noticeDate(), QStringLiteral("example.com"));
    expectWellFormed(message);
    const QList<QByteArray> lines = bodyOf(message).split('\n');
    // The long line must become at least three pieces; together with the fitting line, the split
    // yields more than three.
    EXPECT_GT(lines.size(), 3);
    for (const QByteArray& line : lines) {
        const qsizetype lastEscape = line.lastIndexOf('\x1b');
        if (lastEscape >= 0) {
            EXPECT_EQ(line.mid(lastEscape, 3), QByteArray("\x1b(B"));
        }
    }
    EXPECT_TRUE(bodyOf(message).endsWith(QByteArray("\r\n" + fitting.toLatin1() + "\r\n")));
    QString decoded = decode(message)[QStringLiteral("body")].toString();
    EXPECT_TRUE(decoded.endsWith(u'\n' + fitting + u'\n'));
    // Dropping the fitting line and its two line breaks, then every remaining line break, must
    // give back the long line. Cutting therefore adds nothing but line breaks.
    decoded.chop(fitting.size() + 2);
    EXPECT_EQ(decoded.remove(u'\n'), longLine);

    // IBM extension kanji travel as their NEC-selected codes: still 7-bit.
    msg.SetBody(QStringLiteral("髙橋"));
    message = msg.Compose(noticeDate(), QStringLiteral("example.com"));
    EXPECT_TRUE(message.contains("\r\nContent-Transfer-Encoding: 7bit\r\n"));
    // The user-defined area of the code page has no 7-bit form: its 8-bit bytes are declared.
    msg.SetBody(QStringLiteral("\uE0BC")); // F140
    message = msg.Compose(noticeDate(), QStringLiteral("example.com"));
    EXPECT_TRUE(message.contains("\r\nContent-Transfer-Encoding: 8bit\r\n"));
}

TEST(MailMessageTest, DateAndMessageId)
{
    // The Japanese locale is in force only while composing and is reset before the checks, so the
    // English day and month names in Date must not depend on the locale.
    std::optional<LocaleGuard> japanese(std::in_place, QLocale(QLocale::Japanese, QLocale::Japan));
    TMailMessage msg;
    msg.SetFromAddress(QStringLiteral("front@example.com"));
    msg.AddRecipient(QStringLiteral("taro@example.com"));

    const QDateTime east(QDate(2026, 12, 14), QTime(15, 28, 22), QTimeZone(9 * 3600));
    // A negative offset of 3 h 30 min is written as -0330.
    const QDateTime west(QDate(2027, 2, 27), QTime(23, 59, 0), QTimeZone(-(3 * 3600 + 30 * 60)));
    const QByteArray a = msg.Compose(east, QStringLiteral("example.com"));
    const QByteArray b = msg.Compose(west, QStringLiteral("example.com"));
    japanese.reset();

    EXPECT_TRUE(headerFields(a).contains("Date: Mon, 14 Dec 2026 15:28:22 +0900\r"));
    EXPECT_TRUE(headerFields(b).contains("Date: Sat, 27 Feb 2027 23:59:00 -0330\r"));
    EXPECT_EQ(decode(b)[QStringLiteral("date")].toString(), QStringLiteral("2027-02-27T23:59:00-03:30"));

    // The ID part allows printable ASCII except '<' and '>', and must end in the domain given to
    // Compose.
    static const QRegularExpression id(QStringLiteral(R"(\r\nMessage-ID: (<[!-;=?-~]+@example\.com>)\r\n)"));
    const QRegularExpressionMatch ma = id.match(QString::fromLatin1(a));
    const QRegularExpressionMatch ma2 =
        id.match(QString::fromLatin1(msg.Compose(east, QStringLiteral("example.com"))));
    ASSERT_TRUE(ma.hasMatch());
    ASSERT_TRUE(ma2.hasMatch());
    // Two compositions at the same moment must still get different IDs.
    EXPECT_NE(ma.captured(1), ma2.captured(1));

    // An invalid date-time is refused with std::invalid_argument instead of producing a Date
    // field.
    EXPECT_THROW(msg.Compose(QDateTime(), QStringLiteral("example.com")), std::invalid_argument);
}
