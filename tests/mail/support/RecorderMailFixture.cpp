#include "RecorderMailFixture.h"

#include "mail/ThMailClients.h"
#include "records/DateTime.h"
#include "records/ThLockHolder.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QTcpServer>
#include <QThread>
#include <QTimer>
#include <vector>

namespace RecorderMail {

namespace {

const char* const kPython = "/usr/bin/python3";

} // namespace

QString SourcePath(const QString& relative)
{
    // TALLYPORT_SOURCE_DIR is a string-literal macro joined at compile time, so the result does
    // not depend on the working directory the test runs in.
    return QStringLiteral(TALLYPORT_SOURCE_DIR "/") + relative;
}

QString SubjectTemplate()
{
    return QStringLiteral("【#IO#】#name#様 #DATE#(#WEEK#) #TIME#");
}

QString BodyTemplate()
{
    return QStringLiteral("#NAME#様（ID #ID#、#GROUP#）\r\n"
                          "#DATE#（#WEEK#）#TIME# に#IO#しました。\r\n"
                          "このメールは送信専用です。\r\n");
}

std::unique_ptr<TThTimeRecorder> MakeRecorder(int smtpPort, int replyTimeoutMs)
{
    auto recorder = std::make_unique<TThTimeRecorder>(SubjectTemplate(), BodyTemplate());
    TThConfigInfo& config = *recorder->ThConfigInfo();
    config.SetMailSubject(SubjectTemplate());
    config.SetMailContent(BodyTemplate());
    config.SetUseSendMailFlg(true);
    config.SetSmtpServer(QStringLiteral("127.0.0.1"));
    config.SetSmtpPortNo(smtpPort);
    config.SetSmtpSenderMailAddress(QStringLiteral("register@example.jp"));
    config.SetSmtpSenderName(QStringLiteral("入退室管理"));
    // No SSL, AUTH, POP before SMTP or retries: one plain SMTP attempt per notice, which the test
    // servers' event logs can then check exactly.
    config.SetSmtpUseSSLFlg(false);
    config.SetUseSMTPAuthFlg(false);
    config.SetUsePopBeforeSmtpFlg(false);
    config.SetSendRetryMailFlg(false);
    // The reply time-out lives on the recorder's mail-client implementation, not in the config; a
    // small value such as the default 3000 ms keeps runs against silent servers inside the thread
    // bound.
    TThMailClientsImpl::Of(*recorder).SetReplyTimeout(replyTimeoutMs);
    return recorder;
}

TThUserInfo& AddUser(TThTimeRecorder& recorder, const QString& id, const QString& name, const QString& mail1,
                     const QString& mail2)
{
    auto user = std::make_unique<TThUserInfo>();
    user->SetUserID(id);
    user->SetUserName(name);
    user->SetGroupID(0);
    user->SetCardID(QStringLiteral("CARD-") + id);
    user->SetMail_1(mail1);
    user->SetMail_2(mail2);
    TThUserInfoManager& users = *recorder.ThUserInfoManager();
    // Add's result goes straight to GetItem to reach the object the manager now owns, so the
    // reference is to the stored user, not to the local pointer.
    return *users.GetItem(users.Add(std::move(user)));
}

TThWorkTimeInfo* FindRecord(TThTimeRecorder& recorder, const QString& userID, TDateTime entry)
{
    TThWorkTimeInfoManager& works = *recorder.ThWorkTimeInfoManager();
    // Searching from the highest index down returns the last-added match when several records
    // share user and entry time.
    for (int i = works.Count() - 1; i >= 0; --i)
        if (works.GetItem(i)->UserID() == userID && works.GetItem(i)->WorkStartDateTime() == entry)
            return works.GetItem(i);
    return nullptr;
}

TThWorkTimeInfo& AddRecord(TThTimeRecorder& recorder, const QString& userID, TDateTime entry, TDateTime exit,
                           thResultSendMail state)
{
    TThWorkTimeInfo w;
    w.SetUserID(userID);
    w.SetWorkStartDateTime(entry);
    w.SetWorkFinishDateTime(exit);
    w.SetResultSendMail(state);
    QString msg;
    // The result and msg of the registration are ignored, and the record is looked up again
    // afterwards, so the returned reference is the manager's record rather than the local w.
    recorder.ThWorkTimeInfoManager()->RegistWorkTimeObject(userID, w, msg);
    return *FindRecord(recorder, userID, entry);
}

ThreadRun RunSendThread(TThTimeRecorder& recorder, int boundMs)
{
    ThreadRun run;
    QEventLoop loop;
    auto* thread = new TThSendMailThread(recorder);
    // The receiver is the loop, which lives on this thread, so Completed from the worker thread is
    // queued and the lambda runs inside loop.exec(); run and loop outlive it because both stay in
    // scope until return.
    QObject::connect(thread, &TThSendMailThread::Completed, &loop, [&run, &loop](const QString& msgError) {
        run.finished = true;
        run.msgError = msgError;
        loop.quit();
    });
    QTimer bound;
    bound.setSingleShot(true);
    QObject::connect(&bound, &QTimer::timeout, &loop, &QEventLoop::quit);
    QElapsedTimer clock;
    clock.start();
    thread->start();
    // Whichever comes first, Completed or the single-shot bound, quits the loop; finished stays
    // false when the bound wins.
    bound.start(boundMs);
    loop.exec();
    run.elapsedMs = clock.elapsed();
    if (!run.finished) {
        // The test fails on the bound; still let the thread end before the recorder goes.
        thread->wait(QDeadlineTimer(120000));
        // A Completed queued after the bound fired is delivered here, so run may still be marked
        // finished; quitting the loop that no longer runs does nothing.
        QCoreApplication::processEvents();
    }
    // The run released the mail lock before finished was sent; taking it once orders
    // everything the run did before this thread's next reads (ThreadSanitizer sees the lock,
    // not Qt's event queue).
    {
        TThLockHolder sync(recorder.MailLock());
    }
    // The thread deletes itself once finished has been handled.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return run;
}

int ClosedPort()
{
    QTcpServer server;
    // Port 0 lets the system pick a free port; closing at once leaves nothing listening, so a
    // connect is refused until something else takes the port.
    server.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0);
    const int port = server.serverPort();
    server.close();
    return port;
}

