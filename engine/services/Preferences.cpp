#include "engine/services/Preferences.h"

#include "engine/core/Log.h"
#include "engine/services/Device.h"

#include <nlohmann/json.hpp>

#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <variant>

#include <fcntl.h>
#include <unistd.h>

namespace Engine {

namespace {

using Value = std::variant<int, float>;

struct PreferenceState {
    std::mutex mutex;
    std::filesystem::path directory;
    bool loaded = false;
    std::map<std::string, Value, std::less<>> values;
};

PreferenceState& State()
{
    static PreferenceState state;
    return state;
}

std::filesystem::path Directory(const PreferenceState& state)
{
    return state.directory.empty() ? Device::DataDirectory() : state.directory;
}

std::string ErrnoText(const std::string& what, const std::filesystem::path& path)
{
    return what + " " + path.string() + ": " + std::strerror(errno);
}

void Load(PreferenceState& state)
{
    if (state.loaded)
        return;
    state.loaded = true;
    state.values.clear();

    std::filesystem::path path = Directory(state) / Preferences::FILE_NAME;
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return;
    std::stringstream text;
    text << file.rdbuf();

    nlohmann::json document = nlohmann::json::parse(text.str(), nullptr, false);
    if (document.is_discarded() || !document.is_object()) {
        Log::Warning("preferences: " + path.string() + " is damaged; starting with no preferences");
        return;
    }
    for (auto& [key, item] : document.items()) {
        if (item.is_number_integer() && item.get<std::int64_t>() >= INT32_MIN && item.get<std::int64_t>() <= INT32_MAX)
            state.values[key] = int(item.get<std::int64_t>());
        else if (item.is_number_float() && std::isfinite(item.get<double>()))
            state.values[key] = float(item.get<double>());
        else
            Log::Warning("preferences: ignoring the value of \"" + key + "\" in " + path.string());
    }
}

Result<void> WriteAll(int descriptor, const std::string& text)
{
    std::size_t written = 0;
    while (written < text.size()) {
        ssize_t count = ::write(descriptor, text.data() + written, text.size() - written);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            return MakeError(std::strerror(errno));
        written += std::size_t(count);
    }
    return {};
}

// Writes to a temporary file beside the target, flushes it to the disk and renames it over the
// target, so readers see either the old or the new file, never a part of one.
Result<void> WriteAtomically(const std::filesystem::path& path, const std::string& text)
{
    std::error_code error;
    std::filesystem::create_directories(path.parent_path(), error);
    if (error)
        return MakeError("cannot create " + path.parent_path().string() + ": " + error.message());

    static std::atomic<unsigned> counter { 0 };
    std::filesystem::path temporary = path;
    temporary += ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);

    int descriptor = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (descriptor < 0)
        return MakeError(ErrnoText("cannot create", temporary));
    Result<void> written = WriteAll(descriptor, text);
    bool synced = written && ::fsync(descriptor) == 0;
    std::string syncError = synced ? std::string() : std::string(std::strerror(errno));
    bool closed = ::close(descriptor) == 0;
    if (!written || !synced || !closed) {
        std::filesystem::remove(temporary, error);
        return MakeError("cannot write " + temporary.string() + ": " + (written ? syncError : written.GetError().message));
    }
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        Error failure = MakeError(ErrnoText("cannot replace", path));
        std::filesystem::remove(temporary, error);
        return failure;
    }
    // Syncing the folder makes the rename itself durable.
    int folder = ::open(path.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    return {};
}

Result<void> SaveLocked(PreferenceState& state)
{
    nlohmann::json document = nlohmann::json::object();
    for (auto& [key, value] : state.values) {
        if (std::holds_alternative<int>(value))
            document[key] = std::get<int>(value);
        else
            document[key] = double(std::get<float>(value));
    }
    return WriteAtomically(Directory(state) / Preferences::FILE_NAME, document.dump(2) + "\n");
}

void Set(std::string_view key, Value value)
{
    auto& state = State();
    std::lock_guard lock(state.mutex);
    Load(state);
    auto found = state.values.find(key);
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
    Load(state);
    return SaveLocked(state);
}

void Preferences::SetDirectory(std::filesystem::path directory)
{
    auto& state = State();
    std::lock_guard lock(state.mutex);
    state.directory = std::move(directory);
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
