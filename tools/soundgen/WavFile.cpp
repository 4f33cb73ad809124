/*
 * Converts between float samples and the bytes of a WAV file. Encode and Decode work purely in
 * memory, while Read and Write wrap them with file access and put the file's name into error
 * messages. Numbers go through the small Put and Read helpers byte by byte, lowest byte first, so
 * the result does not depend on the machine's byte order. Encode scales by 32767 and Decode
 * divides by 32768, so a round trip brings 1.0 back as about 0.99997.
 */
#include "tools/soundgen/WavFile.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string_view>
#include <system_error>

#include <unistd.h>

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

// The top byte is widened to unsigned before the shift, so a value of 0x80 or more stays clear of
// an int's sign bit. The caller makes sure that four bytes are there.
std::uint32_t ReadU32(const std::uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint32_t(p[3]) << 24); }
std::uint16_t ReadU16(const std::uint8_t* p) { return std::uint16_t(p[0] | (p[1] << 8)); }

// A file that cannot be opened gives an empty result, not an error; Decode then rejects it as too
// short.
std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

}

Engine::Result<WavFile::Decoded> WavFile::Decode(std::span<const std::uint8_t> bytes)
{
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 || std::memcmp(bytes.data() + 8, "WAVE", 4) != 0)
        return Engine::MakeError("not a RIFF WAVE file");
    Decoded decoded;
    std::size_t offset = 12;
    // The subtraction is unsigned, so offset must never exceed the size here; the length test
    // above and the break below see to that.
    while (bytes.size() - offset >= 8) {
        const std::uint8_t* chunk = bytes.data() + offset;
        std::size_t size = ReadU32(chunk + 4);
        // A synthesiser writing to a pipe cannot go back to fill in the data size: it leaves the
        // largest value, and the data then runs to the end of the file.
        bool toTheEnd = std::memcmp(chunk, "data", 4) == 0 && (size == 0xffffffffu || size == 0x7ffff000u);
        // An odd last byte is dropped to leave whole samples: 1001 remaining bytes count as 1000.
        if (toTheEnd)
            size = (bytes.size() - offset - 8) & ~std::size_t(1);
        // Compares with what is left instead of adding size to offset, so a huge size cannot
        // overflow the sum.
        if (size > bytes.size() - offset - 8)
            return Engine::MakeError("WAV chunk runs past the end of the file");
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            if (size < 16)
                return Engine::MakeError("WAV format chunk is too short");
            // Offsets count from the chunk's start, including its 8-byte header: format tag (1 is
            // PCM), channel count and bits per sample.
            if (ReadU16(chunk + 8) != 1 || ReadU16(chunk + 10) != 1 || ReadU16(chunk + 22) != 16)
                return Engine::MakeError("WAV data is not 16-bit mono PCM");
            // A rate too large for int turns negative here and fails the range test.
            decoded.sampleRate = int(ReadU32(chunk + 12));
            if (decoded.sampleRate <= 0 || decoded.sampleRate > 384000)
                return Engine::MakeError("WAV sample rate is out of range");
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            // Zero means that no format chunk has been accepted yet, since an accepted rate is
            // above zero.
            if (decoded.sampleRate == 0)
                return Engine::MakeError("WAV data chunk comes before its format");
            decoded.samples.reserve(size / 2);
            // The cast to a signed type restores the sign: 0x8000 becomes -32768 and so -1.0.
            for (std::size_t i = 0; i + 1 < size; i += 2)
                decoded.samples.push_back(float(std::int16_t(ReadU16(chunk + 8 + i))) / 32768.0f);
            return decoded;
        }
        // Chunks are padded to an even length: one of 5 bytes takes 8 + 5 + 1 = 14. If the file
        // ends without the pad byte, offset lands one past the end.
        offset += 8 + size + (size & 1);
        if (offset > bytes.size())
            break;
    }
    return Engine::MakeError("WAV file has no data chunk");
}

Engine::Result<WavFile::Decoded> WavFile::Read(const std::filesystem::path& file)
{
    if (!std::filesystem::is_regular_file(file))
        return Engine::MakeError("cannot read " + file.string());
    auto decoded = Decode(ReadBytes(file));
    if (!decoded)
        return Engine::MakeError(file.string() + ": " + decoded.GetError().message);
    return decoded;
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
    // The RIFF size leaves out its own tag and size field, 8 of the 44 header bytes. For 100
    // samples the data size is 200, this field 236 and the file 244 bytes.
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
        // NaN needs its own case because clamp would pass it through and lround has no defined
        // result for it.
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
    // Encoded bytes always include a header, so an empty read never counts as equal.
    if (std::filesystem::is_regular_file(file) && ReadBytes(file) == bytes)
        return {};
    auto temporary = file;
    // The process id keeps two running builds from sharing a temporary file, and staying in the
    // same folder lets the rename replace the target in one step.
    temporary += ".tmp" + std::to_string(::getpid());
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    // Closing flushes the buffer, so a full disk may only show up now; the test must follow it. It
    // also catches a failed open.
    out.close();
    if (!out) {
        std::filesystem::remove(temporary, error);
        return Engine::MakeError("cannot write " + file.string());
    }
    std::filesystem::rename(temporary, file, error);
    if (error)
        return Engine::MakeError("cannot write " + file.string() + ": " + error.message());
    return {};
}

}
