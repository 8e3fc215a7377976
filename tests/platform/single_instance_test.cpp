// One copy per data folder: a later start on the same data folder hands over to the running
// copy and ends, whatever runtime folder it was given; tested with two real processes
// (tests/platform/support/peer/single_instance_peer.cpp is the other copy).
#include "TestFiles.h"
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
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <sys/socket.h>
#include <sys/stat.h>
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
    // Readable by whoever may use the folder, so that every account takes the same lock.
    EXPECT_EQ(QFileInfo(guard.LockPath()).permissions() & kOthers,
              QFileDevice::ReadGroup | QFileDevice::ReadOther); // 0644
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
// a socket planted there must not keep the station from starting, so none goes into a folder
// others can write. The lock goes into the data folder whatever its mode.
TEST_F(SingleInstanceTest, SocketOnlyInFoldersNoOneElseCanWriteLockInTheDataFolder)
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
        {"data folder others can write", m_runtime.path(), sharedData.path(), m_runtime.path(), true},
        {"no private folder at all", shared.path(), sharedData.path(), QString(), true},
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

// A data folder made by hand or copied back under a umask of 002, shared with a group, or open
// to all: every copy on it takes the one lock, and a later one ends.
TEST_F(SingleInstanceTest, EveryDataFolderModeKeepsToOneCopy)
{
    struct UmaskGuard
    {
        mode_t old = ::umask(002);
        ~UmaskGuard() { ::umask(old); }
    } umaskGuard;
    for (const int mode : {0700, 0750, 0770, 0775, 0777, 01777}) {
        SCOPED_TRACE(QString::number(mode, 8).toStdString());
        QTemporaryDir data;
        ASSERT_TRUE(data.isValid());
        ASSERT_EQ(::chmod(QFile::encodeName(data.path()).constData(), static_cast<mode_t>(mode)), 0);
        SingleInstanceGuard guard(data.path(), m_name);
        ASSERT_TRUE(guard.IsFirstInstance());
        EXPECT_TRUE(guard.Refusal().isEmpty());
        // A regular file of its own, no link, without set-id bits.
        EXPECT_EQ(OwnTypeAndMode(guard.LockPath()), S_IFREG | 0644);

        startPeer(m_second, data.path());
        ASSERT_TRUE(waitForExit(m_second)) << "the later copy did not end";
        EXPECT_EQ(m_second.exitCode(), 0);
        EXPECT_FALSE(m_second.readAllStandardOutput().contains("first"));
    }
}

