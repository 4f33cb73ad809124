#pragma once

#include "engine/core/Result.h"

#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

namespace SoundGen {

// Encodes samples in -1..1 as a 16-bit mono PCM WAV file, and decodes such a file (the speech
// synthesiser's output).
class WavFile {
public:
    struct Decoded {
        int sampleRate = 0;
        std::vector<float> samples;
    };


    // Samples outside -1..1 are clipped; each is rounded to the nearest 16-bit step.
    static std::vector<std::uint8_t> Encode(std::span<const float> samples, int sampleRate);
    // The samples of a 16-bit mono PCM WAV file, in -1..1. Chunks other than "fmt " and "data"
    // are skipped; any other format, or a chunk that runs past the end, is an error.
    static Engine::Result<Decoded> Decode(std::span<const std::uint8_t> bytes);
    static Engine::Result<Decoded> Read(const std::filesystem::path& file);
    // Writes the encoded file, creating its folder when needed. A file that already holds the
    // same bytes is left alone, and a new one replaces the old whole (written beside it, then
    // renamed), so that two builds writing the same clips never leave a half-written one.
    static Engine::Result<void> Write(const std::filesystem::path& file, std::span<const float> samples, int sampleRate);
};

}
