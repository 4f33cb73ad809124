#pragma once

#include "engine/core/Result.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

struct Mix_Chunk;
typedef struct _Mix_Music Mix_Music;

namespace Engine {
class AudioClip;
}

namespace Engine::Sdl {

// Plays the runtime's one-shots through SDL2_mixer, each on a free channel so that cues overlap,
// at the volume of the play. Without a usable sound device it falls back to SDL's dummy driver
// (logged once), so that a machine without sound still runs.
class MixerAudio {
public:
    static constexpr int CHANNELS = 16;
    static constexpr int MAX_CHANNELS = 64;

    // Opens the sound device and installs the player on AudioOutput.
    static Result<std::unique_ptr<MixerAudio>> Open();
    MixerAudio(const MixerAudio&) = delete;
    MixerAudio& operator=(const MixerAudio&) = delete;
    // Removes the player and closes the device.
    ~MixerAudio();

    void Play(const AudioClip& clip, float volume);
    // Plays the self-voicing's speech on the mixer's music stream, apart from the cues' channels,
    // stopping the speech before it; no samples only stop it.
    void Speak(std::vector<std::int16_t> samples, int rate);
    // The name of the driver in use ("pulseaudio", "alsa", "dummy").
    const char* DriverName() const;
    int PlayingCount() const;

private:
    MixerAudio() = default;
    Mix_Chunk* ChunkFor(const AudioClip& clip);

    std::map<const AudioClip*, Mix_Chunk*> chunks;
    // The speech playing and the WAV bytes it is read from, kept until the next utterance.
    Mix_Music* speech = nullptr;
    std::vector<std::uint8_t> speechWav;
    bool failedSpeechReported = false;
    bool failedClipReported = false;
};

}
