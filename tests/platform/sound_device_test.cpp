// Playing on a real audio output: a PulseAudio server of its own with a null sink, started
// here on a private socket and stopped at the end.
#include "PulseAudioPeer.h"
#include "TestGuards.h"
#include "platform/SoundPlayer.h"
#include "sound_wav_fixture.h"

#include <QAudioDevice>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMediaDevices>
#include <QStringList>
#include <QThread>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <sys/types.h>
#include <thread>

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
        server = std::make_unique<PulseAudioPeer>();
        ASSERT_TRUE(server->Start()) << server->Error().toStdString();
        // Every client of this process (Qt's audio and pactl) talks to this server only.
        pulseServer = std::make_unique<EnvGuard>("PULSE_SERVER", server->Address());
    }

    // An empty image stops the sound that plays.
    static void Silence() { PlaySoundStream(QByteArray()); }

    static void TearDownTestSuite()
    {
        Silence();
        server.reset();
        pulseServer.reset();
    }

    void TearDown() override
    {
        server->Resume();
        Silence();
        waitFor([] { return streamCount() == 0; }, 5000);
    }

    // Playback streams the server holds right now, and their sample formats.
    static int streamCount() { return server->StreamCount(); }
    static QStringList streamFormats() { return server->StreamFormats(); }

    static inline std::unique_ptr<PulseAudioPeer> server;
    static inline std::unique_ptr<EnvGuard> pulseServer;
};

// Resumes a paused server after a while unless it goes first: a call that the hung server
// holds up then returns, and the test fails instead of hanging.
class ResumeLater
{
public:
    ResumeLater(qint64 pid, int ms)
        : FThread([this, pid, ms] {
              std::unique_lock lock(FMutex);
              if (!FGone.wait_for(lock, std::chrono::milliseconds(ms), [this] { return FDone; }))
                  ::kill(static_cast<pid_t>(pid), SIGCONT);
          })
    {
    }
    ~ResumeLater()
    {
        {
            std::lock_guard lock(FMutex);
            FDone = true;
        }
        FGone.notify_all();
        FThread.join();
    }

private:
    std::mutex FMutex;
    std::condition_variable FGone;
    bool FDone = false;
    std::thread FThread;
};

TEST_F(SoundDevice, PlaysAsynchronouslyUntilStopped)
{
    ASSERT_FALSE(QMediaDevices::defaultAudioOutput().isNull());
    QElapsedTimer timer;
    timer.start();
    ASSERT_TRUE(PlaySoundStream(toneWav(10000)));
    EXPECT_LT(timer.elapsed(), 2000); // returns long before the ten seconds are over
    EXPECT_TRUE(waitFor([] { return streamCount() == 1; }, 5000));

    Silence();
    EXPECT_TRUE(waitFor([] { return streamCount() == 0; }, 5000));
}

TEST_F(SoundDevice, ShortSoundEndsOnItsOwn)
{
    // Long enough for its stream to be seen on the server.
    ASSERT_TRUE(PlaySoundStream(toneWav(1500, 2, 44100)));
    ASSERT_TRUE(waitFor([] { return streamCount() == 1; }, 5000));
    EXPECT_TRUE(waitFor([] { return streamCount() == 0; }, 5000));
}

TEST_F(SoundDevice, NewSoundReplacesOneStillPlaying)
{
    ASSERT_TRUE(PlaySoundStream(toneWav(10000)));
    ASSERT_TRUE(waitFor([] { return streamCount() == 1; }, 5000));
    ASSERT_TRUE(PlaySoundStream(toneWav(10000, 2, 44100)));
    EXPECT_TRUE(
        waitFor([] { return streamFormats() == QStringList{QStringLiteral("s16le 2ch 44100Hz")}; }, 5000));
    // Give a leftover stream time to show; only the new sound may remain.
    waitFor([] { return false; }, 500);
    EXPECT_EQ(streamFormats(), QStringList{QStringLiteral("s16le 2ch 44100Hz")});
}

// An image that cannot be played is refused, and silences the sound that plays.
TEST_F(SoundDevice, WhatCannotBePlayedStopsTheSound)
{
    for (const QByteArray& unplayable : {QByteArray(), QByteArray("garbage")}) {
        SCOPED_TRACE(unplayable.isEmpty() ? "empty" : "garbage");
        ASSERT_TRUE(PlaySoundStream(toneWav(10000)));
        ASSERT_TRUE(waitFor([] { return streamCount() == 1; }, 5000));
        EXPECT_FALSE(PlaySoundStream(unplayable));
        EXPECT_TRUE(waitFor([] { return streamCount() == 0; }, 5000));
    }
}

// A thread without an event loop of its own (the sending thread, a worker) hands its sound to
// the sound thread, which plays it.
TEST_F(SoundDevice, CallFromAnotherThreadPlays)
{
    // Atomic: the end of QThread::wait orders the two threads, but ThreadSanitizer cannot see
    // inside Qt.
    std::atomic<bool> accepted{false};
    QThread* worker = QThread::create([&accepted] { accepted = PlaySoundStream(toneWav(10000)); });
    worker->start();
    ASSERT_TRUE(worker->wait(5000));
    delete worker;
    EXPECT_TRUE(accepted.load());
    EXPECT_TRUE(waitFor([] { return streamCount() == 1; }, 5000));
}

// The server stops answering (SIGSTOP) while a sound plays. Every call still returns at once:
// the held-up sound thread keeps only the newest of the requests that came meanwhile, and plays
// it once the server answers again. Each sound has a sample format of its own, so the stream
// left tells which one plays.
TEST_F(SoundDevice, HungServerHoldsUpNoCaller)
{
    ASSERT_TRUE(PlaySoundStream(toneWav(10000)));
    ASSERT_TRUE(waitFor([] { return streamCount() == 1; }, 5000));

    const QByteArray stereo = toneWav(10000, 2, 44100);
    const QByteArray beep = toneWav(300, 1, 16000);
    const QByteArray tone = toneWav(10000, 1, 32000);
    ResumeLater failSafe(server->ProcessId(), 10000);
    ASSERT_TRUE(server->Pause());
    QElapsedTimer timer;
    timer.start();
    // The sound thread takes this one and, stopping the sound that plays, is held up by the
    // server; a while later it surely is, and the next requests wait for it.
    EXPECT_TRUE(PlaySoundStream(stereo));
    const qint64 firstCall = timer.elapsed();
    waitFor([] { return false; }, 1000);
    timer.restart();
    EXPECT_FALSE(PlaySoundStream(QByteArray()));
    EXPECT_TRUE(PlaySoundStream(beep));
    EXPECT_TRUE(PlaySoundStream(tone));
    // Far below the fail-safe's ten seconds, which a call waiting for the server would take.
    EXPECT_LT(firstCall + timer.elapsed(), 3000) << "a call waited for the hung server";

    ASSERT_TRUE(server->Resume());
    const QStringList newest{QStringLiteral("s16le 1ch 32000Hz")};
    EXPECT_TRUE(waitFor([&] { return streamFormats() == newest; }, 10000))
        << streamFormats().join(u',').toStdString();
    // Give a stale sound time to show; the newest sound alone may play.
    waitFor([] { return false; }, 500);
    EXPECT_EQ(streamFormats(), newest);
}

} // namespace
