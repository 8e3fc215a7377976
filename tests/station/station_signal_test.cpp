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
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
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

std::unique_ptr<TThTimeRecorder> Load(const QString& path)
{
    auto recorder = std::make_unique<TThTimeRecorder>(QString(), QString());
    if (!QFileInfo::exists(path) || !recorder->LoadFromFile(path))
        return nullptr;
    return recorder;
}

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

    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString runtime = tmp.path() + QStringLiteral("/runtime");
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QDir().mkpath(tmp.path() + QStringLiteral("/home"));
    const QString saveDir = tmp.path() + QStringLiteral("/data/MIRELO/Tallyport/");
    QDir().mkpath(saveDir + QStringLiteral("backup"));
    const QString dataFile = saveDir + QStringLiteral("access.dat");
    const QString cardFile = tmp.path() + QStringLiteral("/card.txt");
    const QString ini = tmp.path() + QStringLiteral("/install.ini");
    {
        QFile f(ini);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[Tallyport]\nCardReader=file:" + QFile::encodeName(cardFile) + "\n");
    }
    {
        TThTimeRecorder recorder(QStringLiteral("s"), QStringLiteral("b"));
        auto user = std::make_unique<TThUserInfo>();
        user->SetUserID(QStringLiteral("U001"));
        user->SetUserName(QStringLiteral("山田太郎"));
        user->SetCardID(kCard);
        user->SetMail_1(QStringLiteral("parent@example.jp"));
        recorder.ThUserInfoManager()->Add(std::move(user));
        TThConfigInfo& config = *recorder.ThConfigInfo();
        config.SetUseSendMailFlg(true);
        config.SetSmtpServer(QStringLiteral("127.0.0.1"));
        config.SetSmtpPortNo(port);
        config.SetSmtpSenderMailAddress(QStringLiteral("station@example.jp"));
        ASSERT_TRUE(recorder.SaveToFile(dataFile));
    }

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), tmp.path() + QStringLiteral("/data"));
    env.insert(QStringLiteral("HOME"), tmp.path() + QStringLiteral("/home"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    env.insert(QStringLiteral("TALLYPORT_INSTALL_INI"), ini);
    env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("tallyport.debug=true"));
    QProcess station;
    station.setProcessEnvironment(env);
    station.setProcessChannelMode(QProcess::MergedChannels);
    station.start(kProgram, {});
    ASSERT_TRUE(station.waitForStarted(5000));
    struct Kill
    {
        QProcess& p;
        ~Kill() { Stop(p); }
    } kill{station};

    // A card on the reader: the station stamps the entry, saves and queues the notice; the
    // sending thread starts only at the minute tick, so the notice is still queued.
    QFile card(cardFile);
    ASSERT_TRUE(card.open(QIODevice::WriteOnly));
    card.write(kCard.toLatin1());
    card.close();
    QByteArray log;
    ASSERT_TRUE(WaitFor(
        [&] {
            log += station.readAll();
            auto stored = Load(dataFile);
            return stored && stored->ThWorkTimeInfoManager()->Count() == 1;
        },
        20000))
        << log.toStdString();
    QFile::remove(cardFile);
    EXPECT_EQ(Load(dataFile)->ThWorkTimeInfoManager()->GetItem(0)->ResultSendMail(), rsNone);
    EXPECT_TRUE(smtp.Messages().isEmpty());

    ASSERT_EQ(::kill(static_cast<pid_t>(station.processId()), c.signalNumber), 0);
    ASSERT_TRUE(station.waitForFinished(30000)) << "the program did not end";
    log += station.readAll();
    EXPECT_EQ(station.exitStatus(), QProcess::NormalExit) << log.toStdString();
    EXPECT_EQ(station.exitCode(), 0);

    auto stored = Load(dataFile);
    ASSERT_TRUE(stored);
    ASSERT_EQ(stored->ThWorkTimeInfoManager()->Count(), 1);
    if (c.serverUp) {
        EXPECT_EQ(smtp.Messages().size(), 1);
        EXPECT_EQ(stored->ThWorkTimeInfoManager()->GetItem(0)->ResultSendMail(), rsWorkStartSuccess);
    } else {
        EXPECT_EQ(stored->ThWorkTimeInfoManager()->GetItem(0)->ResultSendMail(), rsWorkStartFail);
    }
    EXPECT_TRUE(log.contains("Save Complete")) << log.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Signals, StationSignalTest,
                         ::testing::Values(Case{"SIGTERM", SIGTERM, true}, Case{"SIGHUP", SIGHUP, true},
                                           Case{"SIGINT", SIGINT, false}),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
