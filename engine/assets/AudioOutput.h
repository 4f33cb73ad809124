#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace Engine {

class AudioClip;

// Where one-shots go. Every play is recorded (tests and scripts assert on cues); a front end with
// a sound device sets a player that mixes them.
class AudioOutput {
public:
    struct Play {
        std::string clip;
        float volume;
        double time;
    };

    using Player = std::function<void(const AudioClip& clip, float volume)>;
    static void SetPlayer(Player player);
    static void PlayOneShot(const AudioClip& clip, float volume);

    static const std::vector<Play>& Recorded();
    static void ClearRecorded();

    // Where the self-voicing's speech goes: 16-bit mono samples at `rate`, replacing the speech
    // being played; no samples stop it. Set by a front end with a sound device; frame thread only.
    using SpeechPlayer = std::function<void(std::vector<std::int16_t> samples, int rate)>;
    static void SetSpeechPlayer(SpeechPlayer player);
    static void PlaySpeech(std::vector<std::int16_t> samples, int rate);
};

}
