/*
 * Runs a private pcscd with the vpcd virtual reader, and a virtual card process that connects to
 * it, for the platform tests. The constructor picks one of two modes. In its own mount and network
 * namespaces the daemon's socket lives under the temp folder and vpcd keeps its stock port.
 * Otherwise the machine's socket path is used, with a free port pair and an LD_PRELOAD library.
 * StartDaemon must succeed before InsertCard. stopProcess folds each process's remaining output
 * into the logs that Log reports.
 */
#include "PcscPeer.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QTcpServer>

namespace {

// vpcd's stock port; in a network namespace of its own nothing else can hold it.
constexpr int kVpcdPort = 35963;
// Bounds each wait for startup: the process launching, the daemon's socket appearing, and the card
// printing its ready line.
constexpr int kStartTimeoutMs = 15000;
// Bounds the namespace probe and each of stopProcess's terminate and kill waits.
constexpr int kStopTimeoutMs = 5000;
const char kSystemSocket[] = "/run/pcscd/pcscd.comm";
const char kVpcdDriver[] = "/usr/lib/pcsc/drivers/serial/libifdvpcd.so";

QString findProgram(const QString& name)
{
    // System folders are searched first, so sbin tools are found even when PATH lacks them; the
    // PATH search is the fallback.
    const QStringList systemDirs{QStringLiteral("/usr/sbin"), QStringLiteral("/sbin"),
                                 QStringLiteral("/usr/bin"), QStringLiteral("/bin")};
    QString path = QStandardPaths::findExecutable(name, systemDirs);
    if (path.isEmpty())
        path = QStandardPaths::findExecutable(name);
    return path;
}

QString cardScript()
{
    return QStringLiteral(TALLYPORT_SOURCE_DIR "/tests/peers/felica_card.py");
}

QString loopbackBindLibrary()
{
    return QStringLiteral(TALLYPORT_BINARY_DIR "/tests/platform/libtallyport_loopback_bind.so");
}

// Whether mount and network namespaces can be made here (root with CAP_SYS_ADMIN, outside
// a container's seccomp filter).
bool namespacesAvailable()
{
    const QString unshare = findProgram(QStringLiteral("unshare"));
    if (unshare.isEmpty())
        return false;
    // A trial unshare running /bin/true counts as success only with a normal exit and code zero; a
    // missing program, a refusal or a timeout all give false.
    QProcess probe;
    probe.start(unshare, {QStringLiteral("--mount"), QStringLiteral("--net"), QStringLiteral("/bin/true")});
    return probe.waitForFinished(kStopTimeoutMs) && probe.exitStatus() == QProcess::NormalExit &&
           probe.exitCode() == 0;
}

// vpcd listens on its port and the next one (its two readers); find two free ones.
int freePortPair()
{
    // Both listeners close at the end of each pass, so the ports are free again for vpcd to bind
    // once pcscd starts.
    for (int attempt = 0; attempt < 20; ++attempt) {
        QTcpServer first;
        if (!first.listen(QHostAddress::LocalHost, 0))
            continue;
        const int port = first.serverPort();
        // The pair needs port + 1, so the highest port cannot start one.
        if (port >= 65535)
            continue;
        QTcpServer second;
        if (second.listen(QHostAddress::LocalHost, port + 1))
            return port;
    }
    // After twenty failed tries, falls back to the stock port.
    return kVpcdPort;
}

bool socketAnswers(const QString& path)
{
    QLocalSocket socket;
    socket.connectToServer(path);
    // A connection within 500 ms means some daemon already serves this path.
    return socket.waitForConnected(500);
}

} // namespace

PcscPeer::PcscPeer() : m_dir(QDir::tempPath() + QStringLiteral("/tallyport-pcsc-XXXXXX"))
{
    QDir(m_dir.path()).mkpath(QStringLiteral("run"));
    QDir(m_dir.path()).mkpath(QStringLiteral("reader.conf.d"));
    // The mode is fixed for the object's life; StartDaemon and InsertCard both branch on it.
    m_ownNamespaces = namespacesAvailable();
    if (m_ownNamespaces) {
        m_socketPath = m_dir.path() + QStringLiteral("/run/pcscd/pcscd.comm");
        m_vpcdPort = kVpcdPort;
    } else {
        m_socketPath = QString::fromLatin1(kSystemSocket);
        m_vpcdPort = freePortPair();
    }
    m_socketEnv.Set(m_socketPath);
}

