#pragma once

// Shared pieces of the recorder's mail tests: a recorder set up for a local SMTP server, the
// sending thread run once and awaited, a capture of the program's traces, a recording proxy
// that shows the order of connections and commands across servers, and Python's email
// package as an independent decoder of received notices. The mail servers themselves come
// from MailPeers.h.

#include "MailPeers.h"
#include "TestGuards.h"
#include "mail/ThSendMailThread.h"
#include "records/ThTimeRecorder.h"

#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>
#include <mutex>

namespace RecorderMail {

// Subject and body with every keyword, so that a received notice shows what was replaced.
QString SubjectTemplate();
QString BodyTemplate();

// A recorder whose settings send through 127.0.0.1:smtpPort without TLS, authentication or
// POP before SMTP, with notices on and retries off, and the servers' reply time-out bounded
// by replyTimeoutMs.
std::unique_ptr<TThTimeRecorder> MakeRecorder(int smtpPort, int replyTimeoutMs = 3000);
// Adds a user (group 0) and returns the stored user.
TThUserInfo& AddUser(TThTimeRecorder& recorder, const QString& id, const QString& name, const QString& mail1,
                     const QString& mail2 = QString());
// The stamp record of the user with exactly that entry time; null when there is none.
TThWorkTimeInfo* FindRecord(TThTimeRecorder& recorder, const QString& userID, TDateTime entry);
// Adds a stamp record with the given times and send state and returns it.
TThWorkTimeInfo& AddRecord(TThTimeRecorder& recorder, const QString& userID, TDateTime entry, TDateTime exit,
                           thResultSendMail state = rsNone);

// One run of the sending thread, awaited for at most boundMs while the event loop runs.
struct ThreadRun
{
    bool finished = false; // finished() reached this thread within the bound
    QString msgError;
    qint64 elapsedMs = 0;
};
ThreadRun RunSendThread(TThTimeRecorder& recorder, int boundMs = 60000);

// A port on 127.0.0.1 on which nobody listens (connections are refused).
int ClosedPort();

// The proxy of RecorderMailFixture.py: one listener per named target.
class RecordingProxy
{
public:
    RecordingProxy() = default;
    ~RecordingProxy();
    // targets: name -> port of the real server. Ports() then holds the listening ports in
    // the same order.
    bool Start(const QList<QPair<QString, int>>& targets, QString* error);
    void Stop();
    QList<int> Ports() const { return FPorts; }
    // "<n> <NAME> OPEN" and "<n> <NAME> <VERB>" lines, in order.
    QStringList Log() const;

private:
    QTemporaryDir FDir;
    std::unique_ptr<QProcess> FProcess;
    QList<int> FPorts;
};

// The message decoded by Python's email package (keys: subject, from_name, from_addr, to,
// reply_to, x_mailer, content_type, charset, body). Empty object on failure, with *error set.
QJsonObject DecodeWithPython(const QByteArray& message, QString* error);

// Path of a file in the source tree.
QString SourcePath(const QString& relative);

// How many RCPT commands for address the server has seen.
int CountRcpt(const MailPeers::SmtpServer& server, const QString& address);

} // namespace RecorderMail
