#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace Stress {

// Kills kelvara-level-change-loop with SIGKILL at random moments while it changes the selected
// level through the level list, over and over, on one data directory. After each kill it reads
// the level records as they are on disk: at least one is selected, and only the old or the new
// level of the change under way (or the level of the last finished change). Then it starts the
// loop again, which loads and repairs the records, and checks that exactly one level is selected
// after that start, and that it is the new or the old choice. Every `killsPerDirectory` kills a
// fresh data directory starts.
class LevelChangeStress {
public:
    struct Options {
        std::filesystem::path loop;
        std::filesystem::path workFolder;
        int kills = 500;
        int killsPerDirectory = 100;
        std::uint32_t seed = 1;
    };

    struct Figures {
        int kills = 0;
        // Kills that came after a change had begun and before its writes were done.
        int killsDuringChange = 0;
        // Level changes the loop began.
        long changes = 0;
        // Kills after which both the old and the new level were selected on disk, each repaired
        // by the next start.
        int bothSelected = 0;
        std::vector<std::string> failures;
        std::chrono::milliseconds time { 0 };
    };

    static Figures Run(const Options& options);
};

}
