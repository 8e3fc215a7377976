#include "platform/SoundPlayer.h"

#include "records/Trace.h"

#include <QAudioDevice>
#include <QAudioSink>
#include <QBuffer>
#include <QCoreApplication>
#include <QMediaDevices>
#include <QMutex>
#include <QMutexLocker>
#include <QPointer>
#include <QThread>
#include <QtEndian>
#include <algorithm>
#include <climits>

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

// One sound at a time, owned by the application's thread (the audio sink needs its event loop).
class Player : public QObject
{
public:
    explicit Player(QObject* parent) : QObject(parent) {}

    static Player* instance()
    {
        static QMutex mutex;
        static QPointer<Player> player;
        QMutexLocker lock(&mutex);
        QCoreApplication* app = QCoreApplication::instance();
        if (!app)
            return nullptr;
        if (!player) {
            // Made in, and parented to, the application so it goes before the application does.
            player = new Player(nullptr);
            player->moveToThread(app->thread());
            player->setParent(app);
        }
        return player;
    }

    bool play(const QByteArray& wav)
    {
        stop();
        if (wav.isEmpty())
            return false;
        std::optional<WavImage> image = ParseWav(wav);
        if (!image) {
            qCDebug(lcTallyport) << "PlaySoundStream: not a playable WAV image";
            return false;
        }
        const QAudioDevice device = QMediaDevices::defaultAudioOutput();
        if (device.isNull())
            return false;

        FBuffer = new QBuffer(this);
        FBuffer->setData(image->samples);
        FBuffer->open(QIODevice::ReadOnly);
        FSink = new QAudioSink(device, image->format, this);
        QAudioSink* sink = FSink;
        connect(sink, &QAudioSink::stateChanged, this, [this, sink](QAudio::State state) {
            // Idle: every sample has been played. Stopped: the device gave up.
            if (sink == FSink && (state == QAudio::IdleState || state == QAudio::StoppedState))
                stop();
        });
        FSink->start(FBuffer);
        if (!FSink || FSink->error() != QAudio::NoError) {
            stop();
            return false;
        }
        return true;
    }

    void stop()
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

    bool isPlaying() const { return FSink != nullptr; }

private:
    QAudioSink* FSink = nullptr;
    QBuffer* FBuffer = nullptr;
};

bool onPlayerThread(Player* player)
{
    return QThread::currentThread() == player->thread();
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

bool IsPlaying()
{
    Player* player = Player::instance();
    return player && onPlayerThread(player) && player->isPlaying();
}

void Stop()
{
    Player* player = Player::instance();
    if (!player)
        return;
    if (onPlayerThread(player))
        player->stop();
    else
        QMetaObject::invokeMethod(
            player, [player] { player->stop(); }, Qt::QueuedConnection);
}

} // namespace SoundPlayer

bool PlaySoundStream(const QByteArray& wav)
{
    using SoundPlayer::Player;
    Player* player = Player::instance();
    if (!player)
        return false;
    if (SoundPlayer::onPlayerThread(player))
        return player->play(wav);
    QMetaObject::invokeMethod(
        player, [player, wav] { player->play(wav); }, Qt::QueuedConnection);
    return true;
}