PcscPeer::~PcscPeer()
{
    RemoveCard();
    StopDaemon();
}

bool PcscPeer::DaemonRunning() const
{
    return m_daemon && m_daemon->state() != QProcess::NotRunning;
}

bool PcscPeer::writeReaderConf(QString* error)
{
    // Only the virtual reader, whatever else the machine has configured.
    QFile conf(m_dir.path() + QStringLiteral("/reader.conf.d/vpcd"));
    if (!conf.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        *error = QStringLiteral("cannot write ") + conf.fileName();
        return false;
    }
    // The port is written in hex in both fields; port 35963, for example, gives "0x8c7b".
    conf.write(QStringLiteral("FRIENDLYNAME \"Virtual PCD\"\n"
                              "DEVICENAME /dev/null:0x%1\n"
                              "LIBPATH %2\n"
                              "CHANNELID 0x%1\n")
                   .arg(m_vpcdPort, 0, 16)
                   .arg(QLatin1String(kVpcdDriver))
                   .toLatin1());
    return true;
}

bool PcscPeer::StartDaemon(QString* error)
{
    if (DaemonRunning())
        return true;
    const QString pcscd = findProgram(QStringLiteral("pcscd"));
    if (pcscd.isEmpty()) {
        *error = QStringLiteral("pcscd not found (scripts/install-deps.sh installs it)");
        return false;
    }
    if (!QFileInfo::exists(QLatin1String(kVpcdDriver))) {
        *error = QStringLiteral("the vpcd reader driver is missing (package vsmartcard-vpcd)");
        return false;
    }
    if (!writeReaderConf(error))
        return false;
    const QString confDir = m_dir.path() + QStringLiteral("/reader.conf.d");

    m_daemonLog.clear();
    m_daemon = std::make_unique<QProcess>();
    m_daemon->setProcessChannelMode(QProcess::MergedChannels);
    if (m_ownNamespaces) {
        const QString unshare = findProgram(QStringLiteral("unshare"));
        const QString ip = findProgram(QStringLiteral("ip"));
        const QString mount = findProgram(QStringLiteral("mount"));
        if (ip.isEmpty() || mount.isEmpty()) {
            *error = QStringLiteral("ip or mount not found (packages iproute2, mount)");
            return false;
        }
        // A socket left from an earlier run would satisfy the wait loop below before this pcscd is
        // listening.
        QFile::remove(m_socketPath);
        // Inside the new namespaces: loopback up, the private folder over /run, then pcscd
        // itself (exec keeps the process id, so the card script can join its network).
        const QString script = QStringLiteral("set -e; \"$1\" link set lo up; \"$2\" --bind \"$3/run\" /run; "
                                              "exec \"$4\" --foreground --info -c \"$5\"");
        // The argument after the script becomes $0, so ip, mount, the temp folder, pcscd and the
        // config folder arrive as $1 to $5.
        m_daemon->start(unshare,
                        {QStringLiteral("--mount"), QStringLiteral("--net"), QStringLiteral("--propagation"),
                         QStringLiteral("private"), QStringLiteral("/bin/sh"), QStringLiteral("-c"), script,
                         QStringLiteral("pcscd-peer"), ip, mount, m_dir.path(), pcscd, confDir});
    } else {
        // In the machine's namespaces the daemon would take the system socket, so an answering
        // socket means a second daemon cannot be started beside it.
        if (socketAnswers(m_socketPath)) {
            *error =
                QStringLiteral("another pcscd serves %1, and without namespaces (CAP_SYS_ADMIN) the test "
                               "cannot run one of its own beside it")
                    .arg(m_socketPath);
            m_daemon.reset();
            return false;
        }
        if (!QFileInfo::exists(loopbackBindLibrary())) {
            *error = loopbackBindLibrary() + QStringLiteral(" is missing (built with the platform tests)");
            m_daemon.reset();
            return false;
        }
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The preloaded library goes only to pcscd's environment; the test process keeps its own
        // environment.
        env.insert(QStringLiteral("LD_PRELOAD"), loopbackBindLibrary());
        m_daemon->setProcessEnvironment(env);
        m_daemon->start(
            pcscd, {QStringLiteral("--foreground"), QStringLiteral("--info"), QStringLiteral("-c"), confDir});
    }
    if (!m_daemon->waitForStarted(kStartTimeoutMs)) {
        *error = QStringLiteral("cannot start pcscd: ") + m_daemon->errorString();
        m_daemon.reset();
        return false;
    }

    // A started process is not yet serving. Success waits for the socket file, polling every 50 ms
    // and collecting output so a failure message can show what pcscd printed.
    QDeadlineTimer deadline(kStartTimeoutMs);
    while (!QFileInfo::exists(m_socketPath)) {
        if (m_daemon->state() == QProcess::NotRunning || deadline.hasExpired()) {
            m_daemonLog += QString::fromLocal8Bit(m_daemon->readAll());
            *error = QStringLiteral("pcscd did not come up: ") + m_daemonLog;
            stopProcess(m_daemon, &m_daemonLog);
            return false;
        }
        m_daemon->waitForReadyRead(50);
        m_daemonLog += QString::fromLocal8Bit(m_daemon->readAll());
    }
    return true;
}

