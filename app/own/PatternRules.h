#pragma once

#include "app/own/BreathPattern.h"

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace Own {

// What is wrong with a pattern, a typed value or a pasted line. The values index the editor's
// localized messages (content/texts/Pattern*), so new ones go at the end.
enum class PatternProblem : int {
    NameEmpty = 0,
    NameTooLong = 1,
    NameTaken = 2,
    NameControl = 3,
    InhaleRange = 4,
    HoldInRange = 5,
    ExhaleRange = 6,
    HoldOutRange = 7,
    HalfSteps = 8,
    NotANumber = 9,
    RepetitionsRange = 10,
    MinutesRange = 11,
    TooMany = 12,
    NotALine = 13,
    LineVersion = 14,
    LineFields = 15,
};

// The limits of a pattern and the one check that the editor, a pasted line, the command line and
// the patterns file all go through.
class PatternRules {
public:
    static constexpr std::size_t NAME_LENGTH_MAX = 24;
    static constexpr std::size_t MAX_PATTERNS = 200;
    // Half seconds: inhale and exhale 1..30 s, holds 0..60 s.
    static constexpr int BREATH_MIN = 2, BREATH_MAX = 60;
    static constexpr int HOLD_MIN = 0, HOLD_MAX = 120;
    static constexpr int REPETITIONS_MIN = 1, REPETITIONS_MAX = 200;
    static constexpr int MINUTES_MIN = 1, MINUTES_MAX = 60;

    // The name as it is kept: spaces at either end removed.
    static std::string TrimName(std::string_view name);
    // The first problem of `name` (already trimmed) among `others`, the patterns it must differ
    // from (the one being edited left out).
    static std::optional<PatternProblem> CheckName(std::string_view name, std::span<const BreathPattern> others);
    // The range problem of one phase length in half seconds.
    static std::optional<PatternProblem> CheckPhase(Core::SectorType phase, int halves);
    static std::optional<PatternProblem> CheckLength(LengthUnit unit, int length);
    // Everything above, name first.
    static std::optional<PatternProblem> Check(const BreathPattern& pattern, std::span<const BreathPattern> others);

    // Reads typed seconds ("4", "5.5", "5,5") as half seconds; refuses other text and values
    // between half steps. The range is CheckPhase's business.
    static std::optional<int> ParseHalves(std::string_view text, PatternProblem* problem = nullptr);
    // What is wrong, in English, for logs, tools and the command line.
    static const char* Describe(PatternProblem problem);
    // Half seconds as the editor and the line show them: "4", "5.5".
    static std::string FormatHalves(int halves);
};

}
