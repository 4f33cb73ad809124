/*
 * Holds the preferences in one process-wide map that mirrors a JSON file. Each access locks the
 * state's mutex and calls Load, which reads the file only if `loaded` is false; the setters then
 * go through Set, which updates the map and writes the whole file again. SetDirectory and Reload
 * only clear the map and the flag, leaving the reading to the next access.
 */
#include "engine/services/Preferences.h"

#include "engine/core/Log.h"
#include "engine/services/AtomicFile.h"
#include "engine/services/Device.h"
#include "engine/services/RegularFile.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <map>
#include <mutex>
#include <variant>


namespace Engine {

namespace {

using Value = std::variant<int, float>;

struct PreferenceState {
    std::mutex mutex;
    std::filesystem::path directory;
    bool loaded = false;
    // The transparent comparator lets find take a string_view without building a std::string.
    std::map<std::string, Value, std::less<>> values;
};

PreferenceState& State()
{
    static PreferenceState state;
    return state;
}

// An empty `directory` means that none was chosen, so the device's data directory applies.
std::filesystem::path Directory(const PreferenceState& state)
{
    return state.directory.empty() ? Device::DataDirectory() : state.directory;
}

void Load(PreferenceState& state)
{
    if (state.loaded)
        return;
    // Set before the read, so a missing or damaged file is tried and reported once, not on every
    // access.
    state.loaded = true;
    state.values.clear();

    std::filesystem::path path = Directory(state) / Preferences::FILE_NAME;
    RegularFile::Failure failure {};
    auto text = RegularFile::Read(path, Preferences::MAX_SIZE, {}, &failure);
    if (!text) {
        // No file yet is a first start; anything else is told and, like a damaged file, left
        // where it is until a Set replaces it.
        if (failure != RegularFile::Failure::Missing)
            Log::Warning("preferences: " + text.GetError().message + "; starting with no preferences");
        return;
    }

    // With exceptions turned off, a syntax error yields a discarded value, which the next check
    // catches.
    nlohmann::json document = nlohmann::json::parse(*text, nullptr, false);
    if (document.is_discarded() || !document.is_object()) {
        Log::Warning("preferences: " + path.string() + " is damaged; starting with no preferences");
        return;
    }
    for (auto& [key, item] : document.items()) {
        // Integers are read as 64 bits first so the range can be checked before narrowing:
        // 3000000000 is skipped with a warning instead of wrapping. One bad entry does not cost
        // the others.
        if (item.is_number_integer() && item.get<std::int64_t>() >= INT32_MIN && item.get<std::int64_t>() <= INT32_MAX)
            state.values[key] = int(item.get<std::int64_t>());
        else if (item.is_number_float() && std::isfinite(item.get<double>()))
            state.values[key] = float(item.get<double>());
        else
            Log::Warning("preferences: ignoring the value of \"" + key + "\" in " + path.string());
    }
}

Result<void> WriteFile(const std::filesystem::path& path, const std::string& text)
{
    std::error_code error;
    std::filesystem::create_directories(path.parent_path(), error);
    if (error)
        return MakeError("cannot create " + path.parent_path().string() + ": " + error.message());
    return AtomicFile::Write(path, text);
}

// The caller must hold the state's mutex, which is not recursive, and must have called Load, since
// the file is replaced by exactly what the map holds.
Result<void> SaveLocked(PreferenceState& state)
{
    nlohmann::json document = nlohmann::json::object();
    for (auto& [key, value] : state.values) {
        if (std::holds_alternative<int>(value))
            document[key] = std::get<int>(value);
        else
            document[key] = double(std::get<float>(value));
    }
    return WriteFile(Directory(state) / Preferences::FILE_NAME, document.dump(2) + "\n");
}

void Set(std::string_view key, Value value)
{
    auto& state = State();
    std::lock_guard lock(state.mutex);
    Load(state);
    auto found = state.values.find(key);
    // Variants are equal only if they hold the same kind, so replacing int 1 with float 1.0 still
    // counts as a change and is written.
    if (found != state.values.end() && found->second == value)
        return;
    state.values.insert_or_assign(std::string(key), value);
    if (auto saved = SaveLocked(state); !saved)
        Log::Error("preferences: " + saved.GetError().message);
}

}

int Preferences::GetInt(std::string_view key, int defaultValue)
{
    auto& state = State();
    std::lock_guard lock(state.mutex);
    Load(state);
    auto found = state.values.find(key);
    if (found == state.values.end() || !std::holds_alternative<int>(found->second))
        return defaultValue;
    return std::get<int>(found->second);
}

float Preferences::GetFloat(std::string_view key, float defaultValue)
{
    auto& state = State();
    std::lock_guard lock(state.mutex);
    Load(state);
    auto found = state.values.find(key);
    if (found == state.values.end())
        return defaultValue;
    // Large integers are rounded here: a float has 24 bits of precision, so 16777217 comes back as
    // 16777216.
    if (std::holds_alternative<int>(found->second))
        return float(std::get<int>(found->second));
    return std::get<float>(found->second);
}

bool Preferences::HasKey(std::string_view key)
{
    auto& state = State();
    std::lock_guard lock(state.mutex);
    Load(state);
    return state.values.find(key) != state.values.end();
}

void Preferences::SetInt(std::string_view key, int value) { Set(key, Value(value)); }

void Preferences::SetFloat(std::string_view key, float value)
{
    // JSON has no NaN or infinity; such a value could never be read back.
    if (!std::isfinite(value)) {
        Log::Warning("preferences: ignoring a non-finite value for \"" + std::string(key) + "\"");
        return;
    }
    Set(key, Value(value));
}

Result<void> Preferences::Save()
{
    auto& state = State();
    std::lock_guard lock(state.mutex);
    // Without this, a Save right after Reload or SetDirectory would overwrite the file with an
    // empty map.
    Load(state);
    return SaveLocked(state);
}

void Preferences::SetDirectory(std::filesystem::path directory)
{
    auto& state = State();
    std::lock_guard lock(state.mutex);
    state.directory = std::move(directory);
    // Clearing the flag makes the next access read from the new directory; nothing is written to
    // the old one here.
    state.loaded = false;
    state.values.clear();
}

void Preferences::Reload()
{
    auto& state = State();
    std::lock_guard lock(state.mutex);
    state.loaded = false;
    state.values.clear();
}

}
