#include "engine/core/Log.h"

#include <cstdio>
#include <fstream>
#include <map>
#include <mutex>

namespace Engine {

namespace {

struct LogState {
    std::mutex mutex;
    std::ofstream file;
    bool echo = true;
    int nextSink = 1;
    std::map<int, Log::Sink> sinks;
};

LogState& State()
{
    static LogState state;
    return state;
}

const char* LevelName(LogLevel level)
{
    switch (level) {
    case LogLevel::Info: return "info";
    case LogLevel::Warning: return "warning";
    case LogLevel::Error: return "error";
    }
    return "info";
}

}

void Log::Info(std::string_view message) { Write(LogLevel::Info, message); }
void Log::Warning(std::string_view message) { Write(LogLevel::Warning, message); }
void Log::Error(std::string_view message) { Write(LogLevel::Error, message); }

void Log::Write(LogLevel level, std::string_view message)
{
    auto& state = State();
    std::lock_guard lock(state.mutex);
    if (state.echo)
        std::fprintf(stderr, "[%s] %.*s\n", LevelName(level), int(message.size()), message.data());
    if (state.file.is_open()) {
        state.file << '[' << LevelName(level) << "] " << message << '\n';
        state.file.flush();
    }
    for (auto& [id, sink] : state.sinks)
        sink(level, message);
}

void Log::SetFile(const std::filesystem::path& path)
{
    auto& state = State();
    std::lock_guard lock(state.mutex);
    std::error_code ignored;
    std::filesystem::create_directories(path.parent_path(), ignored);
    state.file.close();
    state.file.open(path, std::ios::app);
}

void Log::SetEchoToStderr(bool echo)
{
    auto& state = State();
    std::lock_guard lock(state.mutex);
    state.echo = echo;
}

int Log::AddSink(Sink sink)
{
    auto& state = State();
    std::lock_guard lock(state.mutex);
    int id = state.nextSink++;
    state.sinks.emplace(id, std::move(sink));
    return id;
}

void Log::RemoveSink(int id)
{
    auto& state = State();
    std::lock_guard lock(state.mutex);
    state.sinks.erase(id);
}

}
