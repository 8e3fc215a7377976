#include "platform/SoundPlayer.h"

#include "records/ThLockHolder.h"
#include "records/Trace.h"

#include <QAudioDevice>
#include <QAudioSink>
#include <QBuffer>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QMediaDevices>
#include <QRecursiveMutex>
#include <QThread>
#include <QtEndian>
#include <algorithm>
#include <atomic>
#include <climits>
#include <utility>

namespace SoundPlayer {
namespace {

quint16 le16(const char* p)
{
    return qFromLittleEndian<quint16>(p);
}

quint32 le32(const char* p)
{
    return qFromLittleEndian<quint32>(p);
}

constexpr quint16 kFormatPcm = 1;
constexpr quint16 kFormatFloat = 3;
constexpr quint16 kFormatExtensible = 0xFFFE;

QByteArray widen24To32(const QByteArray& in)
{
    const qsizetype count = in.size() / 3;
    QByteArray out(count * 4, Qt::Uninitialized);
    const char* src = in.constData();
    char* dst = out.data();
    for (qsizetype i = 0; i < count; ++i, src += 3, dst += 4) {
        dst[0] = 0;
        dst[1] = src[0];
        dst[2] = src[1];
        dst[3] = src[2];
    }
    return out;
}

// What the callers ask of the sound thread. Only the newest request counts: one that still
// waits is replaced by the next, so a thread held up by the sound server piles up no work and
// plays no stale sound when it goes on. Every field is guarded by mutex (held through
// TThLockHolder, which announces it to ThreadSanitizer), which the sound thread never holds
// across a call into the audio system. That lock also orders the sound thread after the
// thread that made the player: the wake-up itself travels through Qt's event queue, which the
// sanitizer cannot see.
struct Requests
{
    QRecursiveMutex mutex;
    std::optional<WavImage> sound; // to play next; nothing: only stop
    bool waiting = false;          // a request waits and the thread has been woken for it
    quint64 number = 0;            // of the newest request
};

Requests& TheRequests()
{
    static Requests requests;
    return requests;
}

// The one sound at a time, on the sound thread: its sink needs that thread's event loop, and
// every call into the audio system (the device lookup, the sink's start and stop, which wait
// for the sound server) is made there.
class Player : public QObject
{
    Q_OBJECT
public:
    ~Player() override { StopSound(); }

    // Stops what plays, then carries out the newest request.
    Q_INVOKABLE void Serve()
    {
        Requests& requests = TheRequests();
        std::optional<WavImage> sound;
        quint64 number = 0;
        {
            TThLockHolder lock(requests.mutex);
            requests.waiting = false;
            sound.swap(requests.sound);
            number = requests.number;
        }
        StopSound();
        // Stopping may have waited for the sound server; a newer request then has its turn.
        if (!sound || !IsNewest(number))
            return;
        Start(*sound);
    }

private:
    void Start(const WavImage& sound)
    {
        const QAudioDevice device = QMediaDevices::defaultAudioOutput();
        if (device.isNull())
            return;
        FBuffer = new QBuffer(this);
        FBuffer->setData(sound.samples);
        FBuffer->open(QIODevice::ReadOnly);
        FSink = new QAudioSink(device, sound.format, this);
        QAudioSink* sink = FSink;
        connect(sink, &QAudioSink::stateChanged, this, [this, sink](QAudio::State state) {
            // Idle: every sample has been played. Stopped: the device gave up.
            if (sink == FSink && (state == QAudio::IdleState || state == QAudio::StoppedState))
                StopSound();
        });
        FSink->start(FBuffer);
        if (FSink && FSink->error() != QAudio::NoError)
            StopSound();
    }

    void StopSound()
    {
        if (FSink) {
            QAudioSink* sink = FSink;
            FSink = nullptr;
            sink->disconnect(this);
            sink->stop();
            sink->deleteLater();
        }
        if (FBuffer) {
            FBuffer->deleteLater();
            FBuffer = nullptr;
        }
    }

    static bool IsNewest(quint64 number)
    {
        Requests& requests = TheRequests();
        TThLockHolder lock(requests.mutex);
        return requests.number == number;
    }