RecordingProxy::~RecordingProxy()
{
    Stop();
}

bool RecordingProxy::Start(const QList<QPair<QString, int>>& targets, QString* error)
{
    // Proxy mode takes the log path first, then one name=port argument per target, e.g. ("smtp",
    // 2525) becomes "smtp=2525".
    QStringList args{SourcePath(QStringLiteral("tests/mail/support/RecorderMailFixture.py")),
                     QStringLiteral("proxy"), FDir.filePath(QStringLiteral("proxy.log"))};
    for (const auto& t : targets)
        args << t.first + QLatin1Char('=') + QString::number(t.second);
    FProcess = std::make_unique<QProcess>();
    FProcess->setProgram(QString::fromLatin1(kPython));
    FProcess->setArguments(args);
    FProcess->start();
    if (!FProcess->waitForStarted(10000)) {
        *error = QStringLiteral("proxy did not start: ") + FProcess->errorString();
        return false;
    }
    // The READY line must come within 15 s; lines read before it are kept in out for the error
    // text.
    QDeadlineTimer deadline(15000);
    QByteArray out;
    while (!deadline.hasExpired()) {
        // canReadLine first catches lines already buffered, which waitForReadyRead would not
        // signal again.
        if (FProcess->canReadLine() || FProcess->waitForReadyRead(200)) {
            while (FProcess->canReadLine()) {
                const QByteArray line = FProcess->readLine().trimmed();
                out += line + '\n';
                if (line.startsWith("READY ")) {
                    // "READY 40001 40002" gives mid(6) "40001 40002" and ports 40001 and 40002;
                    // Start reports success only with exactly one port per target.
                    for (const QByteArray& p : line.mid(6).split(' '))
                        FPorts.append(p.toInt());
                    return FPorts.size() == targets.size();
                }
            }
        }
        // A process that has exited ends the wait early instead of running out the deadline; its
        // remaining stderr goes into the error.
        if (FProcess->state() == QProcess::NotRunning)
            break;
    }
    *error = QStringLiteral("proxy not ready: ") + QString::fromUtf8(out + FProcess->readAllStandardError());
    return false;
}

void RecordingProxy::Stop()
{
    if (!FProcess)
        return;
    if (FProcess->state() != QProcess::NotRunning) {
        FProcess->terminate();
        // terminate sends SIGTERM; kill follows if it has not ended in 5 s, and every wait is
        // bounded.
        if (!FProcess->waitForFinished(5000)) {
            FProcess->kill();
            FProcess->waitForFinished(5000);
        }
    }
    // Resetting the pointer lets a second Stop, including the destructor's, return at once.
    FProcess.reset();
}

QStringList RecordingProxy::Log() const
{
    QFile f(FDir.filePath(QStringLiteral("proxy.log")));
    // A missing log, as when the proxy never started, gives an empty list.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QStringList lines;
    // Empty pieces, including the one after the final newline, are dropped; bytes are read as
    // Latin-1.
    for (const QByteArray& line : f.readAll().split('\n'))
        if (!line.isEmpty())
            lines << QString::fromLatin1(line);
    return lines;
}

QJsonObject DecodeWithPython(const QByteArray& message, QString* error)
{
    // The directory and the .eml file are removed when dir leaves scope, after Python has finished
    // reading.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("notice.eml"));
    QFile f(path);
    // A short write counts as a failure, so Python never decodes a partial message.
    if (!f.open(QIODevice::WriteOnly) || f.write(message) != message.size()) {
        *error = QStringLiteral("cannot write the message");
        return {};
    }
    f.close();
    QProcess python;
    python.start(QString::fromLatin1(kPython),
                 {SourcePath(QStringLiteral("tests/mail/support/RecorderMailFixture.py")),
                  QStringLiteral("decode"), path});
    // A time-out and a non-zero exit both fail; kill then keeps a hung decoder from outliving the
    // call.
    if (!python.waitForFinished(30000) || python.exitCode() != 0) {
        *error = QStringLiteral("python decode failed: ") + QString::fromUtf8(python.readAllStandardError());
        python.kill();
        python.waitForFinished(5000);
        return {};
    }
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(python.readAllStandardOutput(), &parseError);
    if (!doc.isObject()) {
        *error = QStringLiteral("python output is not JSON: ") + parseError.errorString();
        return {};
    }
    return doc.object();
}

int CountRcpt(const MailPeers::SmtpServer& server, const QString& address)
{
    int n = 0;
    // Matches are exact string compares of the "address" field, so the same recipient sent twice
    // counts 2 and a differently cased address counts 0.
    for (const QJsonObject& e : server.Events(QStringLiteral("rcpt")))
        if (e.value(QStringLiteral("address")).toString() == address)
            ++n;
    return n;
}

} // namespace RecorderMail
