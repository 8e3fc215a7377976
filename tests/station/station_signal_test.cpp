// The real program asked to end by the system (SIGTERM at shutdown, SIGHUP when the session
// goes, SIGINT from a terminal) does its closing work without asking: the notice still queued
// goes to the mail server, or is recorded as failed when the server cannot be reached (so a
// later run retries it), and the data file is saved.
#include "TestGuards.h"
#include "records/ThTimeRecorder.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <sys/resource.h>
#include <sys/types.h>

namespace {

const QString kProgram = QStringLiteral(TALLYPORT_BINARY_DIR "/bin/tallyport");
const QString kCard = QStringLiteral("012E3F00A00B0CFF");

bool WaitFor(const std::function<bool()>& pred, int ms)
{
    QDeadlineTimer deadline(ms);
    while (!pred()) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(50);
    }
    return true;
}

void Stop(QProcess& p)
{
    if (p.state() == QProcess::NotRunning)
        return;
    p.kill();
    p.waitForFinished(5000);
}

// aiosmtpd storing every accepted message in a folder (tests/peers/smtp_server.py).
class SmtpPeer
{
public:
    ~SmtpPeer()
    {
        FProcess.terminate();
        if (!FProcess.waitForFinished(5000))
            Stop(FProcess);
    }
    int Start()
    {
        FProcess.start(QStringLiteral("/usr/bin/python3"),
                       {QStringLiteral(TALLYPORT_SOURCE_DIR "/tests/peers/smtp_server.py"),
                        QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--maildir"),
                        FDir.path()});
        if (!FProcess.waitForStarted(5000))
            return -1;
        QByteArray out;
        QDeadlineTimer ready(15000);
        while (!out.contains('\n') && !ready.hasExpired() && FProcess.state() == QProcess::Running) {
            FProcess.waitForReadyRead(50);
            out += FProcess.readAllStandardOutput();
        }
        return out.startsWith("READY ") ? out.mid(6).trimmed().toInt() : -1;
    }
    QStringList Messages() const
    {
        return QDir(FDir.path()).entryList({QStringLiteral("*.eml")}, QDir::Files);
    }

private:
    QTemporaryDir FDir;
    QProcess FProcess;
};

int ClosedPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    return probe.serverPort(); // nobody listens once probe is gone
}

QByteArray ReadBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

std::unique_ptr<TThTimeRecorder> Load(const QString& path)
{
    auto recorder = std::make_unique<TThTimeRecorder>(QString(), QString());
    if (!QFileInfo::exists(path) || !recorder->LoadFromFile(path))
        return nullptr;
    return recorder;
}

// The built program in a register of its own: a temporary data home with one user and the
// "file:" card reader, run offscreen with its traces collected.
class StationProcess
{
public:
    StationProcess()
    {
        const QString runtime = FTmp.path() + QStringLiteral("/runtime");
        QDir().mkpath(runtime);
        QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QDir().mkpath(FTmp.path() + QStringLiteral("/home"));
        QDir().mkpath(SaveDir() + QStringLiteral("backup"));
        const QString ini = FTmp.path() + QStringLiteral("/install.ini");
        QFile f(ini);
        if (f.open(QIODevice::WriteOnly))
            f.write("[Tallyport]\nCardReader=file:" + QFile::encodeName(CardFile()) + "\n");

        FEnv = QProcessEnvironment::systemEnvironment();
        FEnv.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        FEnv.insert(QStringLiteral("XDG_DATA_HOME"), FTmp.path() + QStringLiteral("/data"));
        FEnv.insert(QStringLiteral("HOME"), FTmp.path() + QStringLiteral("/home"));
        FEnv.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        FEnv.insert(QStringLiteral("TALLYPORT_INSTALL_INI"), ini);
        FEnv.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("tallyport.debug=true"));
        FEnv.insert(QStringLiteral("QT_MESSAGE_PATTERN"), QStringLiteral("%{type} %{category}: %{message}"));
    }
    ~StationProcess() { Stop(FProcess); }

    QString SaveDir() const { return FTmp.path() + QStringLiteral("/data/MIRELO/Tallyport/"); }
    QString DataFile() const { return SaveDir() + QStringLiteral("access.dat"); }
    QString CardFile() const { return FTmp.path() + QStringLiteral("/card.txt"); }
    QProcessEnvironment& Environment() { return FEnv; }
    QProcess& Process() { return FProcess; }
    const QByteArray& Log() const { return FLog; }

    // The register before the start: one user with kCard; notices go to port when it is given.
    bool WriteRegister(int smtpPort = 0)
    {
        TThTimeRecorder recorder(QStringLiteral("s"), QStringLiteral("b"));
        auto user = std::make_unique<TThUserInfo>();
        user->SetUserID(QStringLiteral("U001"));
        user->SetUserName(QStringLiteral("山田太郎"));
        user->SetCardID(kCard);
        user->SetMail_1(QStringLiteral("parent@example.jp"));
        recorder.ThUserInfoManager()->Add(std::move(user));
        TThConfigInfo& config = *recorder.ThConfigInfo();
        config.SetUseSendMailFlg(smtpPort > 0);
        config.SetSmtpServer(QStringLiteral("127.0.0.1"));
        config.SetSmtpPortNo(smtpPort);
        config.SetSmtpSenderMailAddress(QStringLiteral("station@example.jp"));
        return recorder.SaveToFile(DataFile());
    }

    bool Start()
    {
        FProcess.setProcessEnvironment(FEnv);
        FProcess.setProcessChannelMode(QProcess::MergedChannels);
        FProcess.start(kProgram, {});
        return FProcess.waitForStarted(5000);
    }

    // A card on the reader until the station has stamped and saved the entry; the sending thread
    // starts only at the minute tick, so a notice is still queued then.
    bool StampEntry()
    {
        QFile card(CardFile());
        if (!card.open(QIODevice::WriteOnly))
            return false;
        card.write(kCard.toLatin1());
        card.close();
        const bool stamped = WaitFor(
            [&] {
                FLog += FProcess.readAll();
                auto stored = Load(DataFile());
                return stored && stored->ThWorkTimeInfoManager()->Count() == 1;
            },
            20000);
        QFile::remove(CardFile());
        return stamped;
    }

    bool Signal(int signalNumber)
    {
        return ::kill(static_cast<pid_t>(FProcess.processId()), signalNumber) == 0;
    }
    bool WaitForEnd(int ms)
    {
        const bool ended = FProcess.waitForFinished(ms);
        FLog += FProcess.readAll();
        return ended;
    }

