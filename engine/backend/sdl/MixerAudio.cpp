/*
 * Plays sound clips through SDL_mixer. Open starts the device, or the dummy driver when that
 * fails, and registers a callback on AudioOutput that leads to Play. Play decodes a clip on its
 * first use, keeps the chunk for later plays and picks a channel for it. The destructor undoes
 * this in reverse.
 */
#include "engine/backend/sdl/MixerAudio.h"

#include "engine/assets/AudioClip.h"
#include "engine/assets/AudioOutput.h"
#include "engine/backend/sdl/QuietStderr.h"
#include "engine/core/Log.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cstdio>
#include <cmath>
#include <string>

namespace Engine::Sdl {

namespace {

constexpr int FREQUENCY = 44100;
constexpr int CHUNK_SIZE = 1024;


// Starts SDL audio with the driver SDL chooses (or the one the hints name) and opens the mixer.
Result<void> OpenDevice()
{
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        return MakeError(SDL_GetError());
    if (Mix_OpenAudio(FREQUENCY, MIX_DEFAULT_FORMAT, 2, CHUNK_SIZE) != 0) {
        // The message is copied first, because shutting the subsystem down may change SDL's error
        // text.
        std::string message = Mix_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return MakeError(message);
    }
    return {};
}

}

Result<std::unique_ptr<MixerAudio>> MixerAudio::Open()
{
    Result<void> opened;
    {
        // Limited to this block, so that stderr is back before the warning below is logged.
        QuietStderr quiet;
        opened = OpenDevice();
    }
    if (!opened) {
        Log::Warning("no sound device (" + opened.GetError().message + "); sound goes to SDL's dummy driver");
        // The dummy driver is never chosen by itself; it must be named, over any environment.
        SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
        if (auto dummy = OpenDevice(); !dummy)
            return MakeError("cannot open even the dummy sound driver: " + dummy.GetError().message);
    }
    Mix_AllocateChannels(CHANNELS);
    std::unique_ptr<MixerAudio> audio(new MixerAudio());
    MixerAudio* raw = audio.get();
    AudioOutput::SetPlayer([raw](const AudioClip& clip, float volume) { raw->Play(clip, volume); });
    return audio;
}

MixerAudio::~MixerAudio()
{
    // The callback holds a bare pointer to this object, so it goes first. The channels are halted
    // before their chunks are freed, and the chunks are freed while the mixer is still open.
    AudioOutput::SetPlayer(nullptr);
    Mix_HaltChannel(-1);
    for (auto& [clip, chunk] : chunks) {
        if (chunk)
            Mix_FreeChunk(chunk);
    }
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

const char* MixerAudio::DriverName() const
{
    const char* name = SDL_GetCurrentAudioDriver();
    return name ? name : "none";
}

int MixerAudio::PlayingCount() const { return Mix_Playing(-1); }

Mix_Chunk* MixerAudio::ChunkFor(const AudioClip& clip)
{
    if (auto found = chunks.find(&clip); found != chunks.end())
        return found->second;
    Mix_Chunk* chunk = nullptr;
    // The final 1 makes the mixer close the stream, whether or not the decoding works.
    if (!clip.fileBytes.empty())
        chunk = Mix_LoadWAV_RW(SDL_RWFromConstMem(clip.fileBytes.data(), int(clip.fileBytes.size())), 1);
    if (!chunk && !failedClipReported) {
        failedClipReported = true;
        Log::Warning("cannot play the clip '" + clip.Path() + "': " + Mix_GetError());
    }
    // A clip that failed is stored as null, so later plays return at once without decoding again.
    chunks[&clip] = chunk;
    return chunk;
}

void MixerAudio::Play(const AudioClip& clip, float volume)
{
    Mix_Chunk* chunk = ChunkFor(clip);
    if (!chunk)
        return;
    int channel = Mix_GroupAvailable(-1);
    if (channel < 0) {
        int allocated = Mix_AllocateChannels(-1);
        // With no channel free the pool doubles, from 16 to 32 to 64, and then stays at that size.
        if (allocated < MAX_CHANNELS) {
            Mix_AllocateChannels(std::min(MAX_CHANNELS, allocated * 2));
            channel = Mix_GroupAvailable(-1);
        }
    }
    // Every channel busy: the oldest cue gives way to the new one.
    if (channel < 0)
        channel = Mix_GroupOldest(-1);
    if (channel < 0)
        return;
    // The volume is set before the cue starts, so a channel does not begin at the level of its
    // last cue. A volume of 0.5 gives 64 of 128.
    Mix_Volume(channel, int(std::lround(std::clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME)));
    Mix_PlayChannel(channel, chunk, 0);
}

}
