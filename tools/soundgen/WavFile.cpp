/*
 * Builds the whole WAV image in memory and then writes it in one call. Encode puts a 44-byte
 * header before the samples, and the Put helpers append numbers low byte first, as RIFF requires,
 * whatever the machine's byte order. Write returns folder and stream failures as errors.
 */
#include "tools/soundgen/WavFile.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <string_view>
#include <system_error>

namespace SoundGen {

namespace {

void PutTag(std::vector<std::uint8_t>& out, std::string_view tag) { out.insert(out.end(), tag.begin(), tag.end()); }

void PutU16(std::vector<std::uint8_t>& out, std::uint16_t value)
{
    out.push_back(std::uint8_t(value & 0xff));
    out.push_back(std::uint8_t(value >> 8));
}

void PutU32(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    PutU16(out, std::uint16_t(value & 0xffff));
    PutU16(out, std::uint16_t(value >> 16));
}

}

std::vector<std::uint8_t> WavFile::Encode(std::span<const float> samples, int sampleRate)
{
    constexpr std::uint16_t CHANNELS = 1;
    constexpr std::uint16_t BITS = 16;
    constexpr std::uint16_t BLOCK = CHANNELS * BITS / 8;
    auto dataSize = std::uint32_t(samples.size() * BLOCK);

    std::vector<std::uint8_t> out;
    out.reserve(44 + dataSize);
    PutTag(out, "RIFF");
    // This size leaves out the tag and the field itself, 8 of the 44 header bytes. For 100 samples
    // dataSize is 200 and 236 is stored.
    PutU32(out, 36 + dataSize);
    PutTag(out, "WAVE");
    PutTag(out, "fmt ");
    PutU32(out, 16);
    PutU16(out, 1);
    PutU16(out, CHANNELS);
    PutU32(out, std::uint32_t(sampleRate));
    PutU32(out, std::uint32_t(sampleRate) * BLOCK);
    PutU16(out, BLOCK);
    PutU16(out, BITS);
    PutTag(out, "data");
    PutU32(out, dataSize);
    for (float sample : samples) {
        // NaN is tested first because clamp would pass it on, and lround has no defined result for
        // it.
        float clipped = std::isnan(sample) ? 0.0f : std::clamp(sample, -1.0f, 1.0f);
        auto value = std::int16_t(std::lround(clipped * 32767.0f));
        PutU16(out, std::uint16_t(value));
    }
    return out;
}

Engine::Result<void> WavFile::Write(const std::filesystem::path& file, std::span<const float> samples, int sampleRate)
{
    std::error_code error;
    std::filesystem::create_directories(file.parent_path(), error);
    if (error)
        return Engine::MakeError("cannot create " + file.parent_path().string() + ": " + error.message());
    auto bytes = Encode(samples, sampleRate);
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    // Closing flushes buffered bytes, so a late write failure shows in the check below, as does a
    // failed open.
    out.close();
    if (!out)
        return Engine::MakeError("cannot write " + file.string());
    return {};
}

}
