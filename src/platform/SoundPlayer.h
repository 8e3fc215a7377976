#pragma once

#include <QAudioFormat>
#include <QByteArray>
#include <optional>

// Plays a WAV image held in memory (the whole RIFF file) on the default audio output and
// returns at once; the sound plays on while the program's event loop runs. A sound still
// playing is stopped and replaced. An empty or unplayable image plays nothing, and neither
// does a machine without an audio output: then the call is silent and returns false.
// Calls from other threads are handed to the application's thread and return true.
bool PlaySoundStream(const QByteArray& wav);

namespace SoundPlayer {

// The sample format and the sample bytes of a WAV image. PCM of 8, 16, 24 or 32 bits and
// 32-bit float are playable; 24-bit samples come out widened to 32 bits.
struct WavImage
{
    QAudioFormat format;
    QByteArray samples;
};

// nullopt when wav is not a RIFF WAVE image with a playable format chunk and a data chunk.
std::optional<WavImage> ParseWav(const QByteArray& wav);

// True while a sound started by PlaySoundStream is still playing.
bool IsPlaying();
// Stops the sound that is playing, if any.
void Stop();

} // namespace SoundPlayer