// What stands at the lock file's name when it is no regular file: the program does not run
// unguarded on data it could save, it ends naming the file; a link is never followed.
TEST_F(SingleInstanceTest, LockNameThatIsNoRegularFileEndsTheProgram)
{
    const QString lock = m_data.path() + QLatin1Char('/') + m_name + QStringLiteral(".lock");
    const QString target = m_data.path() + QStringLiteral("/target");
    struct Case
    {
        const char* name;
        std::function<bool()> make;
        QString reason;
    };
    const QList<Case> cases = {
        {"a folder", [&] { return QDir().mkdir(lock); }, QStringLiteral("ファイルではなくフォルダーです")},
        {"a link to a file", [&] { return WriteBytes(target, "kept") && QFile::link(target, lock); },
         QStringLiteral("シンボリックリンクです")},
        {"a dangling link", [&] { return QFile::link(m_data.path() + QStringLiteral("/nothing"), lock); },
         QStringLiteral("シンボリックリンクです")},
        {"a pipe", [&] { return ::mkfifo(QFile::encodeName(lock).constData(), 0644) == 0; },
         QStringLiteral("通常のファイルではありません")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(c.make());
        {
            SingleInstanceGuard guard(m_data.path(), m_name);
            EXPECT_FALSE(guard.IsFirstInstance());
            EXPECT_EQ(guard.Refusal(),
                      QStringLiteral("ロックファイル %1 を使用できません: %2").arg(lock, c.reason));
        }
        EXPECT_FALSE(QFileInfo::exists(m_data.path() + QStringLiteral("/nothing")));
        if (QFileInfo(lock).isDir())
            QDir().rmdir(lock);
        else
            QFile::remove(lock);
    }
    EXPECT_EQ(ReadBytes(target), QByteArray("kept"));
}

// A second account on the same folder (a group member, or root with a teacher's data folder):
// the lock file holds nothing secret, and flock needs no write access, so both take the same
// lock. A lock file that account cannot open at all ends it, and so does a pipe it can only
// read; a folder it cannot write in holds no data it could save, and it runs. The other account is nobody's,
// so the test needs root.
TEST_F(SingleInstanceTest, AnotherAccountTakesTheSameLock)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "starting a copy as another account needs root";
    const QStringList asNobody{QStringLiteral("--reuid=%1").arg(kOtherUserID),
                               QStringLiteral("--regid=%1").arg(kOtherUserID),
                               QStringLiteral("--clear-groups"), peerProgram()};
    QProcess probe;
    probe.start(QStringLiteral("setpriv"), asNobody);
    if (!probe.waitForFinished(kWaitMs) || probe.exitCode() != 2)
        GTEST_SKIP() << "the peer cannot run as another account from this build folder";

    QTemporaryDir data;
    ASSERT_TRUE(data.isValid());
    const QByteArray folder = QFile::encodeName(data.path());
    const QString lock = data.path() + QLatin1Char('/') + m_name + QStringLiteral(".lock");
    ASSERT_EQ(::chmod(folder.constData(), 0777), 0);
    const auto runAsNobody = [&](QProcess& peer) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
        peer.setProcessEnvironment(env);
        peer.start(QStringLiteral("setpriv"), asNobody + QStringList{m_name, data.path()});
    };

    {
        SingleInstanceGuard guard(data.path(), m_name);
        ASSERT_TRUE(guard.IsFirstInstance());
        runAsNobody(m_second);
        ASSERT_TRUE(waitForExit(m_second));
        EXPECT_EQ(m_second.exitCode(), 0) << m_second.readAllStandardOutput().constData();
    }

    // The other way round: nobody's copy runs, and this account's later one ends.
    ASSERT_TRUE(QFile::remove(lock));
    runAsNobody(m_first);
    QByteArray seen;
    ASSERT_TRUE(waitForLine(m_first, "first", seen)) << seen.constData();
    {
        SingleInstanceGuard guard(data.path(), m_name);
        EXPECT_FALSE(guard.IsFirstInstance());
        EXPECT_TRUE(guard.Refusal().isEmpty());
    }
    m_first.closeWriteChannel();
    ASSERT_TRUE(waitForExit(m_first));

    // A lock file only its owner may read (as an earlier version made it).
    ASSERT_TRUE(QFile::remove(lock));
    ASSERT_TRUE(WriteBytes(lock, QByteArray()));
    ASSERT_EQ(::chmod(QFile::encodeName(lock).constData(), 0600), 0);
    runAsNobody(m_second);
    ASSERT_TRUE(waitForExit(m_second));
    EXPECT_EQ(m_second.exitCode(), 3);
    EXPECT_TRUE(
        QString::fromUtf8(m_second.readAllStandardOutput())
            .contains(
                QStringLiteral("ロックファイル %1 を使用できません: アクセスが拒否されました").arg(lock)));

    // A pipe at the lock's name that the other account may only read. Its read-only open would
    // wait for a writer for ever if it blocked; bounded here, so a copy that waits fails the test.
    ASSERT_TRUE(QFile::remove(lock));
    ASSERT_EQ(::mkfifo(QFile::encodeName(lock).constData(), 0644), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(lock).constData(), 0644), 0);
    runAsNobody(m_second);
    ASSERT_TRUE(waitForExit(m_second)) << "the other account's copy waits on the pipe";
    EXPECT_EQ(m_second.exitCode(), 3);
    EXPECT_TRUE(
        QString::fromUtf8(m_second.readAllStandardOutput())
            .contains(QStringLiteral("ロックファイル %1 を使用できません: 通常のファイルではありません")
                          .arg(lock)));

    // A folder nobody's copy cannot write: it could save nothing, so it runs without the lock.
    ASSERT_TRUE(QFile::remove(lock));
    ASSERT_EQ(::chmod(folder.constData(), 0755), 0);
    runAsNobody(m_first);
    seen.clear();
    EXPECT_TRUE(waitForLine(m_first, "first", seen)) << seen.constData();
    EXPECT_FALSE(QFileInfo::exists(lock));
}

} // namespace
