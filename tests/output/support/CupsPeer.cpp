/*
 * Runs a private cupsd for the tests and drives it through the CUPS command-line tools. Start
 * writes a configuration into a temporary folder, launches cupsd as a child process and polls its
 * loopback port until it accepts connections. The queue and job methods then run lpadmin,
 * cupsenable, cupsreject or lpstat through Run, which points CUPS_SERVER at this server.
 * Administer wraps Run and records any failure in FError. Stop, which the destructor also calls,
 * terminates the server and kills it if it lingers; queue calls need a successful Start first.
 */
#include "CupsPeer.h"

#include "TestFiles.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <csignal>
#include <cstdlib>
#include <pwd.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace {

// Listening on port 0 lets the system pick an unused loopback port. The listener closes on return,
// so only the number is handed on to cupsd.
int FreePort()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    return server.serverPort();
}

// A PPD whose only filter hands the PDF through unchanged (gziptoany passes plain files), with
// A4 as its paper and two more to choose from.
const char* const kPassThroughPpd = R"PPD(*PPD-Adobe: "4.3"
*FormatVersion: "4.3"
*FileVersion: "1.0"
*LanguageVersion: English
*LanguageEncoding: ISOLatin1
*PCFileName: "PASSTHRU.PPD"
*Manufacturer: "Tallyport Tests"
*Product: "(Passthru)"
*ModelName: "Passthru PDF"
*ShortNickName: "Passthru PDF"
*NickName: "Passthru PDF"
*PSVersion: "(3010.000) 0"
*LanguageLevel: "3"
*ColorDevice: True
*DefaultColorSpace: RGB
*FileSystem: False
*Throughput: "1"
*LandscapeOrientation: Plus90
*TTRasterizer: Type42
*cupsFilter2: "application/pdf application/vnd.cups-pdf 0 gziptoany"
*OpenUI *PageSize/Media Size: PickOne
*OrderDependency: 10 AnySetup *PageSize
*DefaultPageSize: A4
*PageSize A4/A4: "<</PageSize[595 842]>>setpagedevice"
*PageSize A5/A5: "<</PageSize[420 595]>>setpagedevice"
*PageSize Letter/US Letter: "<</PageSize[612 792]>>setpagedevice"
*CloseUI: *PageSize
*OpenUI *PageRegion: PickOne
*OrderDependency: 10 AnySetup *PageRegion
*DefaultPageRegion: A4
*PageRegion A4/A4: "<</PageSize[595 842]>>setpagedevice"
*PageRegion A5/A5: "<</PageSize[420 595]>>setpagedevice"
*PageRegion Letter/US Letter: "<</PageSize[612 792]>>setpagedevice"
*CloseUI: *PageRegion
*DefaultImageableArea: A4
*ImageableArea A4/A4: "0 0 595 842"
*ImageableArea A5/A5: "0 0 420 595"
*ImageableArea Letter/US Letter: "0 0 612 792"
*DefaultPaperDimension: A4
*PaperDimension A4/A4: "595 842"
*PaperDimension A5/A5: "420 595"
*PaperDimension Letter/US Letter: "612 792"
)PPD";

} // namespace

// A port of zero or below means pick one: TCupsPeer(0) asks FreePort, while TCupsPeer(6310) keeps
// 6310.
TCupsPeer::TCupsPeer(int port) : FPort(port > 0 ? port : FreePort()) {}

TCupsPeer::~TCupsPeer()
{
    // Stopping here means no cupsd started by this peer outlives it.
    Stop();
}

