#pragma once

#include "engine/core/Result.h"

#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

namespace SoundGen {

// Encodes samples in -1..1 as a 16-bit mono PCM WAV file.
class WavFile {
public:
    // Samples outside -1..1 are clipped; each is rounded to the nearest 16-bit step.
    static std::vector<std::uint8_t> Encode(std::span<const float> samples, int sampleRate);
    // Writes the encoded file, creating its folder when needed.
    static Engine::Result<void> Write(const std::filesystem::path& file, std::span<const float> samples, int sampleRate);
};

}
