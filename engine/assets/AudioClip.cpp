/*
 * Walks the chunks of a WAV file held in memory and makes a clip of it, or an error. The format
 * chunk has to come before the data chunk, and the first data chunk ends the walk; chunks of other
 * kinds are stepped over.
 */
#include "engine/assets/AudioClip.h"

#include <cstring>

namespace Engine {

namespace {

// The top byte is widened first: 128 or more shifted by 24 would not fit a signed int.
std::uint32_t ReadU32(const std::uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint32_t(p[3]) << 24); }
std::uint16_t ReadU16(const std::uint8_t* p) { return std::uint16_t(p[0] | (p[1] << 8)); }

}

Result<std::unique_ptr<AudioClip>> AudioClip::FromWav(std::span<const std::uint8_t> bytes)
{
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 || std::memcmp(bytes.data() + 8, "WAVE", 4) != 0)
        return MakeError("not a RIFF WAVE file");
    auto clip = std::make_unique<AudioClip>();
    bool haveFormat = false;
    std::size_t offset = 12;
    while (offset + 8 <= bytes.size()) {
        const std::uint8_t* chunk = bytes.data() + offset;
        std::uint32_t size = ReadU32(chunk + 4);
        // Subtracting avoids a sum that could wrap; the loop condition keeps the right side at 0
        // or more.
        if (size > bytes.size() - offset - 8)
            return MakeError("WAV chunk runs past the end of the file");
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            if (size < 16)
                return MakeError("WAV format chunk is too short");
            std::uint16_t format = ReadU16(chunk + 8);
            if (format != 1 && format != 3)
                return MakeError("WAV data is not PCM");
            clip->channels = ReadU16(chunk + 10);
            clip->sampleRate = int(ReadU32(chunk + 12));
            clip->bitsPerSample = ReadU16(chunk + 22);
            haveFormat = clip->channels > 0 && clip->sampleRate > 0 && clip->bitsPerSample >= 8;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            if (!haveFormat)
                return MakeError("WAV data chunk comes before its format");
            // A frame holds one sample per channel: 16-bit stereo takes 2 * 2 = 4 bytes, so 400
            // bytes are 100 frames.
            clip->frameCount = size / (std::size_t(clip->channels) * (clip->bitsPerSample / 8));
            clip->fileBytes.assign(bytes.begin(), bytes.end());
            return clip;
        }
        // An odd-sized chunk is followed by a pad byte: size 5 moves on by 8 + 5 + 1 = 14.
        offset += 8 + size + (size & 1);
    }
    return MakeError("WAV file has no data chunk");
}

}
