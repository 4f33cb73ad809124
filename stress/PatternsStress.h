#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace Stress {

// Kills kelvara-patterns-loop with SIGKILL at random moments while it stores the own patterns,
// over and over, on one data directory, and after each kill reads the patterns file as the
// application does: it is there, it decodes, nothing is set aside, and its step is the last one
// reported as written or the one under way after it. Once a later loop has loaded the patterns,
// the temporary files of ended writers are gone.
class PatternsStress {
public:
    struct Options {
        std::filesystem::path loop;
        std::filesystem::path workFolder;
        int kills = 300;
        std::uint32_t seed = 1;
    };

    struct Figures {
        int kills = 0;
        long stepsReported = 0;
        long filesChecked = 0;
        // Temporary files that a kill left behind, all removed by the next loop's start.
        long temporariesLeft = 0;
        std::vector<std::string> failures;
        std::chrono::milliseconds time { 0 };
    };

    static Figures Run(const Options& options);
};

}
