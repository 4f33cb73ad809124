#include "engine/core/Log.h"
#include "engine/services/EspeakVoice.h"
#include "engine/services/Speech.h"

#include "tests/fixtures/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

using namespace Engine;

namespace {

// A voice that keeps what it was handed, for the frame's batching.
class ListeningVoice : public SpeechVoice {
public:
    explicit ListeningVoice(std::vector<std::pair<std::string, std::string>>& heard)
        : heard(heard)
    {
    }
    void Say(const std::string& text, const std::string& language) override { heard.emplace_back(text, language); }

private:
    std::vector<std::pair<std::string, std::string>>& heard;
};

class SpeechTest : public testing::Test {
protected:
    void SetUp() override
    {
        Speech::ClearRecorded();
        Speech::SetVoice(std::make_unique<ListeningVoice>(heard));
    }
    void TearDown() override
    {
        Speech::SetVoice(nullptr);
        Speech::SetEnabled(false);
        Speech::SetLanguage("en");
        Speech::EndFrame();
        Speech::ClearRecorded();
    }

    std::vector<std::string> Recorded() const
    {
        std::vector<std::string> texts;
        for (auto& utterance : Speech::Recorded())
            texts.push_back(utterance.text);
        return texts;
    }

    std::vector<std::pair<std::string, std::string>> heard;
};

}

TEST_F(SpeechTest, SaysNothingWhileOffAndNothingForAnEmptyText)
{
    Speech::Say("Inhale");
    Speech::EndFrame();
    EXPECT_TRUE(Recorded().empty());
    EXPECT_TRUE(heard.empty());
    Speech::SetEnabled(true);
    Speech::Say("");
    Speech::EndFrame();
    EXPECT_TRUE(Recorded().empty());
    EXPECT_TRUE(heard.empty());
}

// Each utterance is recorded alone; the voice hears the frame's utterances once, joined in the
// order said, at the frame's end, in the interface's language.
TEST_F(SpeechTest, AFramesUtterancesReachTheVoiceJoinedAtItsEnd)
{
    Speech::SetEnabled(true);
    Speech::SetLanguage("ru");
    Speech::Say("Вдох");
    Speech::Say("Пауза, кнопка");
    EXPECT_EQ(Speech::Pending(), "Вдох. Пауза, кнопка");
    EXPECT_TRUE(heard.empty());
    Speech::EndFrame();
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].first, "Вдох. Пауза, кнопка");
    EXPECT_EQ(heard[0].second, "ru");
    EXPECT_EQ(Recorded(), (std::vector<std::string> { "Вдох", "Пауза, кнопка" }));
    // A frame that says nothing leaves the voice alone; the next frame's speech replaces the last.
    Speech::EndFrame();
    Speech::Say("Выдох");
    Speech::EndFrame();
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[1].first, "Выдох");
    EXPECT_EQ(Speech::Pending(), "");
}

// Turned off within a frame: what the frame said goes nowhere, and the voice is stopped.
TEST_F(SpeechTest, TurningOffSilencesTheVoiceAndTheFramesSpeech)
{
    Speech::SetEnabled(true);
    Speech::Say("Hold");
    Speech::SetEnabled(false);
    Speech::EndFrame();
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].first, "");
    EXPECT_EQ(Recorded(), std::vector<std::string> { "Hold" });
    Speech::SetEnabled(false);
    EXPECT_EQ(heard.size(), 1u);
}

namespace {

// espeak-ng keeps one state per process; every case below runs in a process of its own (each
// discovered test does).
struct Samples {
    std::atomic<long> count { 0 };
};

}

TEST(EspeakVoiceTest, SynthesisesOnItsOwnThreadInBothLanguages)
{
    Samples samples;
    std::vector<int> rates;
    EspeakVoice::Options options;
    options.samples = [&](std::span<const std::int16_t> block) { samples.count += long(block.size()); };
    options.said = [&](std::vector<std::int16_t> said, int rate) {
        EXPECT_FALSE(said.empty());
        rates.push_back(rate);
    };
    EspeakVoice voice(options);
    voice.Say("Inhale", "en");
    voice.WaitIdle();
    ASSERT_TRUE(voice.Available()) << "espeak-ng-data is not installed";
    long english = samples.count;
    EXPECT_GT(english, 1000);
    voice.Say("Задержка", "ru");
    voice.WaitIdle();
    EXPECT_GT(samples.count - english, 1000);
    // Each whole utterance is handed on once, with the library's rate.
    ASSERT_EQ(rates.size(), 2u);
    EXPECT_GT(rates[0], 8000);
}

// A newer utterance cuts the one being said at its next block of samples.
TEST(EspeakVoiceTest, ANewerUtteranceCutsTheOneBeingSaid)
{
    const std::string longText = "Breathe in slowly through the nose, hold the breath, then breathe out through the mouth, "
                                 "and hold again before the next breath begins.";
    Samples samples;
    EspeakVoice* self = nullptr;
    std::atomic<bool> interrupt { false };
    std::vector<std::size_t> said;
    EspeakVoice::Options options;
    options.samples = [&](std::span<const std::int16_t> block) {
        samples.count += long(block.size());
        if (interrupt.exchange(false))
            self->Say("Hold", "en");
    };
    options.said = [&](std::vector<std::int16_t> utterance, int) { said.push_back(utterance.size()); };
    EspeakVoice voice(options);
    self = &voice;
    voice.Say(longText, "en");
    voice.WaitIdle();
    long full = samples.count;
    ASSERT_GT(full, 20000);
    samples.count = 0;
    voice.Say("Hold", "en");
    voice.WaitIdle();
    long shortOnly = samples.count;
    samples.count = 0;
    // The first block of the long text asks for "Hold": the long text stops there.
    interrupt = true;
    voice.Say(longText, "en");
    voice.WaitIdle();
    EXPECT_FALSE(interrupt);
    EXPECT_LT(samples.count, full / 2 + shortOnly);
    EXPECT_GT(samples.count, shortOnly);
    // The cut text is never played: only "Hold" follows the two whole utterances before.
    ASSERT_EQ(said.size(), 3u);
    EXPECT_NEAR(double(said[2]), double(shortOnly), shortOnly * 0.05);
}

// No voice data: one log line, and every utterance after it is dropped quietly.
TEST(EspeakVoiceTest, WithoutVoiceDataLogsOnceAndStaysSilent)
{
    if (EspeakVoice::LibraryStarted())
        GTEST_SKIP() << "espeak-ng started with its data earlier in this process";
    Testing::TemporaryFolder empty { "kelvara-no-voices" };
    std::vector<std::string> lines;
    int sink = Log::AddSink([&](LogLevel, std::string_view line) {
        if (line.find("speech") != std::string_view::npos)
            lines.emplace_back(line);
    });
    {
        Samples samples;
        EspeakVoice::Options options;
        options.dataPath = empty.path;
        options.samples = [&](std::span<const std::int16_t> block) { samples.count += long(block.size()); };
        options.said = [&](std::vector<std::int16_t>, int) { ADD_FAILURE() << "said without a voice"; };
        EspeakVoice voice(options);
        for (const char* text : { "Inhale", "Hold", "Exhale" }) {
            voice.Say(text, "en");
            voice.WaitIdle();
        }
        EXPECT_FALSE(voice.Available());
        EXPECT_EQ(samples.count, 0);
    }
    Log::RemoveSink(sink);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("espeak-ng could not start"), std::string::npos);
}
