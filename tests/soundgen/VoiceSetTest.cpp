#include "tools/soundgen/VoiceSet.h"

#include "tools/soundgen/WavFile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

namespace {

constexpr int RATE = SoundGen::CueSets::SAMPLE_RATE;

// `seconds` of a 300 Hz tone at `level` between `before` and `after` seconds of silence.
SoundGen::Signal Spoken(float before, float seconds, float after, float level)
{
    SoundGen::Signal signal(std::size_t((before + seconds + after) * RATE), 0.0f);
    auto first = std::size_t(before * RATE);
    for (std::size_t i = 0; i < std::size_t(seconds * RATE); ++i)
        signal[first + i] = level * float(std::sin(2 * 3.14159265358979 * 300 * double(i) / RATE));
    return signal;
}

class VoiceSetTest : public testing::Test {
protected:
    void SetUp() override
    {
        folder = std::filesystem::path(testing::TempDir()) / ("voice-set-" + std::to_string(::getpid()));
        std::filesystem::remove_all(folder);
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    std::filesystem::path folder;
};

}

TEST_F(VoiceSetTest, TrimKeepsTheVoiceWithShortMarginsAndSilenceStaysEmpty)
{
    auto trimmed = SoundGen::VoiceSet::Trim(Spoken(0.3f, 0.5f, 0.4f, 0.8f));
    // 10 ms before, 40 ms after, within a sample of the tone's zero crossings.
    EXPECT_NEAR(double(trimmed.size()) / RATE, 0.55, 0.002);
    EXPECT_TRUE(SoundGen::VoiceSet::Trim(SoundGen::Signal(1000, 0.0f)).empty());
}

TEST_F(VoiceSetTest, EveryRecordingIsBroughtToTheSynthesisedSetsLoudness)
{
    // A quiet and a loud recording come out equally loud, at the other sets' loudness.
    ASSERT_TRUE(SoundGen::WavFile::Write(folder / "en" / "breath.wav", Spoken(0.1f, 0.5f, 0.1f, 0.05f), RATE));
    ASSERT_TRUE(SoundGen::WavFile::Write(folder / "ru" / "breath.wav", Spoken(0.1f, 0.4f, 0.1f, 0.6f), RATE));
    auto cues = SoundGen::VoiceSet::Build(folder);
    ASSERT_TRUE(cues) << cues.GetError().message;
    ASSERT_EQ(cues->size(), 2u);
    EXPECT_EQ((*cues)[0].file, "voice/en/breath.wav");
    EXPECT_EQ((*cues)[1].file, "voice/ru/breath.wav");
    float target = SoundGen::VoiceSet::TargetLoudness();
    EXPECT_GT(target, 0.05f);
    for (auto& cue : *cues) {
        EXPECT_NEAR(SoundGen::Synth::Loudness(cue.samples, RATE), target, target * 0.05f) << cue.file;
        EXPECT_EQ(cue.samples.front(), 0.0f) << cue.file;
        EXPECT_EQ(cue.samples.back(), 0.0f) << cue.file;
    }
}

TEST_F(VoiceSetTest, BuildRefusesSilenceAnotherRateAndAnEmptyFolder)
{
    std::filesystem::create_directories(folder);
    auto empty = SoundGen::VoiceSet::Build(folder);
    ASSERT_FALSE(empty);
    EXPECT_NE(empty.GetError().message.find("holds no recording"), std::string::npos);

    ASSERT_TRUE(SoundGen::WavFile::Write(folder / "en" / "one.wav", SoundGen::Signal(500, 0.0f), RATE));
    auto silent = SoundGen::VoiceSet::Build(folder);
    ASSERT_FALSE(silent);
    EXPECT_NE(silent.GetError().message.find("the recording is silent"), std::string::npos);

    ASSERT_TRUE(SoundGen::WavFile::Write(folder / "en" / "one.wav", Spoken(0, 0.2f, 0, 0.5f), 16000));
    auto rate = SoundGen::VoiceSet::Build(folder);
    ASSERT_FALSE(rate);
    EXPECT_NE(rate.GetError().message.find("16000 Hz, not 22050"), std::string::npos);
}

TEST(ShippedVoiceTest, EveryClipIsThereEachCountFitsItsSecondAndNoneIsLouderThanTheOtherSets)
{
    // The build writes them into the source tree's content, beside the committed sets.
    const char* source = std::getenv("KELVARA_SOURCE_DIR");
    auto voice = std::filesystem::path(source ? source : ".") / "content" / "sounds" / "voice";
    float target = SoundGen::VoiceSet::TargetLoudness();
    for (const char* language : { "en", "ru" }) {
        for (const char* clip : { "breath", "holdIn", "exhale", "holdOut", "three", "two", "one" }) {
            auto file = voice / language / (std::string(clip) + ".wav");
            auto read = SoundGen::WavFile::Read(file);
            ASSERT_TRUE(read) << read.GetError().message;
            double seconds = double(read->samples.size()) / read->sampleRate;
            // A count must be over before the next one; a name before the count begins, one
            // second into a four-second phase.
            EXPECT_LT(seconds, 1.0) << file;
            float loudness = SoundGen::Synth::Loudness(read->samples, read->sampleRate);
            EXPECT_LT(loudness, target * 1.02f) << file;
            // Speech whose peaks reach the limit first stays somewhat quieter.
            EXPECT_GT(loudness, target * 0.7f) << file;
        }
    }
}