private:
    QTemporaryDir FTmp;
    QProcessEnvironment FEnv;
    QProcess FProcess;
    QByteArray FLog;
};

struct Case
{
    const char* name;
    int signalNumber;
    bool serverUp;
};

class StationSignalTest : public ::testing::TestWithParam<Case>
{
};

TEST_P(StationSignalTest, ClosingWorkRunsWithoutTheQuestion)
{
    const Case c = GetParam();
    LogRulesGuard quiet(QStringLiteral("tallyport.debug=false"));
    ASSERT_TRUE(QFileInfo(kProgram).isExecutable()) << kProgram.toStdString();
    SmtpPeer smtp;
    int port = ClosedPort();
    if (c.serverUp) {
        port = smtp.Start();
        ASSERT_GT(port, 0) << "python3 with aiosmtpd is needed for this test";
    }

    StationProcess station;
    ASSERT_TRUE(station.WriteRegister(port));
    ASSERT_TRUE(station.Start());
    ASSERT_TRUE(station.StampEntry()) << station.Log().toStdString();
    EXPECT_EQ(Load(station.DataFile())->ThWorkTimeInfoManager()->GetItem(0)->ResultSendMail(), rsNone);
    EXPECT_TRUE(smtp.Messages().isEmpty());

    ASSERT_TRUE(station.Signal(c.signalNumber));
    ASSERT_TRUE(station.WaitForEnd(30000)) << "the program did not end";
    const std::string log = station.Log().toStdString();
    EXPECT_EQ(station.Process().exitStatus(), QProcess::NormalExit) << log;
    EXPECT_EQ(station.Process().exitCode(), 0);

    auto stored = Load(station.DataFile());
    ASSERT_TRUE(stored);
    ASSERT_EQ(stored->ThWorkTimeInfoManager()->Count(), 1);
    if (c.serverUp) {
        EXPECT_EQ(smtp.Messages().size(), 1);
        EXPECT_EQ(stored->ThWorkTimeInfoManager()->GetItem(0)->ResultSendMail(), rsWorkStartSuccess);
    } else {
        EXPECT_EQ(stored->ThWorkTimeInfoManager()->GetItem(0)->ResultSendMail(), rsWorkStartFail);
    }
    EXPECT_TRUE(station.Log().contains("Save Complete")) << log;
}

INSTANTIATE_TEST_SUITE_P(Signals, StationSignalTest,
                         ::testing::Values(Case{"SIGTERM", SIGTERM, true}, Case{"SIGHUP", SIGHUP, true},
                                           Case{"SIGINT", SIGINT, false}),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             return std::string(info.param.name);
                         });

// The data folder fills up while the station runs, so the save at the end fails. At shutdown or
// from a service manager nobody is there to close a box: the failure is traced and the program
// ends on the first signal, leaving the data file of the last good save as it was.
TEST(StationSignalEnd, FailingFinalSaveIsTracedAndTheProgramEndsOnTheFirstSignal)
{
    LogRulesGuard quiet(QStringLiteral("tallyport.debug=false"));
    ASSERT_TRUE(QFileInfo(kProgram).isExecutable()) << kProgram.toStdString();
    StationProcess station;
    ASSERT_TRUE(station.WriteRegister());
    // A box waits for its click as on a desktop, instead of stopping the offscreen program.
    station.Environment().insert(QStringLiteral("TALLYPORT_REAL_DIALOGS"), QStringLiteral("1"));
    // A write past the file-size limit fails with EFBIG instead of ending the program.
    station.Process().setChildProcessModifier([] { std::signal(SIGXFSZ, SIG_IGN); });
    ASSERT_TRUE(station.Start());
    ASSERT_TRUE(station.StampEntry()) << station.Log().toStdString();
    const QByteArray saved = ReadBytes(station.DataFile());
    ASSERT_GT(saved.size(), 64);

    // From here on no file of the program grows past 64 bytes: the data folder is full.
    const rlimit full{64, 64};
    ASSERT_EQ(::prlimit(static_cast<pid_t>(station.Process().processId()), RLIMIT_FSIZE, &full, nullptr), 0);
    ASSERT_TRUE(station.Signal(SIGTERM));
    ASSERT_TRUE(station.WaitForEnd(30000)) << "the program did not end on the first signal\n"
                                           << station.Log().toStdString();
    const std::string log = station.Log().toStdString();
    EXPECT_EQ(station.Process().exitStatus(), QProcess::NormalExit) << log;

    EXPECT_EQ(ReadBytes(station.DataFile()), saved);
    EXPECT_EQ(QDir(station.SaveDir()).entryList(QDir::Files), QStringList{QStringLiteral("access.dat")});
    const QRegularExpression traced(
        QStringLiteral("^warning tallyport: error while ending: \\w+ save Failed$"),
        QRegularExpression::MultilineOption);
    EXPECT_TRUE(traced.match(QString::fromUtf8(station.Log())).hasMatch()) << log;
}

} // namespace
