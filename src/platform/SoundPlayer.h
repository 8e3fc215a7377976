#pragma once

#include <QAudioFormat>
#include <QByteArray>
#include <optional>

// Plays a WAV image held in memory (the whole RIFF file) on the default audio output and
// returns at once, from any thread. The sound plays on a thread of its own, which alone talks
// to the audio system: a sound server that stops answering can hold up that thread, never the
// caller, and costs the sounds only while it does not answer. A sound still playing is stopped
// and replaced; of the requests that wait for a held-up sound thread only the newest is kept.
// True when the image was handed on to be played; false for an empty or unplayable image,
// which stops the sound that plays and plays nothing, and without an application object. A
// machine without an audio output plays nothing either: the sound then ends at once.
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

// The sound thread ends when the application object goes, waited for a short while at most.
// True when it was held up by the sound server beyond that and left running: the audio
// library's clean-up at the process's exit would then free the locks that thread waits on and
// abort, so the program ends without that clean-up (std::_Exit after its own work).
bool SoundThreadLeftRunning();

} // namespace SoundPlayer
