/*
 * Plays a generated tone through the SDL mixer and checks overlapping sounds, the fallback when
 * the sound driver cannot be opened, and what remains after the player closes. The driver is
 * chosen through an environment variable that must be set before MixerAudio::Open. The fixture
 * captures log lines and undoes the driver choice after each test, since both are process-wide.
 */
#include "engine/assets/AudioClip.h"
#include "engine/assets/AudioOutput.h"
#include "engine/backend/sdl/MixerAudio.h"
#include "engine/core/Log.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

using namespace Engine;
using namespace Engine::Sdl;

namespace {

// A mono 16-bit PCM WAV file of a quiet tone.
std::vector<std::uint8_t> ToneWav(float seconds)
{
    const int rate = 22050;
    const int frames = int(seconds * rate);
    std::vector<std::uint8_t> bytes;
    // WAV stores numbers with the lowest byte first, so the bytes are written out by shifting,
    // whatever the machine's own order.
    auto u32 = [&](std::uint32_t v) { for (int i = 0; i < 4; ++i) bytes.push_back(std::uint8_t(v >> (8 * i))); };
    auto u16 = [&](std::uint16_t v) { bytes.push_back(std::uint8_t(v)); bytes.push_back(std::uint8_t(v >> 8)); };
    auto tag = [&](const char* t) { for (int i = 0; i < 4; ++i) bytes.push_back(std::uint8_t(t[i])); };
    tag("RIFF");
    // The RIFF size leaves out its own first 8 bytes: 44 header bytes - 8 = 36, plus 2 bytes a
    // frame. Two seconds is 44100 frames, giving 88236.
    u32(36 + frames * 2);
    tag("WAVE");
    tag("fmt ");
    u32(16);
    u16(1);
    u16(1);
    u32(rate);
    u32(rate * 2);
    u16(2);
    u16(16);
    tag("data");
    u32(frames * 2);
    // A step of 0.06 radians at 22050 frames a second is a tone of about 210 Hz, and 2000 of a
    // possible 32767 keeps it quiet.
    for (int i = 0; i < frames; ++i)
        u16(std::uint16_t(std::int16_t(2000 * std::sin(i * 0.06))));
    return bytes;
}

class MixerAudioTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Two seconds is long enough for the sounds to be still playing when a test counts them.
        auto clip = AudioClip::FromWav(ToneWav(2));
        ASSERT_TRUE(clip) << clip.GetError().message;
        tone = std::move(*clip);
        // The line arrives as a view, so it is copied into a string that outlives the call.
        sink = Log::AddSink([this](LogLevel, std::string_view line) { lines.emplace_back(line); });
        Log::SetEchoToStderr(false);
    }
    void TearDown() override
    {
        Log::RemoveSink(sink);
        Log::SetEchoToStderr(true);
        unsetenv("SDL_AUDIODRIVER");
        // The driver can be picked by this hint as well as by the environment variable, so both
        // are cleared for the next test.
        SDL_ResetHint(SDL_HINT_AUDIODRIVER);
    }

    std::unique_ptr<AudioClip> tone;
    std::vector<std::string> lines;
    int sink = 0;
};

}

TEST_F(MixerAudioTest, OneShotsOverlapOnSeparateChannels)
{
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    auto audio = MixerAudio::Open();
    ASSERT_TRUE(audio) << audio.GetError().message;
    AudioOutput::PlayOneShot(*tone, 0.5f);
    AudioOutput::PlayOneShot(*tone, 1.0f);
    EXPECT_EQ((*audio)->PlayingCount(), 2) << "the second cue does not cut off the first";
}

TEST_F(MixerAudioTest, WithoutASoundDeviceFallsBackToTheDummyDriverWithOneLogLine)
{
    setenv("SDL_AUDIODRIVER", "no-such-sound-driver", 1);
    auto audio = MixerAudio::Open();
    ASSERT_TRUE(audio) << audio.GetError().message;
    EXPECT_STREQ((*audio)->DriverName(), "dummy");
    // The fallback is reported once, not once for each failed attempt.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("dummy"), std::string::npos) << lines[0];
    (*audio)->Play(*tone, 1);
    EXPECT_EQ((*audio)->PlayingCount(), 1);
}

TEST_F(MixerAudioTest, ClosingRemovesThePlayer)
{
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    {
        // Leaving the inner scope destroys the player, so the play below happens with no device
        // open.
        auto audio = MixerAudio::Open();
        ASSERT_TRUE(audio);
    }
    AudioOutput::ClearRecorded();
    AudioOutput::PlayOneShot(*tone, 1);
    EXPECT_EQ(AudioOutput::Recorded().size(), 1u) << "plays are still recorded with no device";
}