bool TCupsPeer::Start()
{
    // The QTemporaryDir could not create its folder, so there is nowhere to put the configuration.
    if (!FDir.isValid()) {
        FError = QStringLiteral("no temporary folder");
        return false;
    }
    // cupsd runs its jobs as lp: the folders it writes belong to lp, the rest is readable.
    const passwd* lp = getpwnam("lp");
    if (!lp) {
        FError = QStringLiteral("no user lp");
        return false;
    }
    // The root gets owner-only write but is readable and enterable by all, so lp can reach the
    // subfolders and read the configuration files.
    QFile::setPermissions(FDir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                           QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther |
                                           QFile::ExeOther);
    const QDir dir(FDir.path());
    // Each of the six subfolders is created and handed to lp. Changing a file's owner to another
    // user needs privilege, so without it Start stops at the first folder, and FError names that
    // path.
    for (const char* sub : {"spool", "state", "cache", "tmp", "log", "out"}) {
        dir.mkpath(QString::fromLatin1(sub));
        const QByteArray path = dir.filePath(QString::fromLatin1(sub)).toLocal8Bit();
        if (chown(path.constData(), lp->pw_uid, lp->pw_gid) != 0) {
            FError = QStringLiteral("cannot hand %1 to lp").arg(QString::fromLocal8Bit(path));
            return false;
        }
    }
    const QByteArray root = FDir.path().toLocal8Bit();
    // The server listens only on the loopback port and has no web interface, no browsing and no
    // authentication. Its default policy has no deny line, so every operation is allowed.
    const QByteArray conf = "Listen 127.0.0.1:" + QByteArray::number(FPort) +
                            "\nLogLevel warn\nWebInterface No\nBrowsing No\nDefaultAuthType None\n"
                            "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                            "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n";
    const QByteArray files = "User lp\nGroup lp\nSystemGroup root\nFileDevice Yes\nServerRoot " + root +
                             "\nRequestRoot " + root + "/spool\nStateDir " + root + "/state\nCacheDir " +
                             root + "/cache\nTempDir " + root + "/tmp\nAccessLog " + root +
                             "/log/access_log\nErrorLog " + root + "/log/error_log\nPageLog " + root +
                             "/log/page_log\n";
    // The three files are written in order, and the chain stops at the first one that fails.
    if (!WriteBytes(dir.filePath(QStringLiteral("cupsd.conf")), conf) ||
        !WriteBytes(dir.filePath(QStringLiteral("cups-files.conf")), files) ||
        !WriteBytes(dir.filePath(QStringLiteral("passthru.ppd")), kPassThroughPpd)) {
        FError = QStringLiteral("cannot write the configuration");
        return false;
    }

    // Merging the output channels lets readAll return cupsd's error text when it dies during
    // startup.
    FProcess.setProcessChannelMode(QProcess::MergedChannels);
    // The server ends with the test that started it, even when the test crashes.
    FProcess.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGTERM); });
    // -f keeps cupsd in the foreground as this child, so Stop can end it through FProcess. -c and
    // -s name the two files written above.
    FProcess.start(QStringLiteral("/usr/sbin/cupsd"),
                   {QStringLiteral("-f"), QStringLiteral("-c"), dir.filePath(QStringLiteral("cupsd.conf")),
                    QStringLiteral("-s"), dir.filePath(QStringLiteral("cups-files.conf"))});
    if (!FProcess.waitForStarted(5000)) {
        FError = QStringLiteral("cupsd does not start: %1").arg(FProcess.errorString());
        return false;
    }
    // Each try uses a fresh socket that waits up to 200 ms, then sleeps 100 ms. The loop gives up
    // after 15 s, or at once when cupsd has exited.
    const QDeadlineTimer deadline(15000);
    while (!deadline.hasExpired()) {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, static_cast<quint16>(FPort));
        if (socket.waitForConnected(200))
            return true;
        if (FProcess.state() == QProcess::NotRunning) {
            FError = QStringLiteral("cupsd ended: %1").arg(QString::fromLocal8Bit(FProcess.readAll()));
            return false;
        }
        QThread::msleep(100);
    }
    FError = QStringLiteral("cupsd does not listen on %1").arg(FPort);
    return false;
}

// Stop does nothing when no process runs, so an explicit Stop followed by the destructor is
// harmless. SIGTERM gets 5 s, then kill gets 2 s.
void TCupsPeer::Stop()
{
    if (FProcess.state() == QProcess::NotRunning)
        return;
    FProcess.terminate();
    if (!FProcess.waitForFinished(5000)) {
        FProcess.kill();
        FProcess.waitForFinished(2000);
    }
}

// The tool gets the current environment plus CUPS_SERVER, so it talks to this server. On a 20 s
// time-out it returns false without touching output. A crash counts as failure even if the exit
// code reads 0.
bool TCupsPeer::Run(const QString& program, const QStringList& args, QString* output) const
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("CUPS_SERVER"), Server());
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, args);
    if (!process.waitForFinished(20000))
        return false;
    if (output)
        *output = QString::fromLocal8Bit(process.readAll());
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// The message reads "program args: output", for example "lpadmin -x q1: " followed by what lpadmin
// printed.
bool TCupsPeer::Administer(const QString& program, const QStringList& args)
{
    QString output;
    if (Run(program, args, &output))
        return true;
    FError = QStringLiteral("%1 %2: %3").arg(program, args.join(QLatin1Char(' ')), output);
    return false;
}

