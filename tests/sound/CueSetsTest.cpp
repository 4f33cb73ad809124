/*
 * Checks the cue files under content/sounds: format, length, level, silent edges, pitch, loading
 * by resource path and equality with the generator's output. Read loads a file once and examines
 * it two ways, through the engine's WAV parser for the format and through Samples for the values.
 * The pitch checks count zero crossings in the loud part of a clip. The folder is found through an
 * environment variable or else from the working directory, and generated files go to a temporary
 * folder, apart from the committed ones.
 */
#include "engine/assets/AudioClip.h"
#include "engine/assets/Resources.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

const char* const SETS[] = { "chimes", "wood" };
// Each of these is expected in every folder of SETS, so a name added here needs a file in both.
const char* const CLIPS[] = { "breath", "holdIn", "exhale", "holdOut", "preview" };

std::filesystem::path FromEnvironment(const char* name, const char* fallback)
{
    const char* value = std::getenv(name);
    // A variable that is set but empty is treated like one that is missing.
    return value && *value ? std::filesystem::path(value) : std::filesystem::path(fallback);
}

std::filesystem::path SoundsFolder() { return FromEnvironment("KELVARA_SOURCE_DIR", ".") / "content" / "sounds"; }

// A file that cannot be opened gives an empty vector, not an error.
std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// The samples of a 16-bit mono file with the plain 44-byte header the generator writes.
std::vector<int> Samples(const std::vector<std::uint8_t>& bytes)
{
    std::vector<int> samples;
    // A file with another chunk before its data does not fit this layout and gives no samples,
    // which the frame count check in Read then reports.
    if (bytes.size() < 44 || std::memcmp(bytes.data() + 36, "data", 4) != 0)
        return samples;
    // Each sample is stored low byte first: bytes 0x00 0x80 become -32768. An odd last byte is
    // ignored.
    for (std::size_t i = 44; i + 1 < bytes.size(); i += 2)
        samples.push_back(std::int16_t(bytes[i] | (bytes[i + 1] << 8)));
    return samples;
}

// The fundamental in Hz over a stretch, from zero crossings with a small hysteresis so that the
// quiet tails do not count.
double Pitch(const std::vector<int>& samples, std::size_t from, std::size_t to, int threshold, int sampleRate)
{
    // side remembers the last side on which the signal went beyond the threshold, with 0 for none
    // yet. Values within the threshold leave it alone, so jitter around zero adds no crossings.
    int crossings = 0, side = 0;
    for (std::size_t i = from; i < to; ++i) {
        int now = samples[i] > threshold ? 1 : samples[i] < -threshold ? -1
                                                                       : 0;
        if (now != 0 && now != side) {
            if (side != 0)
                ++crossings;
            side = now;
        }
    }
    // A full wave crosses zero twice. For example, 100 crossings in 2205 samples at 22050 Hz are
    // 50 waves in 0.1 s, so 500 Hz.
    return double(crossings) / 2.0 / (double(to - from) / sampleRate);
}

// Pitches of the first and last third of the loud part of a clip.
std::pair<double, double> PitchAtEdges(const std::vector<int>& samples, int sampleRate)
{
    int peak = 0;
    for (int sample : samples)
        peak = std::max(peak, std::abs(sample));
    std::size_t first = 0, last = samples.size() - 1;
    // Skips the edges below a tenth of the peak: with a peak of 10000, samples under 1000 at
    // either end are left out.
    while (first < last && std::abs(samples[first]) < peak / 10)
        ++first;
    while (last > first && std::abs(samples[last]) < peak / 10)
        --last;
    std::size_t third = (last - first) / 3;
    // Crossings use a lower limit, a hundredth of the peak, so that softer waves inside the loud
    // part still count.
    return { Pitch(samples, first, first + third, peak / 100, sampleRate), Pitch(samples, last - third, last, peak / 100, sampleRate) };
}

class CueSetsTest : public testing::Test {
protected:
    struct Clip {
        std::vector<std::uint8_t> bytes;
        std::vector<int> samples;
        int sampleRate = 0;
    };

    // Uses EXPECT checks because the fatal ASSERT ones need a function returning void. When
    // parsing fails, the clip comes back with its bytes but with no samples and a rate of 0.
    static Clip Read(const std::string& set, const std::string& name)
    {
        Clip clip;
        clip.bytes = ReadBytes(SoundsFolder() / set / (name + ".wav"));
        auto parsed = Engine::AudioClip::FromWav(clip.bytes);
        EXPECT_TRUE(parsed) << set << "/" << name << ": " << (parsed ? "" : parsed.GetError().message);
        if (!parsed)
            return clip;
        EXPECT_EQ((*parsed)->channels, 1) << set << "/" << name;
        EXPECT_EQ((*parsed)->bitsPerSample, 16) << set << "/" << name;
        clip.sampleRate = (*parsed)->sampleRate;
        clip.samples = Samples(clip.bytes);
        EXPECT_EQ(clip.samples.size(), (*parsed)->frameCount) << set << "/" << name;
        return clip;
    }
};

}

