#pragma once

// Real mail peers for the mail tests, all on 127.0.0.1, each started by a test and stopped by
// its destructor (SIGTERM, then SIGKILL; every wait bounded):
//
//   TestCa         a test CA and a server certificate for localhost and 127.0.0.1, made with
//                  the openssl command once per test process; Instance() points SSL_CERT_FILE
//                  at the CA, so SmtpClient/Pop3Client trust it (in addition to the system's
//                  trust store). Beside it: an untrusted self-signed certificate, and one
//                  signed by the CA for another host name only.
//   SmtpServer     aiosmtpd (tests/peers/smtp_server.py, run with /usr/bin/python3): plain,
//                  STARTTLS or implicit TLS, optional AUTH that accepts exactly one user and
//                  password, optional 5xx for recipients matching a pattern. Messages() gives
//                  what it accepted; Events() the commands it saw (EHLO, HELO, AUTH with user
//                  name and outcome, MAIL, RCPT, DATA), so a test can prove that no AUTH or no
//                  mail reached it.
//   FaultServer    tests/peers/fault_server.py: silent, close, drip, drop-during-data,
//                  stall-after-data, no-ehlo, starttls-inject. ReceivedLines() is what clients
//                  sent to it.
//   DovecotServer  Dovecot POP3 ("dovecot -F", needs root as in CI) with a throw-away
//                  configuration and password file: a plain and an implicit-TLS listener.
//                  Logins() counts successful logins from its log, Logouts() sessions that
//                  ended with QUIT. Dovecot delays each wrong login by 2 s, and repeated ones
//                  from the same address by up to 15 s (its auth penalty, per instance).
//
// A peer also ends when the test process dies without stopping it (the scripts watch their
// parent; Dovecot gets SIGTERM when the thread that started it ends, so start DovecotServer
// from the test's main thread).
//
// Ports: by default every server takes a free ephemeral port (Port() tells which). Tests that
// bind the fixed ports 587 or 465 are registered with NEEDS smtp-fixed-ports (the CTest resource lock
// "smtp_fixed_ports", see tests/mail/CMakeLists.txt).
//
// Usage:
//   MailPeers::SmtpServerOptions options;
//   options.tls = TMailTls::StartTls; options.port = 587; options.authUser = "u"; options.authPass = "p";
//   MailPeers::SmtpServer server(options);
//   QString error;
//   ASSERT_TRUE(server.Start(&error)) << error.toStdString();
//   ... SmtpClient on "localhost" or "127.0.0.1", server.Port() ...
//   EXPECT_EQ(server.Messages().size(), 1);

#include "TestGuards.h"
#include "mail/SmtpClient.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

namespace MailPeers {

class TestCa
{
public:
    // Made on first use; sets SSL_CERT_FILE for this process. Ok() is false (and Error() says
    // why) when the openssl command failed.
    static const TestCa& Instance();

    bool Ok() const { return FError.isEmpty(); }
    QString Error() const { return FError; }
    QString CaFile() const;
    QString ServerCertFile() const; // signed by the CA, for localhost and 127.0.0.1
    QString ServerKeyFile() const;
    QString UntrustedCertFile() const; // self-signed, for localhost and 127.0.0.1, trusted by nobody
    QString UntrustedKeyFile() const;
    QString WrongNameCertFile() const; // signed by the CA, for "mail.example.invalid" only
    QString WrongNameKeyFile() const;

private:
    TestCa();
    QTemporaryDir FDir;
    QString FError;
    EnvGuard FCaEnv{"SSL_CERT_FILE"};
};

// A TCP port on 127.0.0.1 that is free at the moment of asking.
int FreePort();

enum class ServerCert
{
    Trusted,
    Untrusted,
    WrongName
};

struct SmtpServerOptions
{
    TMailTls tls = TMailTls::None;
    int port = 0;                          // 0: a free ephemeral port
    ServerCert cert = ServerCert::Trusted; // which TestCa certificate a TLS server shows
    QString authUser;                      // non-empty: AUTH required, only this user and password pass
    QString authPass;
    QString refuseRcpt; // fnmatch pattern: matching recipients get 550
};

struct ReceivedMail
{
    QString mailFrom;
    QStringList rcptTos;
    QString authUser; // empty when the session did not authenticate
    bool tls = false; // the message came over a TLS connection
    QByteArray data;  // the message as received, dot-stuffing undone, CRLF line ends
};

// Runs a peer script with /usr/bin/python3 and waits for its "READY <port>" line.
class PeerProcess
{
public:
    PeerProcess() = default;
    ~PeerProcess();
    PeerProcess(const PeerProcess&) = delete;
    PeerProcess& operator=(const PeerProcess&) = delete;

    // script: a file in tests/peers; stderrFile receives the script's stderr.
    bool Start(const QString& script, const QStringList& arguments, const QString& stderrFile,
               QString* error);
    void Stop();
    int Port() const { return FPort; }
    QString Output() const; // the process's stdout and stderr so far, for failure messages

private:
    std::unique_ptr<QProcess> FProcess;
    int FPort = 0;
    QString FStderrFile;
    mutable QByteArray FStdout;
};

class SmtpServer
{
public:
    explicit SmtpServer(SmtpServerOptions options = {});
    ~SmtpServer();

    bool Start(QString* error);
    void Stop();
    int Port() const { return FProcess.Port(); }
    const SmtpServerOptions& Options() const { return FOptions; }
    QList<ReceivedMail> Messages() const;
    QList<QJsonObject> Events() const;
    // Events whose "event" field equals name ("ehlo", "helo", "auth", "mail", "rcpt", "data").
    QList<QJsonObject> Events(const QString& name) const;
    QString Output() const { return FProcess.Output(); }

private:
    SmtpServerOptions FOptions;
    QTemporaryDir FDir;
    PeerProcess FProcess;
};

class FaultServer
{
public:
    explicit FaultServer(const QString& mode);
    bool Start(QString* error);
    void Stop() { FProcess.Stop(); }
    int Port() const { return FProcess.Port(); }
    QStringList ReceivedLines() const;
    QString Output() const { return FProcess.Output(); }

private:
    QString FMode;
    QTemporaryDir FDir;
    PeerProcess FProcess;
};

struct DovecotOptions
{
    QString user = QStringLiteral("pupil");
    QString password = QStringLiteral("secret");
};

class DovecotServer
{
public:
    explicit DovecotServer(DovecotOptions options = {});
    ~DovecotServer();

    bool Start(QString* error);
    void Stop();
    int Pop3Port() const { return FPop3Port; }   // plain POP3
    int Pop3sPort() const { return FPop3sPort; } // implicit TLS
    const DovecotOptions& Options() const { return FOptions; }
    QString Log() const;
    int Logins() const;  // successful logins so far
    int Logouts() const; // logged-in sessions that ended with QUIT

private:
    bool Launch(const QString& dovecot, const QString& passwd, QString* error);

    DovecotOptions FOptions;
    QTemporaryDir FDir;
    std::unique_ptr<QProcess> FProcess;
    int FPop3Port = 0;
    int FPop3sPort = 0;
};

} // namespace MailPeers