bool TCupsPeer::AddFileQueue(const QString& name, const QString& outFile, bool accepting, bool makeDefault)
{
    return Administer(QStringLiteral("lpadmin"),
                      {QStringLiteral("-p"), name, QStringLiteral("-E"), QStringLiteral("-v"),
                       QStringLiteral("file://") + outFile, QStringLiteral("-P"),
                       FDir.filePath(QStringLiteral("passthru.ppd"))}) &&
           (accepting || Administer(QStringLiteral("cupsreject"), {name})) &&
           (!makeDefault || Administer(QStringLiteral("lpadmin"), {QStringLiteral("-d"), name}));
}

bool TCupsPeer::AddSlowQueue(const QString& name, const QString& outFile, int delayMs)
{
    // cupsd runs a filter only when root owns it and nobody else may write it.
    const QDir dir(FDir.path());
    const QString filter = dir.filePath(QStringLiteral("slow-passthru"));
    // The delay is written in seconds for sleep: 1500 becomes "1.5". exec then hands the same
    // arguments to gziptoany, so the output matches that of a file queue.
    const QByteArray script = "#!/bin/sh\nsleep " + QByteArray::number(delayMs / 1000.0) +
                              "\nexec /usr/lib/cups/filter/gziptoany \"$@\"\n";
    const QString ppd = dir.filePath(QStringLiteral("slow.ppd"));
    // The script is made executable, and the PPD copy swaps the bare filter name for the script's
    // full path.
    if (!WriteBytes(filter, script) ||
        !QFile::setPermissions(filter, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                           QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther |
                                           QFile::ExeOther) ||
        !WriteBytes(ppd, QByteArray(kPassThroughPpd)
                             .replace("0 gziptoany", QByteArray("0 ").append(filter.toLocal8Bit())))) {
        FError = QStringLiteral("cannot write the slow filter");
        return false;
    }
    return Administer(QStringLiteral("lpadmin"),
                      {QStringLiteral("-p"), name, QStringLiteral("-E"), QStringLiteral("-v"),
                       QStringLiteral("file://") + outFile, QStringLiteral("-P"), ppd});
}

bool TCupsPeer::SetQueueOption(const QString& name, const QString& option)
{
    return Administer(QStringLiteral("lpadmin"), {QStringLiteral("-p"), name, QStringLiteral("-o"), option});
}

bool TCupsPeer::RemoveQueue(const QString& name)
{
    return Administer(QStringLiteral("lpadmin"), {QStringLiteral("-x"), name});
}

bool TCupsPeer::Pause(const QString& name)
{
    return Administer(QStringLiteral("cupsdisable"), {name});
}

bool TCupsPeer::Resume(const QString& name)
{
    return Administer(QStringLiteral("cupsenable"), {name});
}

int TCupsPeer::JobCount(const QString& queue, const QString& which) const
{
    QString output;
    // lpstat prints one line per job, and empty lines are skipped, so a queue with no jobs gives
    // 0.
    if (!Run(QStringLiteral("lpstat"), {QStringLiteral("-W"), which, QStringLiteral("-o"), queue}, &output))
        return -1;
    return static_cast<int>(output.split(QLatin1Char('\n'), Qt::SkipEmptyParts).size());
}

// The loop polls every 200 ms. Run's result is not checked; only what it printed counts, so any
// listing or error text keeps the loop waiting.
bool TCupsPeer::WaitForJobFile(const QString& queue, const QString& outFile, int timeoutMs) const
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        QString pending;
        Run(QStringLiteral("lpstat"),
            {QStringLiteral("-W"), QStringLiteral("not-completed"), QStringLiteral("-o"), queue}, &pending);
        // Both conditions must hold: no unfinished job left, and a non-empty output file.
        if (pending.trimmed().isEmpty() && QFileInfo(outFile).size() > 0)
            return true;
        QThread::msleep(200);
    }
    return false;
}