    QAudioSink* FSink = nullptr;
    QBuffer* FBuffer = nullptr;
};

// Long enough for a sound server that answers to close the sound that plays.
constexpr int kThreadEndWaitMs = 2000;

// The sound thread, made with the first request and ended when the application goes.
struct SoundThread
{
    QRecursiveMutex mutex;
    QThread* thread = nullptr;
    Player* player = nullptr;
};

SoundThread& TheSoundThread()
{
    static SoundThread soundThread;
    return soundThread;
}

std::atomic<bool> g_threadLeftRunning{false};

void EndSoundThread()
{
    SoundThread& sound = TheSoundThread();
    QThread* thread = nullptr;
    {
        TThLockHolder lock(sound.mutex);
        thread = std::exchange(sound.thread, nullptr);
        sound.player = nullptr;
    }
    if (!thread)
        return;
    // The player goes on its own thread as the thread finishes (deleteLater on finished).
    thread->quit();
    if (thread->wait(QDeadlineTimer(kThreadEndWaitMs))) {
        delete thread;
    } else {
        // Held up by the sound server: joining could wait for ever, and deleting a running
        // QThread aborts the program. The thread and its player are left as they are.
        qCWarning(lcTallyport) << "sound thread left running: the sound server does not answer";
        g_threadLeftRunning = true;
    }
    Requests& requests = TheRequests();
    TThLockHolder lock(requests.mutex);
    requests.sound.reset();
    requests.waiting = false;
}

// Records a request (a sound, or nothing to stop) and wakes the sound thread for it unless it
// has been woken already. Makes the thread when create is set. False without an application.
bool Request(std::optional<WavImage> sound, bool create)
{
    SoundThread& soundThread = TheSoundThread();
    TThLockHolder threadLock(soundThread.mutex);
    QCoreApplication* app = QCoreApplication::instance();
    if (!soundThread.thread && create && app) {
        soundThread.thread = new QThread;
        soundThread.thread->setObjectName(QStringLiteral("sound"));
        soundThread.player = new Player;
        soundThread.player->moveToThread(soundThread.thread);
        QObject::connect(soundThread.thread, &QThread::finished, soundThread.player, &QObject::deleteLater);
        soundThread.thread->start();
        qAddPostRoutine(EndSoundThread);
    }
    Player* player = soundThread.player;

    Requests& requests = TheRequests();
    bool wake = false;
    {
        TThLockHolder lock(requests.mutex);
        ++requests.number;
        requests.sound = player ? std::move(sound) : std::nullopt;
        wake = player && !requests.waiting;
        if (wake)
            requests.waiting = true;
    }
    // By name, so that the queued call is made and freed inside Qt, out of the sanitizer's sight
    // like the rest of the event queue.
    if (wake)
        QMetaObject::invokeMethod(player, "Serve", Qt::QueuedConnection);
    return player != nullptr;
}

} // namespace

std::optional<WavImage> ParseWav(const QByteArray& wav)
{
    const char* data = wav.constData();
    const qsizetype size = wav.size();
    if (size < 12 || !wav.startsWith("RIFF") || wav.mid(8, 4) != "WAVE")
        return std::nullopt;

    bool haveFormat = false;
    quint16 tag = 0;
    quint16 channels = 0;
    quint32 rate = 0;
    quint16 bits = 0;
    std::optional<QByteArray> samples;

    qsizetype pos = 12;
    while (pos + 8 <= size) {
        const QByteArray id(data + pos, 4);
        const qsizetype chunkSize = le32(data + pos + 4);
        const qsizetype body = pos + 8;
        const qsizetype available = std::min<qsizetype>(chunkSize, size - body);
        if (id == "fmt " && available >= 16) {
            tag = le16(data + body);
            channels = le16(data + body + 2);
            rate = le32(data + body + 4);
            bits = le16(data + body + 14);
            if (tag == kFormatExtensible && available >= 26)
                tag = le16(data + body + 24);
            haveFormat = true;
        } else if (id == "data") {
            samples = wav.mid(body, available);
        }
        // Chunks are padded to an even length.
        pos = body + chunkSize + (chunkSize & 1);
    }
    if (!haveFormat || !samples || channels == 0 || rate == 0)
        return std::nullopt;

    WavImage image;
    QAudioFormat::SampleFormat sampleFormat = QAudioFormat::Unknown;
    if (tag == kFormatPcm) {
        switch (bits) {
        case 8:
            sampleFormat = QAudioFormat::UInt8;
            break;
        case 16:
            sampleFormat = QAudioFormat::Int16;
            break;
        case 24:
        case 32:
            sampleFormat = QAudioFormat::Int32;
            break;
        default:
            break;
        }
    } else if (tag == kFormatFloat && bits == 32) {
        sampleFormat = QAudioFormat::Float;
    }
    if (sampleFormat == QAudioFormat::Unknown)
        return std::nullopt;

    // Whole frames only: a torn last frame would shift every channel after it.
    const qsizetype frameBytes = static_cast<qsizetype>(channels) * (bits / 8);
    QByteArray bytes = *samples;
    bytes.truncate(bytes.size() - bytes.size() % frameBytes);
    image.samples = bits == 24 ? widen24To32(bytes) : bytes;
    image.format.setSampleFormat(sampleFormat);
    image.format.setChannelCount(channels);
    image.format.setSampleRate(static_cast<int>(std::min<quint32>(rate, INT_MAX)));
    return image;
}

bool SoundThreadLeftRunning()
{
    return g_threadLeftRunning;
}

} // namespace SoundPlayer

bool PlaySoundStream(const QByteArray& wav)
{
    std::optional<SoundPlayer::WavImage> image;
    if (!wav.isEmpty()) {
        image = SoundPlayer::ParseWav(wav);
        if (!image)
            qCDebug(lcTallyport) << "PlaySoundStream: not a playable WAV image";
    }
    const bool playable = image.has_value();
    // An image that cannot be played still stops the sound that plays.
    return SoundPlayer::Request(std::move(image), playable) && playable;
}

#include "SoundPlayer.moc"
