// One copy per data folder: a later start on the same data folder hands over to the running
// copy and ends, whatever runtime folder it was given; tested with two real processes
// (tests/platform/support/peer/single_instance_peer.cpp is the other copy).
#include "TestGuards.h"
#include "platform/SingleInstance.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <atomic>
#include <cstring>
#include <gtest/gtest.h>
#include <optional>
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
        ASSERT_TRUE(m_data.isValid());
        ASSERT_TRUE(m_otherRuntime.isValid());
        for (const QTemporaryDir* dir : {&m_runtime, &m_data, &m_otherRuntime})
            QFile::setPermissions(dir->path(), kPrivate);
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

    // A later copy on dataDir (this test's data folder unless given).
    void startPeer(QProcess& peer, const QString& dataDir = QString())
    {
        peer.start(peerProgram(), {m_name, dataDir.isEmpty() ? m_data.path() : dataDir});
    }

    static constexpr QFileDevice::Permissions kPrivate =
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
    static constexpr QFileDevice::Permissions kOthers = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                                        QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                                        QFileDevice::WriteOther | QFileDevice::ExeOther;
    static constexpr QFileDevice::Permissions kAnyoneWrites = kPrivate | kOthers;

    QTemporaryDir m_runtime;
    QTemporaryDir m_otherRuntime;
    QTemporaryDir m_data;
    EnvGuard m_runtimeEnv{"XDG_RUNTIME_DIR"};
    QString m_name;
    QProcess m_first;
    QProcess m_second;
};

TEST_F(SingleInstanceTest, SecondStartEndsAtOnceAndRaisesTheRunningCopy)
{
    SingleInstanceGuard guard(m_data.path(), m_name);
    ASSERT_TRUE(guard.IsFirstInstance());
    EXPECT_TRUE(guard.ServerPath().startsWith(m_runtime.path() + QLatin1Char('/') + m_name +
                                              QLatin1Char('-') + QString::number(::getuid()) +
                                              QLatin1Char('-')))
        << guard.ServerPath().toStdString();
    EXPECT_EQ(guard.LockPath(), m_data.path() + QLatin1Char('/') + m_name + QStringLiteral(".lock"));
    EXPECT_EQ(QFileInfo(guard.LockPath()).permissions() & kOthers, QFileDevice::Permissions()); // 0600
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
        SingleInstanceGuard guard(m_data.path(), m_name);
        EXPECT_FALSE(guard.IsFirstInstance());
    }
    EXPECT_TRUE(waitForLine(m_first, "raised", seen)) << seen.constData();

    // A clean end removes the socket: the next start runs as the first copy.
    m_first.closeWriteChannel();
    ASSERT_TRUE(waitForExit(m_first));
    SingleInstanceGuard next(m_data.path(), m_name);
    EXPECT_TRUE(next.IsFirstInstance());
}

