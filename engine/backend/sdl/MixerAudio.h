#pragma once

#include "engine/core/Result.h"

#include <map>
#include <memory>

struct Mix_Chunk;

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
    // The name of the driver in use ("pulseaudio", "alsa", "dummy").
    const char* DriverName() const;
    int PlayingCount() const;

private:
    MixerAudio() = default;
    Mix_Chunk* ChunkFor(const AudioClip& clip);

    std::map<const AudioClip*, Mix_Chunk*> chunks;
    bool failedClipReported = false;
};

}
