/*
 * Checks that WAV data survives encoding and decoding, that malformed input is refused with a
 * specific message, and that writing leaves an unchanged file untouched. Most tests start from the
 * small file built by Encoded and alter bytes at fixed places in its 44-byte header, so they
 * depend on the encoder writing the plain layout with the data chunk at byte 36. The last test
 * goes through the file system in a temporary folder.
 */
#include "tools/soundgen/WavFile.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Overwrites four bytes in place, lowest first, as WAV headers store numbers: 1000 becomes E8 03
// 00 00. The buffer is not enlarged, so all four must already exist.
void PutU32(Bytes& bytes, std::size_t at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + std::size_t(i)] = std::uint8_t(value >> (8 * i));
}

Bytes Encoded() { return SoundGen::WavFile::Encode(std::vector<float> { 0.0f, 0.5f, -0.5f, 1.0f }, 22050); }

}

TEST(WavFileTest, DecodeReadsBackWhatEncodeWrote)
{
    auto decoded = SoundGen::WavFile::Decode(Encoded());
    ASSERT_TRUE(decoded) << decoded.GetError().message;
    EXPECT_EQ(decoded->sampleRate, 22050);
    ASSERT_EQ(decoded->samples.size(), 4u);
    // One step of a 16-bit sample is about 0.00003, so the tolerance allows for rounding but not
    // for a wrong scale.
    EXPECT_NEAR(decoded->samples[1], 0.5f, 1e-4f);
    EXPECT_NEAR(decoded->samples[2], -0.5f, 1e-4f);
    EXPECT_NEAR(decoded->samples[3], 1.0f, 1e-4f);
}

TEST(WavFileTest, ChunksBeforeTheDataAreSkippedAndAPipedDataSizeRunsToTheEnd)
{
    auto bytes = Encoded();
    // A "LIST" chunk of odd size (with its pad byte) between the format and the data.
    Bytes list = { 'L', 'I', 'S', 'T', 3, 0, 0, 0, 'a', 'b', 'c', 0 };
    // Byte 36 is where the format chunk ends. The inserted chunk states a size of 3 but takes up 4
    // bytes, so a reader that forgot the pad byte would look for the next chunk one byte too
    // early.
    bytes.insert(bytes.begin() + 36, list.begin(), list.end());
    auto decoded = SoundGen::WavFile::Decode(bytes);
    ASSERT_TRUE(decoded) << decoded.GetError().message;
    EXPECT_EQ(decoded->samples.size(), 4u);

    // The size a synthesiser writing to a pipe leaves in the data chunk.
    auto piped = Encoded();
    // Bytes 40 to 43 hold the data size. This value means "up to the end", whereas another size
    // that is too large, such as 1000 in the cases below, is refused.
    PutU32(piped, 40, 0xffffffffu);
    auto whole = SoundGen::WavFile::Decode(piped);
    ASSERT_TRUE(whole) << whole.GetError().message;
    EXPECT_EQ(whole->samples.size(), 4u);
}

TEST(WavFileTest, DecodeRefusesWhatIsNotSixteenBitMonoPcm)
{
    struct Case {
        const char* name;
        void (*spoil)(Bytes&);
        const char* message;
    };
    // Each case spoils one thing in an otherwise valid file: the format size is at byte 16, the
    // format tag at 20, channels at 22, the rate at 24 and the bits per sample at 34. Cutting at
    // 36 keeps the format but removes the data chunk.
    const Case cases[] = {
        { "too short", [](Bytes& b) { b.resize(8); }, "not a RIFF WAVE file" },
        { "not RIFF", [](Bytes& b) { b[0] = 'X'; }, "not a RIFF WAVE file" },
        { "stereo", [](Bytes& b) { b[22] = 2; }, "WAV data is not 16-bit mono PCM" },
        { "8 bits", [](Bytes& b) { b[34] = 8; }, "WAV data is not 16-bit mono PCM" },
        { "float", [](Bytes& b) { b[20] = 3; }, "WAV data is not 16-bit mono PCM" },
        { "no rate", [](Bytes& b) { PutU32(b, 24, 0); }, "WAV sample rate is out of range" },
        { "short format", [](Bytes& b) { PutU32(b, 16, 8); }, "WAV format chunk is too short" },
        { "chunk past the end", [](Bytes& b) { PutU32(b, 40, 1000); }, "WAV chunk runs past the end of the file" },
        { "no data", [](Bytes& b) { b.resize(36); }, "WAV file has no data chunk" },
        { "data first", [](Bytes& b) { std::memcpy(b.data() + 12, "data", 4); }, "WAV data chunk comes before its format" },
    };
    for (auto& c : cases) {
        // Encoded anew for every case, so that one spoiled byte does not carry over to the next.
        auto bytes = Encoded();
        c.spoil(bytes);
        auto decoded = SoundGen::WavFile::Decode(bytes);
        ASSERT_FALSE(decoded) << c.name;
        EXPECT_EQ(decoded.GetError().message, c.message) << c.name;
    }
}

TEST(WavFileTest, WriteLeavesAFileWithTheSameBytesAloneAndReplacesAChangedOne)
{
    auto folder = std::filesystem::path(testing::TempDir()) / ("wav-write-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    // The folder "a" does not exist yet, so Write has to create it.
    auto file = folder / "a" / "clip.wav";
    std::vector<float> samples { 0.25f, -0.25f };
    ASSERT_TRUE(SoundGen::WavFile::Write(file, samples, 22050));
    auto written = std::filesystem::last_write_time(file);
    // Moving the time back an hour makes a rewrite visible even where file times are coarse: a new
    // write would bring the current time back.
    std::filesystem::last_write_time(file, written - std::chrono::hours(1));
    ASSERT_TRUE(SoundGen::WavFile::Write(file, samples, 22050));
    EXPECT_EQ(std::filesystem::last_write_time(file), written - std::chrono::hours(1));

    samples[0] = 0.5f;
    ASSERT_TRUE(SoundGen::WavFile::Write(file, samples, 22050));
    auto read = SoundGen::WavFile::Read(file);
    ASSERT_TRUE(read);
    EXPECT_NEAR(read->samples[0], 0.5f, 1e-4f);
    // Nothing is left beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder / "a"), {}), 1);
    std::filesystem::remove_all(folder);
}
