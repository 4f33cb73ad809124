// libFuzzer target for the reader of the own patterns file (OwnPatterns.json). Besides not
// crashing or throwing, it checks that an accepted file holds at most 200 patterns that the editor
// would take, and that the file written for them reads back as the same set.

#include "app/own/PatternFile.h"
#include "app/own/PatternRules.h"

#include <cstdio>
#include <cstdlib>
#include <span>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    auto set = Own::PatternFile::Decode(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!set)
        return 0;
    auto fail = [](const char* what) {
        std::fprintf(stderr, "pattern file fuzz: %s\n", what);
        std::abort();
    };
    if (set->patterns.size() > Own::PatternRules::MAX_PATTERNS)
        fail("more than 200 patterns accepted");
    for (std::size_t i = 0; i < set->patterns.size(); ++i) {
        if (Own::PatternRules::Check(set->patterns[i], std::span(set->patterns).first(i)))
            fail("an accepted pattern the editor refuses");
    }
    auto again = Own::PatternFile::Decode(Own::PatternFile::Encode(*set));
    if (!again || *again != *set)
        fail("the file written for the patterns does not read back as them");
    return 0;
}
