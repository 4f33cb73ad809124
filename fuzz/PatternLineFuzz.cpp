// libFuzzer target for the pattern line of the clipboard and the command line
// ("kelvara-pattern:v1;name=...;4;4;4;4;r=10"). Besides not crashing, it checks that an accepted
// line holds a pattern the editor would take, and that the line written for it reads back as the
// same pattern.

#include "app/own/PatternLine.h"

#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <variant>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    auto parsed = Own::PatternLine::Parse(std::string_view(reinterpret_cast<const char*>(data), size));
    auto* pattern = std::get_if<Own::BreathPattern>(&parsed);
    if (!pattern)
        return 0;
    if (Own::PatternRules::Check(*pattern, {})) {
        std::fprintf(stderr, "pattern line fuzz: an accepted line holds a pattern the editor refuses\n");
        std::abort();
    }
    auto again = Own::PatternLine::Parse(Own::PatternLine::Format(*pattern));
    auto* back = std::get_if<Own::BreathPattern>(&again);
    if (!back || *back != *pattern) {
        std::fprintf(stderr, "pattern line fuzz: the line written for a pattern does not read back: %s\n", Own::PatternLine::Format(*pattern).c_str());
        std::abort();
    }
    return 0;
}
