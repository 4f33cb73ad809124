#pragma once

#include "engine/core/Result.h"

#include <cstddef>
#include <filesystem>
#include <string>

namespace Main {

// Build settings that the code uses unchanged: where the players table lives, the support
// address, the other application's store page and the advert unit. Read from
// content/settings.json, then a --config file, then environment variables and options.
struct Settings {
    // "embedded" runs the players server inside the application, with its data in the data
    // directory; otherwise the base URL of a players database ("https://host/").
    std::string playersUrl = "embedded";
    std::string supportEmail;
    std::string storeUrl;
    std::string advertUnit;

    // A settings file holds a few short texts; a larger one is refused unread.
    static constexpr std::size_t MAX_SIZE = 1 << 20;

    // Fields present in the file replace the current ones; unknown fields are refused, and so is
    // a file that is no regular file (a folder, a pipe, a device) or is larger than MAX_SIZE.
    Engine::Result<void> MergeFile(const std::filesystem::path& file);

    static Settings& Current();
};

}
