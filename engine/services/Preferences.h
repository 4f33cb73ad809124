#pragma once

#include "engine/core/Result.h"

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace Engine {

// The key-value preference store: integer and float values by key, kept in
// "preferences.json" in the data directory. Every Set that changes a value rewrites the file
// atomically, so a crash leaves either the old or the new file. The file is read lazily on the
// first access. A damaged file, one larger than MAX_SIZE or one that is no regular file (a
// folder, a pipe, a device) is reported in the log and treated as empty; it stays on disk
// untouched until the next Set replaces it. Thread-safe.
class Preferences {
public:
    static constexpr const char* FILE_NAME = "preferences.json";
    // A few keys take a few hundred bytes; a larger file is not read.
    static constexpr std::size_t MAX_SIZE = 1 << 20;

    // The stored integer, or `defaultValue` when the key is absent or holds a float.
    static int GetInt(std::string_view key, int defaultValue = 0);
    // The stored float, or `defaultValue` when the key is absent; an integer value is converted.
    static float GetFloat(std::string_view key, float defaultValue = 0.0f);
    static bool HasKey(std::string_view key);

    // Stores a value (replacing one of the other kind under the same key) and writes the file.
    // A failed write is logged; the value stays in memory.
    static void SetInt(std::string_view key, int value);
    static void SetFloat(std::string_view key, float value);

    // Writes the current values to the file now.
    static Result<void> Save();

    // Uses `directory` for the file from now on (created when first written). Until this is
    // called the store uses Device::DataDirectory(). Drops the values held in memory.
    static void SetDirectory(std::filesystem::path directory);
    // Drops the values held in memory; the next access reads the file again.
    static void Reload();
};

}
