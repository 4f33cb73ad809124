#pragma once

#include "engine/assets/Asset.h"
#include "engine/core/Result.h"

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace Engine {

// A sound loaded from a PCM WAV file. Keeps the file's bytes for the audio device and the
// decoded format for tests and lengths.
class AudioClip : public Asset {
public:
    static Result<std::unique_ptr<AudioClip>> FromWav(std::span<const std::uint8_t> bytes);

    int sampleRate = 0;
    int channels = 0;
    int bitsPerSample = 0;
    std::size_t frameCount = 0;
    std::vector<std::uint8_t> fileBytes;

    float Length() const { return sampleRate > 0 ? float(frameCount) / float(sampleRate) : 0.0f; }
};

}
