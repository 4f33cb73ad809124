#pragma once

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
};

}
