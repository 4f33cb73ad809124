#pragma once

#include "app/own/BreathPattern.h"
#include "engine/core/Result.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace Own {

// The user's patterns and which one the ring page plays.
struct PatternSet {
    std::vector<BreathPattern> patterns;
    std::size_t chosen = 0;

    bool operator==(const PatternSet&) const = default;
};

// The patterns file: one versioned JSON document,
//   {"format": "kelvara-patterns", "version": 1, "chosen": 0,
//    "patterns": [{"name": "Box", "inhale": 4, "holdIn": 4, "exhale": 4, "holdOut": 4,
//                  "repetitions": 10}, ...]}
// with "minutes" in place of "repetitions" for a length in minutes. Reading checks every pattern
// as the editor does, so a file is taken whole or not at all.
class PatternFile {
public:
    static constexpr std::string_view FORMAT = "kelvara-patterns";
    static constexpr int VERSION = 1;
    // 200 patterns take some 40 KiB; a larger file is refused before it is parsed.
    static constexpr std::size_t MAX_SIZE = 256 << 10;

    static std::string Encode(const PatternSet& set);
    // Errors say where ("patterns[2].inhale: not in half seconds").
    static Engine::Result<PatternSet> Decode(std::string_view text);
};

}
