/*
 * Derives a pattern's durations and display texts from its phases, held as whole counts of half
 * seconds, and its length, given in repetitions or minutes.
 */
#include "app/own/BreathPattern.h"

#include <algorithm>
#include <cmath>

namespace Own {

float BreathPattern::CycleSeconds() const
{
    int total = 0;
    for (int half : halves)
        total += half;
    return total / 2.0f;
}

int BreathPattern::Repetitions() const
{
    if (unit == LengthUnit::Repetitions)
        return length;
    float cycle = CycleSeconds();
    if (cycle <= 0)
        return 1;
    // Minutes become the nearest whole number of cycles, at least one: 5 minutes of 11-second
    // cycles is 300 / 11 = 27.3, so 27.
    return std::max(1, static_cast<int>(std::lround(length * 60.0f / cycle)));
}

float BreathPattern::TotalSeconds() const { return Repetitions() * CycleSeconds(); }

std::string BreathPattern::PhasesText() const
{
    std::string text;
    for (int half : halves) {
        if (!text.empty())
            text += " \u00b7 ";
        text += std::to_string(half / 2) + (half % 2 ? ".5" : "");
    }
    return text;
}

std::string BreathPattern::LengthText() const
{
    return std::to_string(Repetitions()) + " \u00d7 " + Clock(CycleSeconds()) + " = " + Clock(TotalSeconds());
}

std::string BreathPattern::Clock(float seconds)
{
    // Rounded up before the split, so 59.5 shows as 01:00, not 00:60.
    auto whole = static_cast<long long>(std::ceil(seconds));
    auto two = [](long long value) { return (value < 10 ? "0" : "") + std::to_string(value); };
    return two(whole / 60) + ":" + two(whole % 60);
}

}
