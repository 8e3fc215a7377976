// The real program asked to end by the system (SIGTERM at shutdown, SIGHUP when the session
// goes, SIGINT from a terminal) does its closing work without asking: the notice still queued
// goes to the mail server, or is recorded as failed when the server cannot be reached (so a
// later run retries it), and the data file is saved. A sound server that stopped answering
// costs the sounds only: the station goes on stamping and still ends on the signal.
#include "PulseAudioPeer.h"
#include "TestGuards.h"
#include "records/ThTimeRecorder.h"
#include "station_process.h"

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

using namespace StationProcessTest;

namespace {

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
    ASSERT_TRUE(station.WriteRegister([port](TThTimeRecorder& recorder) {
        TThConfigInfo& config = *recorder.ThConfigInfo();
        config.SetUseSendMailFlg(true);
        config.SetSmtpServer(QStringLiteral("127.0.0.1"));
        config.SetSmtpPortNo(port);
        config.SetSmtpSenderMailAddress(QStringLiteral("station@example.jp"));
    }));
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
    // The program starts with the signal a file-size limit sends as the system gives it (a test
    // may have left it ignored): the program itself keeps it from ending the program, so a
    // write past the limit fails with EFBIG.
    station.Process().setChildProcessModifier([] { std::signal(SIGXFSZ, SIG_DFL); });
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
    // Nothing left beside the data file but the lock that keeps a second copy off it.
    EXPECT_EQ(QDir(station.SaveDir()).entryList(QDir::Files),
              (QStringList{QStringLiteral("access.dat"), QStringLiteral("MIRELO_TALLYPORT.lock")}));
    const QRegularExpression traced(
        QStringLiteral("^warning tallyport: error while ending: \\w+ save Failed$"),
        QRegularExpression::MultilineOption);
    EXPECT_TRUE(traced.match(QString::fromUtf8(station.Log())).hasMatch()) << log;
}

// Lays a card on the reader until the station has saved its stamp as the count-th record, then
// takes it off.
bool Touch(StationProcess& station, const QString& card, int count)
{
    QFile file(station.CardFile());
    if (!file.open(QIODevice::WriteOnly) || file.write(card.toLatin1()) != card.size())
        return false;
    file.close();
    const bool stamped = WaitFor(
        [&] {
            auto stored = Load(station.DataFile());
            return stored && stored->ThWorkTimeInfoManager()->Count() == count;
        },
        20000);
    QFile::remove(station.CardFile());
    return stamped;
}

// The sound server hangs (stopped with SIGSTOP: its socket stays, nothing answers) after the
// station's first sound. The next cards are still stamped, and SIGTERM still ends the program
// with the closing work done.
TEST(StationSignalEnd, HungSoundServerCostsOnlyTheSound)
{
    LogRulesGuard quiet(QStringLiteral("tallyport.debug=false"));
    ASSERT_TRUE(QFileInfo(kProgram).isExecutable()) << kProgram.toStdString();
    PulseAudioPeer pulse;
    ASSERT_TRUE(pulse.Start()) << pulse.Error().toStdString();

    const QString cards[] = {QStringLiteral("0000000000000002"), QStringLiteral("0000000000000003")};
    StationProcess station;
    station.Environment().insert(QStringLiteral("PULSE_SERVER"), pulse.Address());
    ASSERT_TRUE(station.WriteRegister([&cards](TThTimeRecorder& recorder) {
        int number = 2;
        for (const QString& card : cards) {
            auto user = std::make_unique<TThUserInfo>();
            user->SetUserID(QStringLiteral("U00%1").arg(number++));
            user->SetUserName(QStringLiteral("利用者"));
            user->SetCardID(card);
            recorder.ThUserInfoManager()->Add(std::move(user));
        }
    }));
    ASSERT_TRUE(station.Start());
    ASSERT_TRUE(station.StampEntry()) << station.Log().toStdString();
    // The first sound has reached the server: the station is one of its clients.
    ASSERT_TRUE(WaitFor([&] { return pulse.Clients().contains(QStringLiteral("tallyport")); }, 10000))
        << pulse.Clients().join(u',').toStdString();

    ASSERT_TRUE(pulse.Pause());
    // The second card's sound meets the hung server; the third card shows the station still reads.
    ASSERT_TRUE(Touch(station, cards[0], 2));
    ASSERT_TRUE(Touch(station, cards[1], 3)) << "the station stopped reading cards";

    ASSERT_TRUE(station.Signal(SIGTERM));
    ASSERT_TRUE(station.WaitForEnd(20000)) << "the program did not end on SIGTERM\n"
                                           << station.Log().toStdString();
    const std::string log = station.Log().toStdString();
    EXPECT_EQ(station.Process().exitStatus(), QProcess::NormalExit) << log;
    EXPECT_EQ(station.Process().exitCode(), 0) << log;
    auto stored = Load(station.DataFile());
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->ThWorkTimeInfoManager()->Count(), 3);
    // The closing work saved once more after the signal.
    const qsizetype signalAt = station.Log().indexOf("signal 15 received");
    ASSERT_GE(signalAt, 0) << log;
    EXPECT_GT(station.Log().indexOf("Save Complete", signalAt), signalAt) << log;
}

} // namespace
