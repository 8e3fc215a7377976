// Notices per second: 1,000 queued notices drained over one SMTP connection to a local
// aiosmtpd (tests/peers/smtp_server.py), side by side with Python's smtplib sending the same
// 1,000 composed messages over one connection to the same server. Ours includes what the
// drain does besides the wire: composing each notice from the templates, the ISO-2022-JP
// conversion and recording each outcome on its stamp record.
//
// Prints both rates (median of several rounds) and the ratio ours / smtplib, and for reference
// the rate of the SMTP client alone sending the precomposed messages.

#include "mail/MailMessage.h"
#include "mail/ThMailClients.h"
#include "records/DateTime.h"
#include "records/ThLockHolder.h"
#include "records/ThTimeRecorder.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

// Each round sends this many notices both ways; rates below are kNotices divided by the median
// seconds.
constexpr int kNotices = 1000;
// An odd count, so median() takes the true middle: of 9 sorted times, the fifth; rounds 0, 2, 4, 6
// and 8 run the drain first, the other four run smtplib first.
constexpr int kRounds = 9;
// Both the aiosmtpd server and the smtplib script run under this interpreter.
const char* const kPython = "/usr/bin/python3";

// Sends the messages of a file over one connection and prints the seconds it took, from the
// connect to the end of QUIT.
const char* const kSmtplibScript = R"PY(
import smtplib, sys, time
port = int(sys.argv[1])
messages = []
with open(sys.argv[2], "rb") as f:
    while True:
        head = f.readline()
        if not head:
            break
        sender, rcpts, size = head.rstrip(b"\n").split(b"\t")
        messages.append((sender.decode(), rcpts.decode().split(","), f.read(int(size))))
start = time.perf_counter()
s = smtplib.SMTP("127.0.0.1", port, timeout=30)
for sender, rcpts, data in messages:
    s.sendmail(sender, rcpts, data)
s.quit()
print("%.6f" % (time.perf_counter() - start))
)PY";

// The same subject and body templates go to the drain's recorder and to writeMessages, so smtplib
// sends what the drain composes.
const QString kSubject = QStringLiteral("【#IO#】#NAME#様 #DATE#(#WEEK#) #TIME#");
const QString kBody =
    QStringLiteral("#NAME#様（ID #ID#、#GROUP#）\r\n#DATE#（#WEEK#）#TIME# に#IO#しました。\r\n"
                   "このメールは送信専用です。\r\n");

// Owns the aiosmtpd child for the whole run; port stays 0 until Start reads the server's READY
// line.
struct Server
{
    QProcess process;
    int port = 0;

    // Fails if the process does not start within 10 s, exits early, or prints no "READY <port>"
    // line within 20 s; any other line is read and skipped.
    bool Start()
    {
        process.setProgram(QString::fromLatin1(kPython));
        process.setArguments({QStringLiteral(TALLYPORT_SOURCE_DIR "/tests/peers/smtp_server.py"),
                              QStringLiteral("--port"), QStringLiteral("0")});
        process.start();
        if (!process.waitForStarted(10000))
            return false;
        QDeadlineTimer deadline(20000);
        while (!deadline.hasExpired()) {
            // canReadLine is checked first because a line may already sit in the buffer, where
            // waitForReadyRead would wait for new data; the 200 ms wait keeps the loop returning
            // to the exit and deadline checks.
            if (process.canReadLine() || process.waitForReadyRead(200)) {
                const QByteArray line = process.readLine().trimmed();
                if (line.startsWith("READY ")) {
                    // mid(6) skips "READY ": "READY 40123" gives port 40123.
                    port = line.mid(6).toInt();
                    return true;
                }
            }
            if (process.state() == QProcess::NotRunning)
                return false;
        }
        return false;
    }

    // Asks the server to stop, and kills it if it has not ended within 5 s.
    ~Server()
    {
        if (process.state() != QProcess::NotRunning) {
            process.terminate();
            if (!process.waitForFinished(5000)) {
                process.kill();
                process.waitForFinished(5000);
            }
        }
    }
};

