// Playing on a real audio output: a PulseAudio server of its own with a null sink, started
// here on a private socket and stopped at the end.
#include "TestGuards.h"
#include "platform/SoundPlayer.h"
#include "sound_wav_fixture.h"

#include <QAudioDevice>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMediaDevices>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

using namespace wavfixture;

bool waitFor(const std::function<bool()>& condition, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(10);
    }
    return true;
}

class SoundDevice : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        dir = std::make_unique<QTemporaryDir>();
        ASSERT_TRUE(dir->isValid());
        const QString pulse = QStandardPaths::findExecutable(QStringLiteral("pulseaudio"));
        ASSERT_FALSE(pulse.isEmpty()) << "pulseaudio is not installed (scripts/install-deps.sh)";
        QDir(dir->path()).mkpath(QStringLiteral("run"));
        QDir(dir->path()).mkpath(QStringLiteral("home"));

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir->filePath(QStringLiteral("run")));
        env.insert(QStringLiteral("HOME"), dir->filePath(QStringLiteral("home")));
        env.remove(QStringLiteral("PULSE_SERVER"));
        server = new QProcess;
        server->setProcessEnvironment(env);
        server->setProcessChannelMode(QProcess::MergedChannels);
        server->start(pulse, {QStringLiteral("-n"), QStringLiteral("--daemonize=no"),
                              QStringLiteral("--exit-idle-time=-1"), QStringLiteral("--use-pid-file=no"),
                              QStringLiteral("--load=module-null-sink sink_name=nullsink"),
                              QStringLiteral("--load=module-native-protocol-unix")});
        ASSERT_TRUE(server->waitForStarted(5000)) << server->errorString().toStdString();
        socket = dir->filePath(QStringLiteral("run/pulse/native"));
        ASSERT_TRUE(waitFor([] { return QFileInfo::exists(socket); }, 10000))
            << "pulseaudio did not come up: " << server->readAll().toStdString();
        // Every client of this process (Qt's audio and pactl below) talks to this server only.
        pulseServer = std::make_unique<EnvGuard>("PULSE_SERVER", QString(QStringLiteral("unix:") + socket));
    }

    static void TearDownTestSuite()
    {
        SoundPlayer::Stop();
        QCoreApplication::processEvents();
        if (server) {
            server->terminate();
            if (!server->waitForFinished(5000)) {
                server->kill();
                server->waitForFinished(5000);
            }
            delete server;
            server = nullptr;
        }
        pulseServer.reset();
        dir.reset();
    }

    void TearDown() override
    {
        SoundPlayer::Stop();
        waitFor([] { return streamCount() == 0; }, 5000);
    }

    // Playback streams the server holds right now.
    static int streamCount()
    {
        QProcess pactl;
        pactl.start(QStringLiteral("pactl"),
                    {QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("sink-inputs")});
        if (!pactl.waitForFinished(5000))
            return -1;
        const QByteArray out = pactl.readAllStandardOutput().trimmed();
        return out.isEmpty() ? 0 : static_cast<int>(out.count('\n') + 1);
    }

    static inline std::unique_ptr<QTemporaryDir> dir;
    static inline QProcess* server = nullptr;
    static inline QString socket;
    static inline std::unique_ptr<EnvGuard> pulseServer;
};

TEST_F(SoundDevice, PlaysAsynchronouslyUntilStopped)
{
    ASSERT_FALSE(QMediaDevices::defaultAudioOutput().isNull());
    QElapsedTimer timer;
    timer.start();
    ASSERT_TRUE(PlaySoundStream(toneWav(10000)));
    EXPECT_LT(timer.elapsed(), 2000); // returns long before the ten seconds are over
    EXPECT_TRUE(SoundPlayer::IsPlaying());
    EXPECT_TRUE(waitFor([] { return streamCount() == 1; }, 5000));

    SoundPlayer::Stop();
    EXPECT_FALSE(SoundPlayer::IsPlaying());
    EXPECT_TRUE(waitFor([] { return streamCount() == 0; }, 5000));
}

TEST_F(SoundDevice, ShortSoundEndsOnItsOwn)
{
    ASSERT_TRUE(PlaySoundStream(toneWav(300, 2, 44100)));
    EXPECT_TRUE(SoundPlayer::IsPlaying());
    EXPECT_TRUE(waitFor([] { return !SoundPlayer::IsPlaying(); }, 5000));
    EXPECT_TRUE(waitFor([] { return streamCount() == 0; }, 5000));
}

TEST_F(SoundDevice, NewSoundReplacesOneStillPlaying)
{
    ASSERT_TRUE(PlaySoundStream(toneWav(10000)));
    ASSERT_TRUE(waitFor([] { return streamCount() == 1; }, 5000));
    ASSERT_TRUE(PlaySoundStream(toneWav(10000, 2, 44100)));
    // Give a leftover stream time to show; only the new sound may remain.
    waitFor([] { return false; }, 500);
    EXPECT_EQ(streamCount(), 1);
    EXPECT_TRUE(SoundPlayer::IsPlaying());

    // An empty image replaces it with silence.
    EXPECT_FALSE(PlaySoundStream(QByteArray()));
    EXPECT_FALSE(SoundPlayer::IsPlaying());
    EXPECT_TRUE(waitFor([] { return streamCount() == 0; }, 5000));
}

} // namespace
