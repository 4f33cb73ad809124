/*
 * Holds the limits for names, phases and lengths, and converts between typed seconds and counts of
 * half seconds. The Check functions return the first problem they meet, or nothing if the value is
 * fine; Check runs them in the order name, phases, length. Because the editor, the clipboard line
 * and the patterns file all come here, a changed rule applies to each of them, including to files
 * that are already written.
 */
#include "app/own/PatternRules.h"

#include "engine/core/Utf8.h"

#include <algorithm>
#include <charconv>

namespace Own {

// Removes spaces at the ends and keeps those inside. Tabs and line breaks stay, and CheckName then
// refuses them as control characters.
std::string PatternRules::TrimName(std::string_view name)
{
    auto first = name.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return {};
    auto last = name.find_last_not_of(' ');
    return std::string(name.substr(first, last - first + 1));
}

// Expects a trimmed name, since one made of spaces would not count as empty. The others must not
// include the pattern itself, or its own name would be taken; an empty list skips that comparison.
std::optional<PatternProblem> PatternRules::CheckName(std::string_view name, std::span<const BreathPattern> others)
{
    if (name.empty())
        return PatternProblem::NameEmpty;
    auto points = Engine::Utf8::Decode(name);
    // U+FFFD stands for bytes that are no UTF-8: a name is shown and shared as text, so it must be.
    bool control = std::any_of(points.begin(), points.end(), [](char32_t c) { return c < 0x20 || c == 0x7f || c == 0xfffd; });
    if (control)
        return PatternProblem::NameControl;
    // Counts code points rather than bytes, so a letter that takes two bytes in UTF-8 uses up one
    // of the allowed characters.
    if (points.size() > NAME_LENGTH_MAX)
        return PatternProblem::NameTooLong;
    // An exact comparison of bytes: "Box" and "box" are two different names.
    bool taken = std::any_of(others.begin(), others.end(), [&](const BreathPattern& other) { return other.name == name; });
    if (taken)
        return PatternProblem::NameTaken;
    return std::nullopt;
}

std::optional<PatternProblem> PatternRules::CheckPhase(Core::SectorType phase, int halves)
{
    switch (phase) {
    case Core::SectorType::Breath:
        return halves < BREATH_MIN || halves > BREATH_MAX ? std::optional(PatternProblem::InhaleRange) : std::nullopt;
    case Core::SectorType::Exhale:
        return halves < BREATH_MIN || halves > BREATH_MAX ? std::optional(PatternProblem::ExhaleRange) : std::nullopt;
    case Core::SectorType::HoldIn:
        return halves < HOLD_MIN || halves > HOLD_MAX ? std::optional(PatternProblem::HoldInRange) : std::nullopt;
    case Core::SectorType::HoldOut:
        return halves < HOLD_MIN || halves > HOLD_MAX ? std::optional(PatternProblem::HoldOutRange) : std::nullopt;
    }
    // Reached by a number that is no SectorType. It yields a problem, so such a phase is not
    // accepted.
    return PatternProblem::InhaleRange;
}

std::optional<PatternProblem> PatternRules::CheckLength(LengthUnit unit, int length)
{
    if (unit == LengthUnit::Minutes)
        return length < MINUTES_MIN || length > MINUTES_MAX ? std::optional(PatternProblem::MinutesRange) : std::nullopt;
    return length < REPETITIONS_MIN || length > REPETITIONS_MAX ? std::optional(PatternProblem::RepetitionsRange) : std::nullopt;
}

std::optional<PatternProblem> PatternRules::Check(const BreathPattern& pattern, std::span<const BreathPattern> others)
{
    if (auto problem = CheckName(pattern.name, others))
        return problem;
    for (int phase = 0; phase < 4; ++phase) {
        if (auto problem = CheckPhase(static_cast<Core::SectorType>(phase), pattern.halves[phase]))
            return problem;
    }
    // CheckLength treats every unit other than Minutes as repetitions, so a stray value has to be
    // stopped before it.
    if (pattern.unit != LengthUnit::Repetitions && pattern.unit != LengthUnit::Minutes)
        return PatternProblem::RepetitionsRange;
    return CheckLength(pattern.unit, pattern.length);
}

// Splits the text at the first point or comma and returns half seconds: "5.5" gives 5 * 2 + 1 = 11
// and "4,0" gives 8. The reason for a failure goes to problem, which may be null and is left alone
// on success.
std::optional<int> PatternRules::ParseHalves(std::string_view text, PatternProblem* problem)
{
    auto fail = [problem](PatternProblem what) -> std::optional<int> {
        if (problem)
            *problem = what;
        return std::nullopt;
    };
    // Kept in a local string because the views below point into it.
    auto trimmed = TrimName(text);
    std::string_view digits = trimmed;
    // Eight characters at most keep the result within int: "99999999" becomes 199999998.
    if (digits.empty() || digits.size() > 8)
        return fail(PatternProblem::NotANumber);
    auto separator = digits.find_first_of(".,");
    std::string_view whole = digits.substr(0, separator);
    std::string_view fraction = separator == std::string_view::npos ? std::string_view() : digits.substr(separator + 1);
    int seconds = 0;
    auto [end, error] = std::from_chars(whole.data(), whole.data() + whole.size(), seconds);
    // Digits are needed before the separator, so ".5" is refused; the next test does the same for
    // "5.", which has none after it.
    if (whole.empty() || error != std::errc() || end != whole.data() + whole.size() || seconds < 0)
        return fail(PatternProblem::NotANumber);
    if (separator != std::string_view::npos && fraction.empty())
        return fail(PatternProblem::NotANumber);
    // Tested before the half steps so that the message fits: "4.x" is not a number, while "4.3" is
    // a number that is not in half seconds.
    if (!std::all_of(fraction.begin(), fraction.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return fail(PatternProblem::NotANumber);
    // Only .0 and .5 (with any trailing zeros) are half steps.
    std::string_view rest = fraction.empty() ? fraction : fraction.substr(1);
    bool zeros = std::all_of(rest.begin(), rest.end(), [](char c) { return c == '0'; });
    int half = 0;
    if (!fraction.empty()) {
        if (!zeros || (fraction[0] != '0' && fraction[0] != '5'))
            return fail(PatternProblem::HalfSteps);
        half = fraction[0] == '5' ? 1 : 0;
    }
    return seconds * 2 + half;
}

// The limits in these texts are written out by hand, so they need changing together with the
// constants. PatternFile::Decode puts them in its errors; the editor shows its own translated
// messages.
const char* PatternRules::Describe(PatternProblem problem)
{
    switch (problem) {
    case PatternProblem::NameEmpty: return "the name is empty";
    case PatternProblem::NameTooLong: return "the name is longer than 24 characters";
    case PatternProblem::NameTaken: return "another pattern has this name";
    case PatternProblem::NameControl: return "the name holds control characters or bytes that are no UTF-8";
    case PatternProblem::InhaleRange: return "the inhale is not 1 to 30 s";
    case PatternProblem::HoldInRange: return "the hold after the inhale is not 0 to 60 s";
    case PatternProblem::ExhaleRange: return "the exhale is not 1 to 30 s";
    case PatternProblem::HoldOutRange: return "the hold after the exhale is not 0 to 60 s";
    case PatternProblem::RepetitionsRange: return "the repetitions are not 1 to 200";
    case PatternProblem::MinutesRange: return "the minutes are not 1 to 60";
    case PatternProblem::HalfSteps: return "a length is not in half seconds";
    case PatternProblem::NotANumber: return "a length is not a number";
    case PatternProblem::TooMany: return "there are 200 patterns already";
    case PatternProblem::NotALine: return "not a pattern line (it starts with \"kelvara-pattern:\")";
    case PatternProblem::LineVersion: return "a pattern line of another version";
    case PatternProblem::LineFields: return "the line does not hold a name, four lengths and r= or m=";
    }
    return "not a pattern";
}

// Expects a count that is not negative: 11 gives "5.5" and 8 gives "4". It writes a point whatever
// the user typed, and ParseHalves reads the result back to the same count.
std::string PatternRules::FormatHalves(int halves)
{
    std::string text = std::to_string(halves / 2);
    if (halves % 2)
        text += ".5";
    return text;
}

}
