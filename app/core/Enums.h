#pragma once

#include <cstdint>

namespace Core {

// One breathing phase. The phases of a repetition always run Breath, HoldIn, Exhale, HoldOut;
// HoldOut ends the repetition.
enum class SectorType : std::int32_t {
    Breath = 0,
    HoldIn = 1,
    Exhale = 2,
    HoldOut = 3,
};

// The play state of an exercise page.
enum class BreathState : std::int32_t {
    Default = 0,
    Running = 1,
    Paused = 2,
};

// The exercise kinds, one per exercise page. The user profile stores the last chosen kind.
enum class CountDown : std::int32_t {
    Breath = 0,
    ControlPause = 1,
    WalkBreath = 2,
    MouseBreath = 3,
    PushUpBreath = 4,
    PhaseBreath = 5,
    // The user's own patterns: available on every level.
    Own = 6,
};

// The grades of a level's control pause settings, from worst to best.
enum class ControlPauseState : std::int32_t {
    Deadly = 0,
    Sick = 1,
    Avarage = 2,
    Trained = 3,
    Good = 4,
    VeryGood = 5,
    Astronaut = 6,
    Mage = 7,
    Demigod = 8,
    God = 9,
};

}