TEST_F(SingleInstanceTest, CopyThatCrashedLeavesNoLock)
{
    startPeer(m_first);
    QByteArray seen;
    ASSERT_TRUE(waitForLine(m_first, "first", seen)) << seen.constData();
    m_first.kill(); // SIGKILL: the socket file stays behind, the lock goes with the process
    ASSERT_TRUE(waitForExit(m_first));

    SingleInstanceGuard guard(m_data.path(), m_name);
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
    SingleInstanceGuard guard(m_data.path(), m_name);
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

// Copies started from cron, over ssh or with `sudo -u` have another runtime folder or none;
// the data folder alone decides. The later copy reaches the running one where it can.
TEST_F(SingleInstanceTest, LaterCopyOnTheSameDataEndsWhateverItsRuntimeFolder)
{
    struct Case
    {
        const char* name;
        std::optional<QString> firstRuntime;  // nullopt: unset
        std::optional<QString> secondRuntime; // nullopt: unset
        bool raised;
    };
    const QList<Case> cases = {
        {"another runtime folder", m_runtime.path(), m_otherRuntime.path(), false},
        {"no runtime folder", m_runtime.path(), std::nullopt, false},
        // A running copy without a private runtime folder listens in the data folder.
        {"running copy without one", std::nullopt, m_otherRuntime.path(), true},
        {"neither has one", std::nullopt, std::nullopt, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.firstRuntime)
            m_runtimeEnv.Set(*c.firstRuntime);
        else
            m_runtimeEnv.Unset();
        SingleInstanceGuard guard(m_data.path(), m_name);
        ASSERT_TRUE(guard.IsFirstInstance());
        RaiseCounter raised(guard);

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        if (c.secondRuntime)
            env.insert(QStringLiteral("XDG_RUNTIME_DIR"), *c.secondRuntime);
        else
            env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
        m_second.setProcessEnvironment(env);
        startPeer(m_second);
        ASSERT_TRUE(waitForExit(m_second)) << "the later copy did not end";
        EXPECT_EQ(m_second.exitCode(), 0);
        EXPECT_FALSE(m_second.readAllStandardOutput().contains("first"));
        if (c.raised) {
            EXPECT_TRUE(raised.waitFor(1));
        }
    }
}

// Each data folder has its copy, and a later start raises the copy of its own data folder.
TEST_F(SingleInstanceTest, CopiesOnOtherDataFoldersRunSideBySide)
{
    SingleInstanceGuard guard(m_data.path(), m_name);
    ASSERT_TRUE(guard.IsFirstInstance());
    RaiseCounter raised(guard);

    QTemporaryDir otherData;
    ASSERT_TRUE(otherData.isValid());
    startPeer(m_first, otherData.path());
    QByteArray seen;
    ASSERT_TRUE(waitForLine(m_first, "first", seen)) << seen.constData();

    startPeer(m_second);
    ASSERT_TRUE(waitForExit(m_second));
    EXPECT_EQ(m_second.exitCode(), 0);
    EXPECT_TRUE(raised.waitFor(1)) << "the copy of the other data folder took the socket";
}

// Another local user can write the system's temporary folder or a careless runtime folder:
// a socket or lock planted there must not keep the station from starting, so neither goes
// into a folder others can write.
TEST_F(SingleInstanceTest, SocketAndLockOnlyInFoldersNoOneElseCanWrite)
{
    QString socketName;
    {
        SingleInstanceGuard probe(m_data.path(), m_name);
        socketName = QFileInfo(probe.ServerPath()).fileName();
    }
    QTemporaryDir shared;
    ASSERT_TRUE(shared.isValid());
    ASSERT_TRUE(QFile::setPermissions(shared.path(), kAnyoneWrites));
    QLocalServer planted;
    ASSERT_TRUE(planted.listen(shared.path() + QLatin1Char('/') + socketName));
    QTemporaryDir sharedData;
    ASSERT_TRUE(sharedData.isValid());
    ASSERT_TRUE(QFile::setPermissions(sharedData.path(), kAnyoneWrites));

    struct Case
    {
        const char* name;
        std::optional<QString> runtime; // nullopt: unset
        QString dataDir;
        QString socketFolder; // empty: no socket
        bool locked;
    };
    const QList<Case> cases = {
        {"runtime folder others can write", shared.path(), m_data.path(), m_data.path(), true},
        {"no runtime folder", std::nullopt, m_data.path(), m_data.path(), true},
        {"runtime folder missing", m_runtime.path() + QStringLiteral("/gone"), m_data.path(), m_data.path(),
         true},
        {"data folder others can write", m_runtime.path(), sharedData.path(), m_runtime.path(), false},
        {"no private folder at all", shared.path(), sharedData.path(), QString(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.runtime)
            m_runtimeEnv.Set(*c.runtime);
        else
            m_runtimeEnv.Unset();
        SingleInstanceGuard guard(c.dataDir, m_name);
        EXPECT_TRUE(guard.IsFirstInstance());
        if (c.socketFolder.isEmpty()) {
            EXPECT_EQ(guard.ServerPath(), QString());
        } else {
            EXPECT_EQ(QFileInfo(guard.ServerPath()).path(), c.socketFolder);
        }
        EXPECT_EQ(QFileInfo::exists(guard.LockPath()), c.locked);
        QFile::remove(guard.LockPath());
    }
}

} // namespace
