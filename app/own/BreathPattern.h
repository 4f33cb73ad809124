#pragma once

#include "app/core/Enums.h"

#include <array>
#include <string>

namespace Own {

// How a pattern's length is given: a count of repetitions, or minutes of practice that are
// played as the whole repetitions nearest to them.
enum class LengthUnit : int { Repetitions = 0,
    Minutes = 1 };

// One of the user's own breathing patterns: a name, the four phase lengths in half seconds (so
// that 5.5 s is exact) and the length of a practice.
struct BreathPattern {
    std::string name;
    // Half seconds per phase, in SectorType order: inhale, hold after it, exhale, hold after it.
    std::array<int, 4> halves { 8, 8, 8, 8 };
    LengthUnit unit = LengthUnit::Repetitions;
    // Repetitions or minutes, after unit.
    int length = 10;

    float Seconds(Core::SectorType phase) const { return halves[static_cast<std::size_t>(phase)] / 2.0f; }
    // One repetition of the four phases, in seconds.
    float CycleSeconds() const;
    // The repetitions a practice plays: length itself, or the whole repetitions nearest to the
    // minutes (at least one).
    int Repetitions() const;
    // The nominal length of a practice in seconds: Repetitions() whole cycles.
    float TotalSeconds() const;
    // The phases as the list shows them: "4 · 7 · 8 · 0".
    std::string PhasesText() const;
    // The repetitions, one repetition's time and the whole time, in any language:
    // "10 × 00:16 = 02:40".
    std::string LengthText() const;
    // Seconds as minutes and seconds, "mm:ss" (hours add to the minutes).
    static std::string Clock(float seconds);

    bool operator==(const BreathPattern&) const = default;
};

}