std::unique_ptr<TThTimeRecorder> makeRecorder(int port)
{
    auto recorder = std::make_unique<TThTimeRecorder>(kSubject, kBody);
    TThMailClientsImpl::Install(*recorder);
    TThConfigInfo& config = *recorder->ThConfigInfo();
    config.SetMailSubject(kSubject);
    config.SetMailContent(kBody);
    config.SetUseSendMailFlg(true);
    config.SetSmtpServer(QStringLiteral("127.0.0.1"));
    config.SetSmtpPortNo(port);
    config.SetSmtpSenderMailAddress(QStringLiteral("register@example.jp"));
    config.SetSmtpSenderName(QStringLiteral("入退室管理"));
    for (int i = 0; i < 50; ++i) {
        auto user = std::make_unique<TThUserInfo>();
        user->SetUserID(QStringLiteral("U%1").arg(i, 3, 10, QLatin1Char('0')));
        user->SetUserName(QStringLiteral("利用者 %1").arg(i));
        user->SetMail_1(QStringLiteral("user%1@example.jp").arg(i));
        recorder->ThUserInfoManager()->Add(std::move(user));
    }
    return recorder;
}

// Queues kNotices entry notices, each with its stamp record, a minute apart.
void queueNotices(TThTimeRecorder& recorder)
{
    // i / 1440.0 days is i minutes, so the 1,000 notices run from 07:00 to 23:39 of one day.
    const TDateTime start = DateTime::EncodeDateTime(2026, 12, 14, 7, 0);
    TThUserInfoManager& users = *recorder.ThUserInfoManager();
    for (int i = 0; i < kNotices; ++i) {
        // Users are taken in turn, i % 50, so each of the 50 gets 20 notices.
        const TThUserInfo& user = *users.GetItem(i % users.Count());
        const TDateTime t = start + i / 1440.0;
        auto w = std::make_unique<TThWorkTimeInfo>();
        w->SetUserID(user.UserID());
        w->SetWorkStartDateTime(t);
        recorder.ThWorkTimeInfoManager()->Add(std::move(w));
        // The stamp record added just above is where the drain records this notice's outcome,
        // which drainOnce counts.
        recorder.ReserveSendStampMail(user, t, smWorkStart);
    }
}

// Seconds for one drain of kNotices over one connection; negative on failure.
double drainOnce(int port)
{
    // A fresh recorder each round, so the queue is full again and no outcome is left from an
    // earlier round.
    auto recorder = makeRecorder(port);
    queueNotices(*recorder);
    // The drain runs with the recorder's mail lock held by this holder for the rest of the
    // function.
    TThLockHolder mail(recorder->MailLock());
    QElapsedTimer timer;
    timer.start();
    // The clock starts before the connect, as the smtplib script times from its connect to the end
    // of QUIT.
    if (!recorder->MailServerAuthAndConnect())
        return -1;
    recorder->SendMailFromReserveSendStampMailList();
    recorder->MailServerDisconnect();
    const double seconds = timer.nsecsElapsed() / 1e9;
    int sent = 0;
    // The round counts only if every one of the 1,000 records shows rsWorkStartSuccess; otherwise
    // it returns -1.
    for (const auto& w : *recorder->ThWorkTimeInfoManager())
        sent += w->ResultSendMail() == rsWorkStartSuccess;
    return sent == kNotices ? seconds : -1;
}

// The same notices as the drain composes them, for smtplib.
bool writeMessages(const QString& path)
{
    auto recorder = makeRecorder(0);
    queueNotices(*recorder);
    const TThConfigInfo& config = *recorder->ThConfigInfo();
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    // Walks the queue as queueNotices left it, building each message from the same templates,
    // keywords and sender settings.
    for (const auto& notice : *recorder->ThReserveSendStampMailList()) {
        const TThUserInfo& user = *notice->ThUserInfo();
        TMailMessage message;
        message.SetSubject(
            recorder->ReplaceMailKeyword(kSubject, user, notice->ThStampMode(), notice->ThWorkTime()));
        message.SetFromAddress(config.SmtpSenderMailAddress());
        message.SetFromName(config.SmtpSenderName());
        message.SetReplyTo(config.SmtpSenderMailAddress());
        message.AddRecipient(user.Mail_1());
        message.AddRecipient(user.Mail_2());
        message.SetBody(
            recorder->ReplaceMailKeyword(kBody, user, notice->ThStampMode(), notice->ThWorkTime()));
        message.SetMailAgent(QStringLiteral("Tallyport"));
        const QByteArray data = message.Compose(DateTime::CurrentDateTime(), QStringLiteral("example.jp"));
        // Each message is written as a line "from<TAB>recipients<TAB>size" followed by exactly
        // size bytes, so a body with line breaks cannot be mistaken for the next header; the
        // Python script and clientOnce both read this layout.
        f.write(message.EnvelopeFrom().toUtf8() + '\t' +
                message.Recipients().join(QLatin1Char(',')).toUtf8() + '\t' +
                QByteArray::number(data.size()) + '\n');
        f.write(data);
    }
    return true;
}

