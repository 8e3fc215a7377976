// WAV images and playing them on a machine without an audio output (this test's environment
// points the sound server at a socket that does not exist; NEEDS no-sound in tests/platform/CMakeLists.txt).
#include "platform/SoundPlayer.h"
#include "sound_wav_fixture.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>

namespace {

using namespace wavfixture;

TEST(ParseWav, PlayableFormats)
{
    struct Case
    {
        const char* name;
        QByteArray wav;
        QAudioFormat::SampleFormat format;
        int channels;
        int rate;
        qsizetype sampleBytes;
    };
    const QByteArray pcm8(100, '\x80');
    const QByteArray float32(4 * 2 * 10, '\0');
    // WAVE_FORMAT_EXTENSIBLE naming PCM in its sub-format.
    const QByteArray extensible = fmtBody(0xFFFE, 2, 48000, 16) + le16(22) + le16(16) + le32(3) + le16(1) +
                                  QByteArray("\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71", 14);
    const Case cases[] = {
        {"Pcm16Mono", toneWav(100), QAudioFormat::Int16, 1, 22050, 2205 * 2},
        {"Pcm8Stereo", riff(chunk("fmt ", fmtBody(1, 2, 8000, 8)) + chunk("data", pcm8)), QAudioFormat::UInt8,
         2, 8000, 100},
        {"Float32", riff(chunk("fmt ", fmtBody(3, 2, 44100, 32)) + chunk("data", float32)),
         QAudioFormat::Float, 2, 44100, 80},
        {"Extensible", riff(chunk("fmt ", extensible) + chunk("data", tone16(10, 2, 48000))),
         QAudioFormat::Int16, 2, 48000, 40},
        // An odd-sized chunk before the format is padded to an even length.
        {"OddChunkFirst",
         riff(chunk("LIST", "abc") + chunk("fmt ", fmtBody(1, 1, 11025, 16)) +
              chunk("data", tone16(5, 1, 11025))),
         QAudioFormat::Int16, 1, 11025, 10},
        // A data chunk that claims more than the image holds plays what is there.
        {"ShortDataChunk",
         riff(chunk("fmt ", fmtBody(1, 1, 8000, 16))) + "data" + le32(1000) + tone16(10, 1, 8000),
         QAudioFormat::Int16, 1, 8000, 20},
        // A torn last frame is dropped.
        {"TornFrame", riff(chunk("fmt ", fmtBody(1, 2, 8000, 16)) + chunk("data", QByteArray(10, '\1'))),
         QAudioFormat::Int16, 2, 8000, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto image = SoundPlayer::ParseWav(c.wav);
        ASSERT_TRUE(image.has_value());
        EXPECT_EQ(image->format.sampleFormat(), c.format);
        EXPECT_EQ(image->format.channelCount(), c.channels);
        EXPECT_EQ(image->format.sampleRate(), c.rate);
        EXPECT_EQ(image->samples.size(), c.sampleBytes);
    }
}

TEST(ParseWav, Pcm24IsWidenedTo32)
{
    const QByteArray data("\x01\x02\x03\xFD\xFE\xFF", 6);
    const auto image =
        SoundPlayer::ParseWav(riff(chunk("fmt ", fmtBody(1, 1, 8000, 24)) + chunk("data", data)));
    ASSERT_TRUE(image.has_value());
    EXPECT_EQ(image->format.sampleFormat(), QAudioFormat::Int32);
    EXPECT_EQ(image->samples, QByteArray("\x00\x01\x02\x03\x00\xFD\xFE\xFF", 8));
}

TEST(ParseWav, RejectsWhatCannotBePlayed)
{
    const QByteArray fmt16 = chunk("fmt ", fmtBody(1, 1, 8000, 16));
    const QByteArray data = chunk("data", tone16(10, 1, 8000));
    const struct
    {
        const char* name;
        QByteArray wav;
    } cases[] = {
        {"Empty", QByteArray()},
        {"HeaderOnly", QByteArray("RIFF\0\0\0\0WA", 10)},
        {"NotRiff", "RIFX" + riff(fmt16 + data).mid(4)},
        {"NotWave", "RIFF" + le32(4) + "AVI " + fmt16 + data},
        {"NoFormat", riff(data)},
        {"NoData", riff(fmt16)},
        {"ShortFormat", riff(chunk("fmt ", fmtBody(1, 1, 8000, 16).left(12)) + data)},
        {"Adpcm", riff(chunk("fmt ", fmtBody(2, 1, 8000, 4)) + data)},
        {"Pcm12", riff(chunk("fmt ", fmtBody(1, 1, 8000, 12)) + data)},
        {"Float64", riff(chunk("fmt ", fmtBody(3, 1, 8000, 64)) + data)},
        {"NoChannels", riff(chunk("fmt ", fmtBody(1, 0, 8000, 16)) + data)},
        {"NoRate", riff(chunk("fmt ", fmtBody(1, 1, 0, 16)) + data)},
        {"HugeChunkBeforeFormat", riff(QByteArray("JUNK") + le32(0xFFFFFFFF) + fmt16 + data)},
        {"Text", QByteArray("this is not a sound at all")},
    };
    for (const auto& c : cases)
        EXPECT_FALSE(SoundPlayer::ParseWav(c.wav).has_value()) << c.name;
}

// Without an audio output a sound is still taken, and the call does not wait for a device;
// what cannot be played is refused. What plays and what stops it is seen on a real sound
// server (sound_device_test).
TEST(PlaySoundStream, TakenAtOnceWithoutAudioOutput)
{
    const QByteArray wav = toneWav(3000);
    QElapsedTimer timer;
    timer.start();
    EXPECT_TRUE(PlaySoundStream(wav));
    EXPECT_TRUE(PlaySoundStream(wav));
    EXPECT_LT(timer.elapsed(), 2500); // far less than the sound lasts

    EXPECT_FALSE(PlaySoundStream(QByteArray()));
    EXPECT_FALSE(PlaySoundStream(QByteArray("garbage")));
    EXPECT_TRUE(PlaySoundStream(wav));
}

} // namespace
