/*
 * Plays sound cues on mixer channels and speech on the separate music stream. Open starts the
 * device and registers two callbacks that hold a raw pointer to the object, and the destructor
 * unregisters them before it frees anything. Clips are decoded once and cached, while speech is
 * wrapped in an in-memory WAV that is replaced with each utterance.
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
        std::string message = Mix_GetError();
        // The message is copied first, so that shutting the subsystem down cannot change it.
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
        // Silenced only for the first attempt; the scope ends before the warning below is logged.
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
    AudioOutput::SetSpeechPlayer([raw](std::vector<std::int16_t> samples, int rate) { raw->Speak(std::move(samples), rate); });
    return audio;
}

MixerAudio::~MixerAudio()
{
    AudioOutput::SetPlayer(nullptr);
    AudioOutput::SetSpeechPlayer(nullptr);
    // With no samples this only stops and frees the speech, which has to happen while the mixer is
    // still open.
    Speak({}, 0);
    // Channels stop before the chunks they play are freed.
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

void MixerAudio::Speak(std::vector<std::int16_t> samples, int rate)
{
    if (speech) {
        // The music goes before its bytes are cleared below, because it may still be reading from
        // them.
        Mix_HaltMusic();
        Mix_FreeMusic(speech);
        speech = nullptr;
    }
    speechWav.clear();
    if (samples.empty() || rate <= 0)
        return;
    // A WAV file in memory: the mixer converts it to the device's rate and channels itself.
    auto put = [this](std::uint32_t value, int bytes) {
        // Writes the low byte first, as WAV requires: 44100 in four bytes becomes 44 AC 00 00 in
        // hex.
        for (int i = 0; i < bytes; ++i)
            speechWav.push_back(std::uint8_t(value >> (8 * i)));
    };
    auto tag = [this](const char* four) { speechWav.insert(speechWav.end(), four, four + 4); };
    auto data = std::uint32_t(samples.size() * 2);
    tag("RIFF");
    // Counts everything after this field: 36 header bytes plus the samples. 100 samples make 200
    // bytes of data, so 236.
    put(36 + data, 4);
    tag("WAVE");
    tag("fmt ");
    put(16, 4);
    put(1, 2);
    put(1, 2);
    put(std::uint32_t(rate), 4);
    // Bytes per second for one channel of 16-bit samples: a rate of 22050 gives 44100.
    put(std::uint32_t(rate) * 2, 4);
    put(2, 2);
    put(16, 2);
    tag("data");
    put(data, 4);
    for (std::int16_t sample : samples)
        put(std::uint16_t(sample), 2);
    // The final 1 lets the mixer free the SDL reader but not the bytes, which speechWav keeps
    // alive.
    speech = Mix_LoadMUS_RW(SDL_RWFromConstMem(speechWav.data(), int(speechWav.size())), 1);
    if ((!speech || Mix_PlayMusic(speech, 0) != 0) && !failedSpeechReported) {
        failedSpeechReported = true;
        Log::Warning(std::string("speech: cannot play: ") + Mix_GetError());
    }
}

Mix_Chunk* MixerAudio::ChunkFor(const AudioClip& clip)
{
    if (auto found = chunks.find(&clip); found != chunks.end())
        return found->second;
    Mix_Chunk* chunk = nullptr;
    if (!clip.fileBytes.empty())
        chunk = Mix_LoadWAV_RW(SDL_RWFromConstMem(clip.fileBytes.data(), int(clip.fileBytes.size())), 1);
    if (!chunk && !failedClipReported) {
        failedClipReported = true;
        Log::Warning("cannot play the clip '" + clip.Path() + "': " + Mix_GetError());
    }
    // A clip that failed is stored as null, so later plays return early without loading it again.
    chunks[&clip] = chunk;
    return chunk;
}

void MixerAudio::Play(const AudioClip& clip, float volume)
{
    Mix_Chunk* chunk = ChunkFor(clip);
    if (!chunk)
        return;
    int channel = Mix_GroupAvailable(-1);
    // The pool doubles when it is full, from 16 to 32 to 64 channels, and then stops growing.
    if (channel < 0) {
        int allocated = Mix_AllocateChannels(-1);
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
    // Set before playing, so that the cue does not start at the channel's previous volume; 0.5
    // becomes 64 of 128.
    Mix_Volume(channel, int(std::lround(std::clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME)));
    Mix_PlayChannel(channel, chunk, 0);
}

}
