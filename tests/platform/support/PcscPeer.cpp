#include "PcscPeer.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QThread>

namespace {

// vpcd's stock port; the daemon's network namespace is its own, so nothing else can hold it.
constexpr int kVpcdPort = 35963;
constexpr int kStartTimeoutMs = 15000;
constexpr int kStopTimeoutMs = 5000;

QString findProgram(const QString& name)
{
    const QStringList systemDirs { QStringLiteral("/usr/sbin"), QStringLiteral("/sbin"), QStringLiteral("/usr/bin"),
                                   QStringLiteral("/bin") };
    QString path = QStandardPaths::findExecutable(name, systemDirs);
    if (path.isEmpty())
        path = QStandardPaths::findExecutable(name);
    return path;
}

QString cardScript()
{
    return QStringLiteral(TALLYPORT_SOURCE_DIR "/tests/peers/felica_card.py");
}

} // namespace

PcscPeer::PcscPeer() : m_dir(QDir::tempPath() + QStringLiteral("/tallyport-pcsc-XXXXXX"))
{
    QDir(m_dir.path()).mkpath(QStringLiteral("run"));
    QDir(m_dir.path()).mkpath(QStringLiteral("reader.conf.d"));
    qputenv("PCSCLITE_CSOCK_NAME", SocketPath().toLocal8Bit());
}

PcscPeer::~PcscPeer()
{
    RemoveCard();
    StopDaemon();
}

QString PcscPeer::SocketPath() const
{
    return m_dir.path() + QStringLiteral("/run/pcscd/pcscd.comm");
}

bool PcscPeer::DaemonRunning() const
{
    return m_daemon && m_daemon->state() != QProcess::NotRunning;
}

bool PcscPeer::StartDaemon(QString* error)
{
    if (DaemonRunning())
        return true;
    const QString pcscd = findProgram(QStringLiteral("pcscd"));
    const QString unshare = findProgram(QStringLiteral("unshare"));
    const QString ip = findProgram(QStringLiteral("ip"));
    const QString mount = findProgram(QStringLiteral("mount"));
    if (pcscd.isEmpty() || unshare.isEmpty() || ip.isEmpty() || mount.isEmpty()) {
        *error = QStringLiteral("pcscd, unshare, ip or mount not found (scripts/install-deps.sh installs them)");
        return false;
    }
    if (!QFileInfo::exists(QStringLiteral("/usr/lib/pcsc/drivers/serial/libifdvpcd.so"))) {
        *error = QStringLiteral("the vpcd reader driver is missing (package vsmartcard-vpcd)");
        return false;
    }

    // Only the virtual reader, whatever else the machine has configured.
    QFile conf(m_dir.path() + QStringLiteral("/reader.conf.d/vpcd"));
    if (!conf.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        *error = QStringLiteral("cannot write ") + conf.fileName();
        return false;
    }
    conf.write(QStringLiteral("FRIENDLYNAME \"Virtual PCD\"\n"
                              "DEVICENAME /dev/null:0x%1\n"
                              "LIBPATH /usr/lib/pcsc/drivers/serial/libifdvpcd.so\n"
                              "CHANNELID 0x%1\n")
                   .arg(kVpcdPort, 0, 16)
                   .toLatin1());
    conf.close();
    QFile::remove(SocketPath());

    // Inside the new namespaces: loopback up, the private folder over /run, then pcscd itself
    // (exec keeps the process id, so the card script can join the same network namespace).
    const QString script = QStringLiteral("set -e; \"$1\" link set lo up; \"$2\" --bind \"$3/run\" /run; "
                                          "exec \"$4\" --foreground --info -c \"$3/reader.conf.d\"");
    m_daemonLog.clear();
    m_daemon = std::make_unique<QProcess>();
    m_daemon->setProcessChannelMode(QProcess::MergedChannels);
    m_daemon->start(unshare, { QStringLiteral("--mount"), QStringLiteral("--net"), QStringLiteral("--propagation"),
                               QStringLiteral("private"), QStringLiteral("/bin/sh"), QStringLiteral("-c"), script,
                               QStringLiteral("pcscd-peer"), ip, mount, m_dir.path(), pcscd });
    if (!m_daemon->waitForStarted(kStartTimeoutMs)) {
        *error = QStringLiteral("cannot start unshare: ") + m_daemon->errorString();
        m_daemon.reset();
        return false;
    }

    QDeadlineTimer deadline(kStartTimeoutMs);
    while (!QFileInfo::exists(SocketPath())) {
        if (m_daemon->state() == QProcess::NotRunning || deadline.hasExpired()) {
            m_daemonLog += QString::fromLocal8Bit(m_daemon->readAll());
            *error = QStringLiteral("pcscd did not come up in its own namespaces (creating namespaces needs root): ") +
                     m_daemonLog;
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
    RemoveCard();
    const QString nsenter = findProgram(QStringLiteral("nsenter"));
    if (nsenter.isEmpty()) {
        *error = QStringLiteral("nsenter not found (package util-linux)");
        return false;
    }
    m_cardLog.clear();
    m_card = std::make_unique<QProcess>();
    m_card->setProcessChannelMode(QProcess::SeparateChannels);
    m_card->start(nsenter, { QStringLiteral("--target"), QString::number(m_daemon->processId()), QStringLiteral("--net"),
                             QStringLiteral("--"), QStringLiteral("/usr/bin/python3"), cardScript(),
                             QStringLiteral("--connect"), QString::number(kVpcdPort), QStringLiteral("--idm"), idm });
    QDeadlineTimer deadline(kStartTimeoutMs);
    QByteArray out;
    while (!out.contains("ready\n")) {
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
    return QStringLiteral("--- pcscd ---\n") + m_daemonLog + QStringLiteral("\n--- card ---\n") + m_cardLog;
}

void PcscPeer::stopProcess(std::unique_ptr<QProcess>& process, QString* log)
{
    if (!process)
        return;
    if (process->state() != QProcess::NotRunning) {
        process->terminate();
        if (!process->waitForFinished(kStopTimeoutMs)) {
            process->kill();
            process->waitForFinished(kStopTimeoutMs);
        }
    }
    QByteArray output = process->readAllStandardOutput();
    if (process->processChannelMode() != QProcess::MergedChannels)
        output += process->readAllStandardError();
    *log += QString::fromLocal8Bit(output);
    process.reset();
}
