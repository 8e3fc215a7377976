/*
 * Starts and controls the external peers used by the mail tests: a certificate authority made once
 * with the openssl tool, Python SMTP and fault servers, and a Dovecot POP3 server. Each server
 * owns a temporary folder. The Python peers are launched through PeerProcess, which waits until
 * the script prints "READY <port>" and records that port. The SMTP server writes each accepted
 * message as a .json/.eml pair and its protocol events as JSON lines under mail/, which Messages
 * and Events read back later. TLS servers take their certificate files from the shared TestCa
 * instance, and stopping always goes terminate, then kill.
 */
#include "MailPeers.h"

#include "TestFiles.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <csignal>
#include <sys/prctl.h>

namespace MailPeers {

namespace {

// StartTimeout bounds how long a peer may take to report ready or to listen; StopTimeout bounds
// process start-up and each wait after terminate or kill.
constexpr int StartTimeout = 20000;
constexpr int StopTimeout = 5000;

QString PeerScript(const QString& name)
{
    // The source folder is fixed at compile time by the macro, so the scripts are found without
    // depending on the working directory.
    return QStringLiteral(TALLYPORT_SOURCE_DIR "/tests/peers/") + name;
}

// Runs a command to its end within a bounded time; false (with the reason in error) otherwise.
bool RunCommand(const QString& program, const QStringList& arguments, const QString& workDir, QString* error)
{
    QProcess process;
    process.setWorkingDirectory(workDir);
    // With the channels merged, a failure message also includes what the command printed on
    // stderr.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForStarted(StopTimeout)) {
        *error = program + QStringLiteral(" cannot be started: ") + process.errorString();
        return false;
    }
    // Each command gets 30 seconds; on timeout it is killed and waited for so it does not keep
    // running behind the test.
    if (!process.waitForFinished(30000)) {
        process.kill();
        process.waitForFinished(StopTimeout);
        *error = program + QStringLiteral(" did not finish");
        return false;
    }
    // A crash and a non-zero exit code both count as failure.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        *error = program + QLatin1Char(' ') + arguments.join(QLatin1Char(' ')) + QStringLiteral(" failed: ") +
                 QString::fromLocal8Bit(process.readAll());
        return false;
    }
    return true;
}

// A null or already finished process is left alone; otherwise it gets terminate (SIGTERM on Unix)
// and is killed only if that does not end it within StopTimeout.
void StopProcess(QProcess* process)
{
    if (!process || process->state() == QProcess::NotRunning)
        return;
    process->terminate();
    if (!process->waitForFinished(StopTimeout)) {
        process->kill();
        process->waitForFinished(StopTimeout);
    }
}

// A 500 ms connect probe on loopback; abort drops the socket at once, without a graceful close.
bool PortAccepts(int port)
{
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), static_cast<quint16>(port));
    const bool connected = socket.waitForConnected(500);
    socket.abort();
    return connected;
}

} // namespace

// ---------------------------------------------------------------------------------------------

const TestCa& TestCa::Instance()
{
    // A function-local static, so the openssl steps run at most once per test program, on first
    // use, and every server shares the same CA files.
    static const TestCa ca;
    return ca;
}

// The path getters only join names with the folder; the files exist only if Ok() reports that the
// constructor finished.
QString TestCa::CaFile() const
{
    return FDir.filePath(QStringLiteral("ca.pem"));
}
QString TestCa::ServerCertFile() const
{
    return FDir.filePath(QStringLiteral("server.pem"));
}
QString TestCa::ServerKeyFile() const
{
    return FDir.filePath(QStringLiteral("server.key"));
}
QString TestCa::UntrustedCertFile() const
{
    return FDir.filePath(QStringLiteral("untrusted.pem"));
}
QString TestCa::UntrustedKeyFile() const
{
    return FDir.filePath(QStringLiteral("untrusted.key"));
}
QString TestCa::WrongNameCertFile() const
{
    return FDir.filePath(QStringLiteral("wrongname.pem"));
}
QString TestCa::WrongNameKeyFile() const
{
    return FDir.filePath(QStringLiteral("wrongname.key"));
}

