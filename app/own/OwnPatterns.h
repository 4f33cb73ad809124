#pragma once

#include "app/own/PatternFile.h"
#include "app/own/PatternRules.h"
#include "engine/core/Result.h"

#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Own {

// The user's patterns as this process holds them, loaded once from the patterns file in the
// data directory and written back whole, atomically (Engine::AtomicFile), after every change.
// A missing file starts the four presets; a file that cannot be decoded is set aside (renamed
// with RecordFile's ".unreadable") and reported, and the presets take its place; a file that
// cannot be read at all is left alone, and the patterns live in memory only.
class OwnPatterns {
public:
    static constexpr std::string_view FILE_NAME = "OwnPatterns.json";

    // The presets in their order, named with `names` (box, 4-7-8, coherent, long exhale; a
    // missing name takes the English one).
    static std::vector<BreathPattern> Presets(const std::vector<std::string>& names);

    // Loads the file at the first call, with `presetNames` for a fresh start; later calls return
    // what is held.
    static PatternSet& Load(const std::vector<std::string>& presetNames);
    static bool IsLoaded() { return loaded.has_value(); }
    // The held set; Load must have run.
    static PatternSet& Set();
    // The pattern the ring page plays, or none when the list is empty.
    static const BreathPattern* Chosen();
    static std::optional<std::size_t> IndexOf(std::string_view name);

    // Adds a checked pattern at the end and stores; refuses the 201st or a taken name.
    static std::optional<PatternProblem> Add(BreathPattern pattern);
    // Replaces pattern `index` with a checked one and stores.
    static std::optional<PatternProblem> Replace(std::size_t index, BreathPattern pattern);
    static void Remove(std::size_t index);
    // The index of a stored pattern equal to `pattern` (a checked one); else adds it, under its
    // name or, when another pattern has that name, the name with " (2)", " (3)" ... (shortened
    // to fit), and returns the new index. None when 200 patterns are stored.
    static std::optional<std::size_t> Take(BreathPattern pattern);
    static void Choose(std::size_t index);

    // Writes the held set on the thread pool; a failure is logged and raised as
    // SaveController::OnWriteFailed, and the set stays in memory for the next write.
    static void Store();
    // Waits until every write asked for so far has run and its outcome is in the frame thread's
    // inbox (tests, tools, the stress loop).
    static void FinishWrites();

    static std::filesystem::path FilePath();
    // Where an unreadable patterns file was kept, when this process set one aside.
    static const std::optional<std::filesystem::path>& SetAsidePath() { return setAside; }
    // Whether the user has been told of it.
    static bool& SetAsideTold() { return setAsideTold; }

    // Forgets what is held, so that the next Load reads the file again. Tests only.
    static void ResetForTests();

private:
    struct Write {
        std::filesystem::path file;
        std::string text;
        std::uint64_t sequence = 0;
    };
    // The writes asked for on the frame thread and those run on the pool.
    struct WriteState {
        std::mutex mutex;
        std::uint64_t written = 0;
        std::mutex doneMutex;
        std::condition_variable doneChanged;
        std::uint64_t asked = 0;
        std::uint64_t done = 0;
    };
    static WriteState& Writes();
    static std::vector<BreathPattern> Others(std::size_t except);

    static inline std::optional<PatternSet> loaded;
    static inline std::optional<std::filesystem::path> setAside;
    static inline bool memoryOnly = false;
    static inline bool setAsideTold = false;
};

}