void PcscPeer::StopDaemon()
{
    RemoveCard();
    stopProcess(m_daemon, &m_daemonLog);
}

bool PcscPeer::InsertCard(const QString& idm, QString* error)
{
    if (!DaemonRunning()) {
        *error = QStringLiteral("pcscd is not running");
        return false;
    }
    // Only one card exists at a time; any earlier card process is stopped and its output logged
    // first.
    RemoveCard();
    const QStringList cardCommand{QStringLiteral("/usr/bin/python3"),
                                  cardScript(),
                                  QStringLiteral("--connect"),
                                  QString::number(m_vpcdPort),
                                  QStringLiteral("--idm"),
                                  idm};
    m_cardLog.clear();
    m_card = std::make_unique<QProcess>();
    if (m_ownNamespaces) {
        const QString nsenter = findProgram(QStringLiteral("nsenter"));
        if (nsenter.isEmpty()) {
            *error = QStringLiteral("nsenter not found (package util-linux)");
            m_card.reset();
            return false;
        }
        // The card joins the daemon's network namespace through the daemon's process id, so it
        // reaches vpcd on that namespace's loopback.
        m_card->start(nsenter, QStringList{QStringLiteral("--target"), QString::number(m_daemon->processId()),
                                           QStringLiteral("--net"), QStringLiteral("--")} +
                                   cardCommand);
    } else {
        m_card->start(cardCommand.front(), cardCommand.mid(1));
    }

    QDeadlineTimer deadline(kStartTimeoutMs);
    QByteArray out;
    // Output accumulates across reads, so a ready line split over two reads is still found.
    while (!out.contains("ready\n")) {
        // Checking bytesAvailable lets output written just before the card exited still be read
        // before it counts as failed.
        if (deadline.hasExpired() || (m_card->state() == QProcess::NotRunning && !m_card->bytesAvailable())) {
            m_cardLog += QString::fromLocal8Bit(out + m_card->readAllStandardError());
            *error = QStringLiteral("the virtual card did not connect to vpcd: ") + m_cardLog;
            stopProcess(m_card, &m_cardLog);
            return false;
        }
        m_card->waitForReadyRead(50);
        out += m_card->readAllStandardOutput();
    }
    return true;
}

void PcscPeer::RemoveCard()
{
    stopProcess(m_card, &m_cardLog);
}

QString PcscPeer::Log() const
{
    return QStringLiteral("--- pcscd (%1) ---\n")
               .arg(m_ownNamespaces ? QStringLiteral("own namespaces")
                                    : QStringLiteral("machine namespaces")) +
           m_daemonLog + QStringLiteral("\n--- card ---\n") + m_cardLog;
}

// A missing process returns at once; this lets RemoveCard run twice, through the destructor and
// StopDaemon.
void PcscPeer::stopProcess(std::unique_ptr<QProcess>& process, QString* log)
{
    if (!process)
        return;
    // Asks politely first, then kills if the process has not ended within the stop timeout.
    if (process->state() != QProcess::NotRunning) {
        process->terminate();
        if (!process->waitForFinished(kStopTimeoutMs)) {
            process->kill();
            process->waitForFinished(kStopTimeoutMs);
        }
    }
    QByteArray output = process->readAllStandardOutput();
    // The daemon merges its channels, so only the card's stderr is read here; the card's stdout
    // was already consumed while waiting for ready.
    if (process->processChannelMode() != QProcess::MergedChannels)
        output += process->readAllStandardError();
    *log += QString::fromLocal8Bit(output);
    // Leaves the pointer null, so DaemonRunning reports false afterwards.
    process.reset();
}