TestCa::TestCa()
{
    // On any failure the constructor records the reason in FError and returns early, so FCaEnv is
    // set only when every step succeeded.
    if (!FDir.isValid()) {
        FError = QStringLiteral("no temporary folder for the test CA");
        return;
    }
    const QString dir = FDir.path();
    const QString openssl = QStringLiteral("openssl");
    // Used for the self-signed certificate so that it names both hosts; its only fault is then
    // that no trusted CA signed it.
    const QString san = QStringLiteral("subjectAltName=DNS:localhost,IP:127.0.0.1");
    if (!WriteBytes(FDir.filePath(QStringLiteral("server.ext")),
                    "subjectAltName=DNS:localhost,IP:127.0.0.1\nbasicConstraints=CA:FALSE\n"
                    "keyUsage=critical,digitalSignature,keyEncipherment\nextendedKeyUsage=serverAuth\n") ||
        !WriteBytes(FDir.filePath(QStringLiteral("wrongname.ext")),
                    "subjectAltName=DNS:mail.example.invalid\nbasicConstraints=CA:FALSE\n"
                    "keyUsage=critical,digitalSignature,keyEncipherment\nextendedKeyUsage=serverAuth\n")) {
        FError = QStringLiteral("cannot write the certificate extensions");
        return;
    }
    // The order matters: the CA comes first because the next steps sign with ca.pem and ca.key,
    // and each CSR is made before the x509 step that signs it. -nodes writes keys without a
    // passphrase so the servers can load them unattended.
    const QList<QStringList> steps = {
        {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
         QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-keyout"),
         QStringLiteral("ca.key"), QStringLiteral("-out"), QStringLiteral("ca.pem"), QStringLiteral("-days"),
         QStringLiteral("2"), QStringLiteral("-subj"), QStringLiteral("/CN=Tallyport Test CA"),
         QStringLiteral("-addext"), QStringLiteral("basicConstraints=critical,CA:TRUE"),
         QStringLiteral("-addext"), QStringLiteral("keyUsage=critical,keyCertSign,cRLSign")},
        {QStringLiteral("req"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"),
         QStringLiteral("-nodes"), QStringLiteral("-keyout"), QStringLiteral("server.key"),
         QStringLiteral("-out"), QStringLiteral("server.csr"), QStringLiteral("-subj"),
         QStringLiteral("/CN=localhost")},
        {QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"), QStringLiteral("server.csr"),
         QStringLiteral("-CA"), QStringLiteral("ca.pem"), QStringLiteral("-CAkey"), QStringLiteral("ca.key"),
         QStringLiteral("-CAcreateserial"), QStringLiteral("-out"), QStringLiteral("server.pem"),
         QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-extfile"),
         QStringLiteral("server.ext")},
        {QStringLiteral("req"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"),
         QStringLiteral("-nodes"), QStringLiteral("-keyout"), QStringLiteral("wrongname.key"),
         QStringLiteral("-out"), QStringLiteral("wrongname.csr"), QStringLiteral("-subj"),
         QStringLiteral("/CN=mail.example.invalid")},
        {QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"),
         QStringLiteral("wrongname.csr"), QStringLiteral("-CA"), QStringLiteral("ca.pem"),
         QStringLiteral("-CAkey"), QStringLiteral("ca.key"), QStringLiteral("-CAcreateserial"),
         QStringLiteral("-out"), QStringLiteral("wrongname.pem"), QStringLiteral("-days"),
         QStringLiteral("2"), QStringLiteral("-extfile"), QStringLiteral("wrongname.ext")},
        {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
         QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-keyout"),
         QStringLiteral("untrusted.key"), QStringLiteral("-out"), QStringLiteral("untrusted.pem"),
         QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
         QStringLiteral("/CN=localhost"), QStringLiteral("-addext"), san},
    };
    for (const QStringList& step : steps) {
        // The first failing step stops the chain; RunCommand has already put the reason into
        // FError.
        if (!RunCommand(openssl, step, dir, &FError))
            return;
    }
    FCaEnv.Set(CaFile());
}

int FreePort()
{
    // Listening on port 0 lets the system choose a free loopback port; the port is released when
    // the QTcpServer is destroyed on return, and 0 means listening failed.
    QTcpServer server;
    if (!server.listen(QHostAddress::LocalHost, 0))
        return 0;
    return server.serverPort();
}

// ---------------------------------------------------------------------------------------------

PeerProcess::~PeerProcess()
{
    Stop();
}

bool PeerProcess::Start(const QString& script, const QStringList& arguments, const QString& stderrFile,
                        QString* error)
{
    // Start can be called again: any earlier process is stopped and the collected output and port
    // are cleared.
    Stop();
    FStdout.clear();
    FPort = 0;
    FStderrFile = stderrFile;
    FProcess = std::make_unique<QProcess>();
    FProcess->setStandardErrorFile(stderrFile);
    // -u turns off Python's output buffering, so the READY line arrives as soon as it is printed.
    FProcess->start(QStringLiteral("/usr/bin/python3"),
                    QStringList{QStringLiteral("-u"), PeerScript(script)} + arguments);
    if (!FProcess->waitForStarted(StopTimeout)) {
        *error = QStringLiteral("/usr/bin/python3 cannot be started: ") + FProcess->errorString();
        return false;
    }
    // Multiline mode lets READY match on any line, after other output. For example,
    // "starting\nREADY 40123\n" gives FPort 40123.
    static const QRegularExpression ready(QStringLiteral("^READY (\\d+)\\s*$"),
                                          QRegularExpression::MultilineOption);
    const QDeadlineTimer deadline(StartTimeout);
    while (!deadline.hasExpired()) {
        // Output is accumulated because the READY line may arrive in pieces; the pattern is run on
        // everything read so far.
        FStdout += FProcess->readAllStandardOutput();
        const QRegularExpressionMatch match = ready.match(QString::fromLatin1(FStdout));
        if (match.hasMatch()) {
            FPort = match.captured(1).toInt();
            return true;
        }
        // A script that exits before becoming ready fails at once, without waiting out the
        // deadline.
        if (FProcess->state() == QProcess::NotRunning) {
            *error = script + QStringLiteral(" ended before it was ready: ") + Output();
            return false;
        }
        // Waits at most 200 ms at a time, so the exit check runs often while the deadline is
        // honoured.
        FProcess->waitForReadyRead(static_cast<int>(qMin<qint64>(deadline.remainingTime(), 200)));
    }
    *error = script + QStringLiteral(" was not ready in time: ") + Output();
    Stop();
    return false;
}

void PeerProcess::Stop()
{
    StopProcess(FProcess.get());
}

QString PeerProcess::Output() const
{
    // Output is const yet appends to FStdout, so it also keeps whatever the process printed after
    // READY; stdout comes first, then the stderr file.
    if (FProcess && FProcess->state() != QProcess::NotRunning)
        FStdout += FProcess->readAllStandardOutput();
    return QString::fromUtf8(FStdout + ReadBytes(FStderrFile));
}

// ---------------------------------------------------------------------------------------------

SmtpServer::SmtpServer(SmtpServerOptions options) : FOptions(std::move(options)) {}

SmtpServer::~SmtpServer()
{
    Stop();
}

bool SmtpServer::Start(QString* error)
{
    if (!FDir.isValid()) {
        *error = QStringLiteral("no temporary folder for the SMTP server");
        return false;
    }
    // A port of 0 is passed through for the script to resolve; mail is the folder that Messages
    // and Events read.
    QStringList arguments{QStringLiteral("--port"), QString::number(FOptions.port),
                          QStringLiteral("--maildir"), FDir.filePath(QStringLiteral("mail"))};
    if (FOptions.tls != TMailTls::None) {
        const TestCa& ca = TestCa::Instance();
        if (!ca.Ok()) {
            *error = ca.Error();
            return false;
        }
        // The cert option picks the pair: Untrusted gives the self-signed files, WrongName the
        // wrong-name files, and anything else the CA-signed server files.
        arguments << QStringLiteral("--tls")
                  << (FOptions.tls == TMailTls::StartTls ? QStringLiteral("starttls")
                                                         : QStringLiteral("implicit"))
                  << QStringLiteral("--cert")
                  << (FOptions.cert == ServerCert::Untrusted   ? ca.UntrustedCertFile()
                      : FOptions.cert == ServerCert::WrongName ? ca.WrongNameCertFile()
                                                               : ca.ServerCertFile())
                  << QStringLiteral("--key")
                  << (FOptions.cert == ServerCert::Untrusted   ? ca.UntrustedKeyFile()
                      : FOptions.cert == ServerCert::WrongName ? ca.WrongNameKeyFile()
                                                               : ca.ServerKeyFile());
    }
    // The login arguments are passed only when a user is set; default options have none.
    if (!FOptions.authUser.isEmpty())
        arguments << QStringLiteral("--auth-user") << FOptions.authUser << QStringLiteral("--auth-pass")
                  << FOptions.authPass;
    // A recipient for the server to refuse, passed on only when it is set.
    if (!FOptions.refuseRcpt.isEmpty())
        arguments << QStringLiteral("--refuse-rcpt") << FOptions.refuseRcpt;
    return FProcess.Start(QStringLiteral("smtp_server.py"), arguments,
                          FDir.filePath(QStringLiteral("stderr.log")), error);
}

void SmtpServer::Stop()
{
    FProcess.Stop();
}

QList<ReceivedMail> SmtpServer::Messages() const
{
    QList<ReceivedMail> mails;
    const QDir dir(FDir.filePath(QStringLiteral("mail")));
    // Each *.json holds the envelope, and the .eml of the same base name holds the data;
    // chopped(5) removes the five characters of ".json".
    for (const QString& name : dir.entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name)) {
        const QJsonObject meta = QJsonDocument::fromJson(ReadBytes(dir.filePath(name))).object();
        ReceivedMail mail;
        mail.mailFrom = meta.value(QStringLiteral("mail_from")).toString();
        for (const QJsonValue& rcpt : meta.value(QStringLiteral("rcpt_tos")).toArray())
            mail.rcptTos << rcpt.toString();
        mail.authUser = meta.value(QStringLiteral("auth_user")).toString();
        mail.tls = meta.value(QStringLiteral("tls")).toBool();
        mail.data = ReadBytes(dir.filePath(name.chopped(5) + QStringLiteral(".eml")));
        mails << mail;
    }
    return mails;
}

QList<QJsonObject> SmtpServer::Events() const
{
    QList<QJsonObject> events;
    const QByteArray text = ReadBytes(FDir.filePath(QStringLiteral("mail/events.jsonl")));
    // One JSON object per line; blank lines are skipped, and a line that does not parse becomes an
    // empty object.
    for (const QByteArray& line : text.split('\n')) {
        if (!line.trimmed().isEmpty())
            events << QJsonDocument::fromJson(line).object();
    }
    return events;
}

QList<QJsonObject> SmtpServer::Events(const QString& name) const
{
    QList<QJsonObject> events;
    for (const QJsonObject& event : Events()) {
        // Matches the "event" field exactly, for example "auth", "ehlo" or "mail" as the tests
        // ask.
        if (event.value(QStringLiteral("event")).toString() == name)
            events << event;
    }
    return events;
}

// ---------------------------------------------------------------------------------------------

FaultServer::FaultServer(const QString& mode) : FMode(mode) {}

bool FaultServer::Start(QString* error)
{
    if (!FDir.isValid()) {
        *error = QStringLiteral("no temporary folder for the fault server");
        return false;
    }
    // The mode is passed to the script as it stands, and every line it receives is logged to
    // received.log for ReceivedLines.
    return FProcess.Start(QStringLiteral("fault_server.py"),
                          {QStringLiteral("--mode"), FMode, QStringLiteral("--log"),
                           FDir.filePath(QStringLiteral("received.log"))},
                          FDir.filePath(QStringLiteral("stderr.log")), error);
}

QStringList FaultServer::ReceivedLines() const
{
    QStringList lines = QString::fromLatin1(ReadBytes(FDir.filePath(QStringLiteral("received.log"))))
                            .split(QLatin1Char('\n'));
    // The log ends with a newline, which would otherwise leave an empty last entry after the
    // split.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// ---------------------------------------------------------------------------------------------

DovecotServer::DovecotServer(DovecotOptions options) : FOptions(std::move(options)) {}

DovecotServer::~DovecotServer()
{
    Stop();
}

// Checks the CA and the folder, prepares homes and the password file once, then makes up to three
// launch attempts.
bool DovecotServer::Start(QString* error)
{
    const TestCa& ca = TestCa::Instance();
    if (!ca.Ok()) {
        *error = ca.Error();
        return false;
    }
    if (!FDir.isValid()) {
        *error = QStringLiteral("no temporary folder for Dovecot");
        return false;
    }
    const QString dovecot = QStandardPaths::findExecutable(
        QStringLiteral("dovecot"),
        {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/local/sbin"), QStringLiteral("/usr/bin")});
    if (dovecot.isEmpty()) {
        *error = QStringLiteral("dovecot is not installed (package dovecot-pop3d)");
        return false;
    }
    const QString dir = FDir.path();
    // Dovecot's login and auth processes run as nobody: they must reach the folder, read the
    // password file and write the mail home.
    QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                                   QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
    QDir(dir).mkpath(QStringLiteral("home/") + FOptions.user);
    // Homes are writable by all so the unprivileged mail processes can create the Maildir there.
    for (const QString& home :
         {FDir.filePath(QStringLiteral("home")), FDir.filePath(QStringLiteral("home/") + FOptions.user)})
        QFile::setPermissions(home, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                        QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                        QFile::ReadOther | QFile::WriteOther | QFile::ExeOther);
    const QString passwd = FDir.filePath(QStringLiteral("passwd"));
    // One password-file line: user, the {PLAIN} scheme with the password, then the remaining
    // fields left empty.
    if (!WriteBytes(passwd, (FOptions.user + QStringLiteral(":{PLAIN}") + FOptions.password +
                             QStringLiteral("::::::\n"))
                                .toUtf8())) {
        *error = QStringLiteral("cannot write the Dovecot password file");
        return false;
    }
    // Read-only for group and others; only the owner may change it.
    QFile::setPermissions(passwd, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    // The two ports are free when chosen but not held; another process may take one before
    // Dovecot binds it, so a failed start is tried again with new ports.
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (Launch(dovecot, passwd, error))
            return true;
    }
    return false;
}

bool DovecotServer::Launch(const QString& dovecot, const QString& passwd, QString* error)
{
    const TestCa& ca = TestCa::Instance();
    const QString dir = FDir.path();
    // Each attempt picks fresh ports and writes the configuration again, so a retry does not reuse
    // a port that was taken.
    FPop3Port = FreePort();
    FPop3sPort = FreePort();
    // Two FreePort calls can return the same port, because the first one is already released; this
    // loop asks again until they differ.
    while (FPop3sPort == FPop3Port)
        FPop3sPort = FreePort();
    const QString conf = FDir.filePath(QStringLiteral("dovecot.conf"));
    // The certificate and key are read by the master process (root) while it parses this.
    const QString config =
        QStringLiteral("base_dir = %1/run\n"
                       "state_dir = %1/state\n"
                       "log_path = %1/dovecot.log\n"
                       "protocols = pop3\n"
                       "listen = 127.0.0.1\n"
                       "ssl = yes\n"
                       "ssl_cert = <%2\n"
                       "ssl_key = <%3\n"
                       "disable_plaintext_auth = no\n"
                       "auth_mechanisms = plain login\n"
                       "passdb {\n  driver = passwd-file\n  args = scheme=PLAIN username_format=%u %4\n}\n"
                       "userdb {\n  driver = static\n  args = uid=nobody gid=nogroup home=%1/home/%u\n}\n"
                       "mail_location = maildir:%1/home/%u/Maildir\n"
                       "service pop3-login {\n"
                       "  inet_listener pop3 {\n    port = %5\n  }\n"
                       "  inet_listener pop3s {\n    port = %6\n    ssl = yes\n  }\n"
                       "}\n"
                       "default_internal_user = nobody\n"
                       "default_login_user = nobody\n")
            .arg(dir, ca.ServerCertFile(), ca.ServerKeyFile(), passwd)
            .arg(FPop3Port)
            .arg(FPop3sPort);
    if (!WriteBytes(conf, config.toUtf8())) {
        *error = QStringLiteral("cannot write the Dovecot configuration");
        return false;
    }

    // A new QProcess for each attempt; the one from a failed attempt was already stopped before
    // this replaces it.
    FProcess = std::make_unique<QProcess>();
    FProcess->setProcessChannelMode(QProcess::MergedChannels);
    FProcess->setStandardOutputFile(FDir.filePath(QStringLiteral("stdout.log")));
    // A test that crashes or is killed must not leave Dovecot running: the master gets SIGTERM
    // when the thread that started it ends, and takes its children down with it.
    FProcess->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    // -F keeps the master in the foreground, so the process QProcess tracks is Dovecot itself; -c
    // points it at this folder's configuration.
    FProcess->start(dovecot, {QStringLiteral("-F"), QStringLiteral("-c"), conf});
    if (!FProcess->waitForStarted(StopTimeout)) {
        *error = QStringLiteral("dovecot cannot be started: ") + FProcess->errorString();
        return false;
    }
    const QDeadlineTimer deadline(StartTimeout);
    // Success requires both listeners to accept. waitForFinished(100) acts as a 100 ms pause that
    // ends early if Dovecot exits, which the next round then notices.
    while (!deadline.hasExpired()) {
        if (FProcess->state() == QProcess::NotRunning)
            break;
        if (PortAccepts(FPop3Port) && PortAccepts(FPop3sPort))
            return true;
        FProcess->waitForFinished(100);
    }
    *error = QStringLiteral("dovecot did not start listening: ") +
             QString::fromUtf8(ReadBytes(FDir.filePath(QStringLiteral("stdout.log")))) + Log();
    Stop();
    return false;
}

void DovecotServer::Stop()
{
    StopProcess(FProcess.get());
}

QString DovecotServer::Log() const
{
    return QString::fromUtf8(ReadBytes(FDir.filePath(QStringLiteral("dovecot.log"))));
}

// Logins and Logouts reread the whole log on each call and count fixed substrings, so their
// results grow with everything logged since the server started.
int DovecotServer::Logins() const
{
    return static_cast<int>(Log().count(QStringLiteral(": Login: user=<")));
}

int DovecotServer::Logouts() const
{
    return static_cast<int>(Log().count(QStringLiteral("Disconnected: Logged out")));
}

} // namespace MailPeers
