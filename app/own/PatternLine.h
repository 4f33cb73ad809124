#pragma once

#include "app/own/PatternRules.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <variant>

namespace Own {

// A pattern as one short line of text for the clipboard and the command line:
//   kelvara-pattern:v1;name=Box breathing;4;4;4;4;r=10
// The four phases in seconds (half steps as "5.5"), then the length as r=REPETITIONS or
// m=MINUTES. In the name, "%", ";" and control characters are written as %XX.
class PatternLine {
public:
    static constexpr std::string_view PREFIX = "kelvara-pattern:";
    // No pattern line is longer; a longer text is not one.
    static constexpr std::size_t MAX_LENGTH = 256;

    static std::string Format(const BreathPattern& pattern);
    // The pattern of a line, checked as the editor checks one (except that the name may be taken:
    // that depends on where it goes), or the first problem found. Spaces and line breaks around
    // the line are ignored.
    static std::variant<BreathPattern, PatternProblem> Parse(std::string_view line);

private:
    static std::string EscapeName(std::string_view name);
    static bool UnescapeName(std::string_view text, std::string& name);
};

}
