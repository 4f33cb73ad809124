#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace Stress {

// Kills kelvara-save-loop with SIGKILL at random moments, over and over, and after each kill
// checks the data directory: every record file decodes with the record store's reader and passes
// `kelvara-records check`, no stored count is lower than the last one the loop reported as
// written (or than the one stored before), and the temporary files of ended writers are gone once
// a later loop has read the folders. Every `killsPerDirectory` kills a fresh data directory
// starts, so that the result folder stays small and level openings keep happening.
class SaveStress {
public:
    struct Options {
        std::filesystem::path saveLoop;
        std::filesystem::path recordsTool;
        std::filesystem::path workFolder;
        int kills = 1000;
        int killsPerDirectory = 100;
        std::uint32_t seed = 1;
    };

    struct Figures {
        int kills = 0;
        // Kills that came before the loop had reported any save, so during its start.
        int killsAtStart = 0;
        long filesChecked = 0;
        long savesReported = 0;
        // Temporary files that a kill left behind, all removed by the next loop's start.
        long temporariesLeft = 0;
        std::vector<std::string> failures;
        std::chrono::milliseconds time { 0 };
    };

    static Figures Run(const Options& options);
};

}
