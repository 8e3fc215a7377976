// One copy per user: a later start hands over to the running copy and ends; tested with two
// real processes (tests/platform/support/peer/single_instance_peer.cpp is the other copy).
#include "TestGuards.h"
#include "platform/SingleInstance.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <atomic>
#include <cstring>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

constexpr int kWaitMs = 10000;

QString peerProgram()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/single_instance_peer");
}

// Waits for a line from the peer while this process's event loop keeps running (the guard in
// this process answers from it).
bool waitForLine(QProcess& peer, const QByteArray& line, QByteArray& seen)
{
    QDeadlineTimer deadline(kWaitMs);
    const QByteArray wanted = line + '\n';
    while (!seen.contains(wanted)) {
        if (deadline.hasExpired() || (peer.state() == QProcess::NotRunning && !peer.bytesAvailable()))
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        peer.waitForReadyRead(20);
        seen += peer.readAllStandardOutput();
    }
    return true;
}

// Counts raise requests and waits for them with the event loop running.
class RaiseCounter
{
public:
    explicit RaiseCounter(SingleInstanceGuard& guard)
    {
        QObject::connect(&guard, &SingleInstanceGuard::raiseRequested, &m_context, [this] { ++m_count; });
    }
    int count() const { return m_count; }
    // True when the count reached `n` in time.
    bool waitFor(int n, int timeoutMs = kWaitMs)
    {
        QDeadlineTimer deadline(timeoutMs);
        while (m_count < n && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
        return m_count >= n;
    }

private:
    QObject m_context;
    int m_count = 0;
};

bool waitForExit(QProcess& peer)
{
    QDeadlineTimer deadline(kWaitMs);
    while (peer.state() != QProcess::NotRunning) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        peer.waitForFinished(20);
    }
    return true;
}

class SingleInstanceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_runtime.isValid());
        QFile::setPermissions(m_runtime.path(),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        m_runtimeEnv.Set(m_runtime.path());
        static std::atomic<int> counter{0};
        m_name =
            QStringLiteral("TALLYPORT_TEST_%1_%2").arg(QCoreApplication::applicationPid()).arg(++counter);
        ASSERT_TRUE(QFileInfo::exists(peerProgram())) << peerProgram().toStdString();
    }
    void TearDown() override
    {
        for (QProcess* p : {&m_first, &m_second}) {
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished(kWaitMs);
            }
        }
    }

    void startPeer(QProcess& peer) { peer.start(peerProgram(), {m_name}); }

    QTemporaryDir m_runtime;
    EnvGuard m_runtimeEnv{"XDG_RUNTIME_DIR"};
    QString m_name;
    QProcess m_first;
    QProcess m_second;
};

TEST_F(SingleInstanceTest, SecondStartEndsAtOnceAndRaisesTheRunningCopy)
{
    SingleInstanceGuard guard(m_name);
    ASSERT_TRUE(guard.IsFirstInstance());
    EXPECT_EQ(guard.ServerPath(),
              m_runtime.path() + QLatin1Char('/') + m_name + QLatin1Char('-') + QString::number(::getuid()));
    RaiseCounter raised(guard);

    startPeer(m_second);
    ASSERT_TRUE(waitForExit(m_second)) << "the second copy did not end";
    EXPECT_EQ(m_second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(m_second.exitCode(), 0);
    EXPECT_FALSE(m_second.readAllStandardOutput().contains("first"));
    EXPECT_TRUE(raised.waitFor(1));

    // Every later start raises again.
    startPeer(m_second);
    ASSERT_TRUE(waitForExit(m_second));
    EXPECT_EQ(m_second.exitCode(), 0);
    EXPECT_TRUE(raised.waitFor(2));
}

TEST_F(SingleInstanceTest, OtherProcessRunningFirstIsRaisedAndItsEndFreesTheName)
{
    startPeer(m_first);
    QByteArray seen;
    ASSERT_TRUE(waitForLine(m_first, "first", seen)) << seen.constData();

    {
        SingleInstanceGuard guard(m_name);
        EXPECT_FALSE(guard.IsFirstInstance());
    }
    EXPECT_TRUE(waitForLine(m_first, "raised", seen)) << seen.constData();

    // A clean end removes the socket: the next start runs as the first copy.
    m_first.closeWriteChannel();
    ASSERT_TRUE(waitForExit(m_first));
    SingleInstanceGuard next(m_name);
    EXPECT_TRUE(next.IsFirstInstance());
}

TEST_F(SingleInstanceTest, CopyThatCrashedLeavesNoLock)
{
    startPeer(m_first);
    QByteArray seen;
    ASSERT_TRUE(waitForLine(m_first, "first", seen)) << seen.constData();
    m_first.kill(); // SIGKILL: the socket file stays behind
    ASSERT_TRUE(waitForExit(m_first));

    SingleInstanceGuard guard(m_name);
    ASSERT_TRUE(QFileInfo::exists(guard.ServerPath())) << "the crashed copy's socket should still be there";
    ASSERT_TRUE(guard.IsFirstInstance());
    RaiseCounter raised(guard);

    startPeer(m_second);
    ASSERT_TRUE(waitForExit(m_second));
    EXPECT_EQ(m_second.exitCode(), 0);
    EXPECT_TRUE(raised.waitFor(1));
}

TEST_F(SingleInstanceTest, StrangerOnTheSocketRaisesNothing)
{
    SingleInstanceGuard guard(m_name);
    ASSERT_TRUE(guard.IsFirstInstance());
    RaiseCounter raised(guard);

    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray path = guard.ServerPath().toLocal8Bit();
    std::memcpy(address.sun_path, path.constData(), path.size());
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    const char junk[] = "HELLO THERE, THIS IS NOT A RAISE REQUEST\n";
    ASSERT_GT(::write(fd, junk, sizeof junk - 1), 0);
    ::close(fd);

    // The guard reads what came and drops the connection; nothing is raised.
    EXPECT_FALSE(raised.waitFor(1, 1000));
}

} // namespace