TEST_F(CueSetsTest, EverySetHasFourShortPhaseClipsAndAPreviewThatStartAndEndInSilence)
{
    for (auto* set : SETS) {
        for (auto* name : CLIPS) {
            SCOPED_TRACE(std::string(set) + "/" + name);
            Clip clip = Read(set, name);
            // Fatal, because the first and last samples are read below.
            ASSERT_FALSE(clip.samples.empty());
            // At 22050 Hz the longest clip allowed below, 1.5 s, takes about 66 KB, so this limit
            // leaves room.
            EXPECT_LT(clip.bytes.size(), 100u * 1024u);
            float seconds = float(clip.samples.size()) / float(clip.sampleRate);
            EXPECT_GT(seconds, 0.1f);
            EXPECT_LT(seconds, 1.5f);
            // Starting and ending exactly at zero avoids a jump in the output, which would be
            // heard as a click.
            EXPECT_EQ(clip.samples.front(), 0);
            EXPECT_EQ(clip.samples.back(), 0);
            int peak = 0;
            for (int sample : clip.samples)
                peak = std::max(peak, std::abs(sample));
            // Audible, yet with headroom so that overlapping cues do not clip.
            EXPECT_GT(peak, 8000);
            EXPECT_LT(peak, 24000);
        }
    }
}

TEST_F(CueSetsTest, PhasesOfASetSoundDifferentInhaleRisesAndExhaleFalls)
{
    for (auto* set : SETS) {
        SCOPED_TRACE(set);
        // The rate scales every pitch equally, so these comparisons, being ratios, do not depend
        // on it.
        auto [breathStart, breathEnd] = PitchAtEdges(Read(set, "breath").samples, 22050);
        auto [exhaleStart, exhaleEnd] = PitchAtEdges(Read(set, "exhale").samples, 22050);
        // An inhale starting at 400 Hz has to end above 480 Hz; an exhale starting at 480 Hz has
        // to end below 400 Hz.
        EXPECT_GT(breathEnd, breathStart * 1.2);
        EXPECT_LT(exhaleEnd, exhaleStart / 1.2);
        auto holdIn = PitchAtEdges(Read(set, "holdIn").samples, 22050).first;
        auto holdOut = PitchAtEdges(Read(set, "holdOut").samples, 22050).first;
        EXPECT_GT(holdIn, holdOut * 1.5);

        // Each clip is compared with those before it in the same set, so every pair is covered
        // once. Clips of different sets are not compared.
        std::vector<std::vector<std::uint8_t>> seen;
        for (auto* name : CLIPS) {
            auto bytes = Read(set, name).bytes;
            for (auto& other : seen)
                EXPECT_NE(bytes, other) << name;
            seen.push_back(std::move(bytes));
        }
    }
}

TEST_F(CueSetsTest, ClipsLoadAsAudioAssetsByResourcePath)
{
    // The content root is static state shared with other tests in the process, so it is set back
    // at the end. It is the parent of the sounds folder because resource paths begin with
    // "sounds/".
    Engine::Resources::SetContentRoot(SoundsFolder().parent_path());
    for (auto* set : SETS) {
        for (auto* name : CLIPS) {
            std::string path = std::string("sounds/") + set + "/" + name;
            auto* clip = Engine::Resources::Load<Engine::AudioClip>(path);
            ASSERT_NE(clip, nullptr) << path;
            EXPECT_EQ(clip->Path(), path);
        }
    }
    Engine::Resources::SetContentRoot("content");
}

TEST_F(CueSetsTest, GeneratorReproducesTheCommittedFilesByteForByte)
{
    // The generator sits at the top of the build folder, one level above this test binary.
    auto generator = FromEnvironment("KELVARA_BINARY_DIR", "") / "kelvara-soundgen";
    if (!std::filesystem::exists(generator))
        generator = std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() / "kelvara-soundgen";
    if (!std::filesystem::exists(generator))
        GTEST_SKIP() << "kelvara-soundgen is not built";
    // The process id keeps test runs going on at the same time out of each other's folder.
    auto output = std::filesystem::path(testing::TempDir()) / ("kelvara-soundgen-" + std::to_string(::getpid()));
    std::filesystem::remove_all(output);
    // The quotes keep a path with spaces in one piece. Only standard output is dropped, so error
    // messages still appear.
    std::string command = "'" + generator.string() + "' '" + output.string() + "' > /dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    for (auto* set : SETS) {
        for (auto* name : CLIPS) {
            std::string file = std::string(set) + "/" + name + ".wav";
            EXPECT_EQ(ReadBytes(output / file), ReadBytes(SoundsFolder() / file)) << file << " is stale: rebuild the kelvara-sounds target";
        }
    }
    std::filesystem::remove_all(output);
}
