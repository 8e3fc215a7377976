#pragma once

// WAV images built in memory for the sound tests: a sine tone in any PCM layout, plus the
// pieces to build damaged or unusual images.

#include <QByteArray>
#include <QtEndian>
#include <cmath>
#include <cstdint>

namespace wavfixture {

inline QByteArray le16(quint16 v)
{
    QByteArray b(2, '\0');
    qToLittleEndian(v, b.data());
    return b;
}

inline QByteArray le32(quint32 v)
{
    QByteArray b(4, '\0');
    qToLittleEndian(v, b.data());
    return b;
}

inline QByteArray chunk(const char* id, const QByteArray& body)
{
    QByteArray c = QByteArray(id, 4) + le32(static_cast<quint32>(body.size())) + body;
    if (body.size() % 2)
        c.append('\0');
    return c;
}

inline QByteArray fmtBody(quint16 tag, quint16 channels, quint32 rate, quint16 bits)
{
    const quint16 block = static_cast<quint16>(channels * bits / 8);
    return le16(tag) + le16(channels) + le32(rate) + le32(rate * block) + le16(block) + le16(bits);
}

inline QByteArray riff(const QByteArray& chunks)
{
    return "RIFF" + le32(static_cast<quint32>(4 + chunks.size())) + "WAVE" + chunks;
}

// 16-bit samples of a 440 Hz tone at a quarter of full scale.
inline QByteArray tone16(int frames, int channels, int rate)
{
    QByteArray out;
    for (int i = 0; i < frames; ++i) {
        const auto s = static_cast<qint16>(8000 * std::sin(2 * 3.14159265358979 * 440 * i / rate));
        for (int c = 0; c < channels; ++c)
            out += le16(static_cast<quint16>(s));
    }
    return out;
}

// A 16-bit PCM WAV image of the given length.
inline QByteArray toneWav(int milliseconds, int channels = 1, int rate = 22050)
{
    const int frames = rate * milliseconds / 1000;
    return riff(chunk("fmt ", fmtBody(1, static_cast<quint16>(channels), static_cast<quint32>(rate), 16)) +
                chunk("data", tone16(frames, channels, rate)));
}

} // namespace wavfixture
