#pragma once

#include <filesystem>

namespace Main {

// Where the application reads its content (scenes, levels, texts, sounds, settings.json) from.
// An installed copy lives at a fixed place relative to the executable, so it is found wherever
// the tree was installed or copied; a build tree has none and uses the source tree's content.
class ContentDirectory {
public:
    // The first that applies: the --content option, the KELVARA_CONTENT environment value, the
    // installed content relative to `executable` when that folder exists, and `compiledIn`.
    // Empty or null values are skipped.
    static std::filesystem::path Find(const std::filesystem::path& option, const char* environment,
        const std::filesystem::path& executable, const std::filesystem::path& compiledIn);
    // The installed content's path relative to the executable's folder, e.g.
    // "../share/kelvara/content".
    static std::filesystem::path InstalledRelativePath();
    // The running executable, resolved through /proc/self/exe; empty when that cannot be read.
    static std::filesystem::path RunningExecutable();
};

}
