// The success and failure sounds: 16-bit PCM mono at 22050 Hz, each under a second. Success is
// a rising two-note chime, failure a low double buzz.
#include "Skin.h"

#include <QFile>
#include <cmath>
#include <cstdint>
#include <vector>

namespace skin {

namespace {

// Every start and length in seconds becomes a sample index by multiplying by this rate.
constexpr int kRate = 22050;

struct Buffer
{
    std::vector<double> samples;
    // The length is truncated to whole samples: 0.62 s gives 13671 zeroed samples.
    explicit Buffer(double seconds) : samples(static_cast<size_t>(seconds * kRate), 0.0) {}
};

// A bell-like note: a few harmonics under a short attack and an exponential decay.
void AddChimeNote(Buffer& b, double start, double length, double frequency, double decay)
{
    const size_t first = static_cast<size_t>(start * kRate);
    const size_t count = static_cast<size_t>(length * kRate);
    // Samples are added onto what is already there, so overlapping notes mix; anything past the
    // buffer's end is dropped.
    for (size_t i = 0; i < count && first + i < b.samples.size(); ++i) {
        const double t = static_cast<double>(i) / kRate;
        const double attack = std::min(1.0, t / 0.004);
        const double release = std::min(1.0, (length - t) / 0.02);
        // The note rises over its first 4 ms, fades over its last 20 ms, and decays exponentially
        // with the given time constant in between.
        const double envelope = attack * release * std::exp(-t / decay);
        const double w = 2 * M_PI * frequency * t;
        b.samples[first + i] += envelope * (std::sin(w) + 0.28 * std::sin(2 * w) + 0.08 * std::sin(3 * w));
    }
}

// A soft buzz: a band-limited square wave (odd harmonics) with a gentle on and off.
void AddBuzz(Buffer& b, double start, double length, double frequency)
{
    const size_t first = static_cast<size_t>(start * kRate);
    const size_t count = static_cast<size_t>(length * kRate);
    for (size_t i = 0; i < count && first + i < b.samples.size(); ++i) {
        const double t = static_cast<double>(i) / kRate;
        const double envelope = std::min(1.0, t / 0.008) * std::min(1.0, (length - t) / 0.03);
        double v = 0;
        // Odd harmonics 1, 3, 5, 7 and 9 at amplitude 1/k.
        for (int k = 1; k <= 9; k += 2)
            v += std::sin(2 * M_PI * frequency * k * t) / k;
        b.samples[first + i] += envelope * v;
    }
}

void WriteWav(const QDir& dir, const QString& fileName, const Buffer& b, double peak)
{
    double max = 0;
    for (double s : b.samples)
        max = std::max(max, std::abs(s));
    // The gain brings the loudest sample to peak times full scale, so a peak of 0.55 puts it at
    // about 18022; a silent buffer gets gain 0 rather than a division by zero.
    const double gain = max > 0 ? peak * 32767.0 / max : 0;

    QByteArray data;
    data.reserve(static_cast<qsizetype>(b.samples.size() * 2));
    for (double s : b.samples) {
        // Each sample is stored as a signed 16-bit value, low byte first.
        const auto v = static_cast<std::int16_t>(std::lround(s * gain));
        data.append(static_cast<char>(v & 0xFF));
        data.append(static_cast<char>((v >> 8) & 0xFF));
    }

    auto le32 = [](QByteArray& out, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out.append(static_cast<char>((v >> (8 * i)) & 0xFF));
    };
    auto le16 = [](QByteArray& out, std::uint16_t v) {
        out.append(static_cast<char>(v & 0xFF));
        out.append(static_cast<char>((v >> 8) & 0xFF));
    };
    QByteArray wav;
    wav.append("RIFF", 4);
    // The RIFF size counts everything after this field: 4 bytes of the WAVE tag, 24 of the fmt
    // chunk, 8 of the data header, then the samples.
    le32(wav, static_cast<std::uint32_t>(36 + data.size()));
    wav.append("WAVE", 4);
    wav.append("fmt ", 4);
    le32(wav, 16);
    le16(wav, 1); // PCM
    le16(wav, 1); // mono
    le32(wav, kRate);
    // 22050 samples per second at 2 bytes per mono sample.
    le32(wav, kRate * 2); // bytes per second
    le16(wav, 2);         // block align
    le16(wav, 16);        // bits per sample
    wav.append("data", 4);
    le32(wav, static_cast<std::uint32_t>(data.size()));
    wav.append(data);

    const QString path = dir.filePath(fileName);
    QFile file(path);
    // A write that stores fewer bytes than the whole file is treated as a failure too.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(wav) != wav.size())
        throw SkinError(QStringLiteral("cannot write %1: %2").arg(path, file.errorString()));
}

} // namespace

void WriteSounds(const QDir& soundDir)
{
    Buffer chime(0.62);
    AddChimeNote(chime, 0.0, 0.22, 783.99, 0.10);   // G5
    // The second note starts at 0.14 s, before the first ends at 0.22 s, so the two sound
    // together; it ends at 0.62 s, the buffer's full length.
    AddChimeNote(chime, 0.14, 0.48, 1046.50, 0.16); // C6
    WriteWav(soundDir, QStringLiteral("true.wav"), chime, 0.55);

    Buffer buzz(0.58);
    AddBuzz(buzz, 0.0, 0.14, 155);
    // Two bursts with a 0.06 s gap; the second ends at 0.56 s, inside the 0.58 s buffer.
    AddBuzz(buzz, 0.20, 0.36, 155);
    WriteWav(soundDir, QStringLiteral("false.wav"), buzz, 0.45);
}

} // namespace skin