// Seconds for the SMTP client alone to send the precomposed messages over one connection.
double clientOnce(int port, const QString& messagesPath)
{
    QFile f(messagesPath);
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    struct Msg
    {
        QString from;
        QStringList rcpts;
        QByteArray data;
    };
    std::vector<Msg> messages;
    while (!f.atEnd()) {
        // Reads the header line, then exactly the byte count it names, which lands the file
        // position on the next header.
        const QList<QByteArray> head = f.readLine().trimmed().split('\t');
        messages.push_back({QString::fromUtf8(head.at(0)),
                            QString::fromUtf8(head.at(1)).split(QLatin1Char(',')),
                            f.read(head.at(2).toInt())});
    }
    // Times only the wire: no composing, conversion or recording, from Connect through Disconnect;
    // any exception from the client ends the measure with -1.
    SmtpClient client;
    client.SetHost(QStringLiteral("127.0.0.1"));
    client.SetPort(port);
    QElapsedTimer timer;
    timer.start();
    try {
        client.Connect();
        for (const Msg& m : messages)
            client.Send(m.from, m.rcpts, m.data);
        client.Disconnect();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "client failed: %s\n", e.what());
        return -1;
    }
    return timer.nsecsElapsed() / 1e9;
}

// Seconds smtplib took; negative on failure.
double smtplibOnce(int port, const QString& scriptPath, const QString& messagesPath)
{
    QProcess python;
    // Arguments follow the script: sys.argv[1] is the port, sys.argv[2] the messages file.
    python.start(QString::fromLatin1(kPython), {scriptPath, QString::number(port), messagesPath});
    // A run that fails or takes over 120 s is killed and reported as -1.
    if (!python.waitForFinished(120000) || python.exitCode() != 0) {
        std::fprintf(stderr, "smtplib failed: %s\n", python.readAllStandardError().constData());
        python.kill();
        python.waitForFinished(5000);
        return -1;
    }
    // The script prints seconds with six decimals; output that does not parse becomes 0, which
    // main rejects as a failed round.
    return python.readAllStandardOutput().trimmed().toDouble();
}

// Sorts a copy and takes the element at size / 2.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    Server server;
    if (!server.Start()) {
        std::fprintf(stderr, "aiosmtpd did not start\n");
        return 1;
    }
    QTemporaryDir dir;
    const QString scriptPath = dir.filePath(QStringLiteral("send.py"));
    const QString messagesPath = dir.filePath(QStringLiteral("messages.bin"));
    {
        QFile script(scriptPath);
        if (!script.open(QIODevice::WriteOnly) || script.write(kSmtplibScript) < 0 ||
            !writeMessages(messagesPath)) {
            std::fprintf(stderr, "cannot write the smtplib input\n");
            return 1;
        }
    }

    std::vector<double> ours;
    std::vector<double> theirs;
    std::vector<double> client;
    for (int round = 0; round < kRounds; ++round) {
        // Alternate who goes first, so that drift in the machine's load favours neither.
        double a;
        double b;
        if (round % 2 == 0) {
            a = drainOnce(server.port);
            b = smtplibOnce(server.port, scriptPath, messagesPath);
        } else {
            b = smtplibOnce(server.port, scriptPath, messagesPath);
            a = drainOnce(server.port);
        }
        // The client-alone send runs after each pair and only feeds the reference line.
        client.push_back(clientOnce(server.port, messagesPath));
        if (a <= 0 || b <= 0) {
            std::fprintf(stderr, "round %d failed (ours %.3f s, smtplib %.3f s)\n", round, a, b);
            return 1;
        }
        ours.push_back(a);
        theirs.push_back(b);
    }
    // For example, a median of 0.5 s gives 1,000 / 0.5 = 2,000 notices per second.
    const double oursRate = kNotices / median(ours);
    const double theirRate = kNotices / median(theirs);
    std::printf("mail drain, %d notices over one connection to aiosmtpd (median of %d rounds)\n", kNotices,
                kRounds);
    std::printf("  tallyport drain : %8.1f notices/s\n", oursRate);
    std::printf("  (SMTP client alone, precomposed: %8.1f messages/s)\n", kNotices / median(client));
    std::printf("  python smtplib  : %8.1f messages/s\n", theirRate);
    // Above 1.00 the drain, with all its extra work, outran smtplib.
    std::printf("  ratio tallyport/smtplib: %.2f (target >= 1.00)\n", oursRate / theirRate);
    return 0;
}
