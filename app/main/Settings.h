#pragma once

#include "app/shell/AppSettings.h"
#include "engine/core/Result.h"

#include <cstddef>
#include <filesystem>

namespace Main {

struct CommandLine;

// The run's settings value as the top of the application reads it: content/settings.json, then a
// --config file, then environment variables and options. Built once, then shared read-only with
// the modules' set-ups.
struct Settings : Core::AppSettings {
    // A settings file holds a few short texts; a larger one is refused unread.
    static constexpr std::size_t MAX_SIZE = 1 << 20;

    // Fields present in the file replace the current ones; unknown fields are refused, and so is
    // a file that is no regular file (a folder, a pipe, a device) or is larger than MAX_SIZE.
    Engine::Result<void> MergeFile(const std::filesystem::path& file);

    // The settings of a run: `content`/settings.json when it exists, the --config file, then
    // KELVARA_PLAYERS_URL and --players-url. The players URL is checked once, where it came from
    // (the command line checks its own).
    static Engine::Result<Settings> Read(const CommandLine& line, const std::filesystem::path& content);
};

}
