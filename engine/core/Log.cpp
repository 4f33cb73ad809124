/*
 * Sends each message, stamped with the local time, to standard error and a log file as the
 * settings allow, and hands the bare message to the registered sinks. Everything works on one
 * state shared by the whole process; the functions that use it lock its mutex first, and WriteLine
 * expects the lock to be held already.
 */
#include "engine/core/Log.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <map>
#include <mutex>

namespace Engine {

namespace {

struct LogState {
    std::mutex mutex;
    std::ofstream file;
    bool echo = true;
    bool announceAlone = false;
    // While the program starts, errors reach the terminal even when only announcements do.
    bool startingUp = true;
    int nextSink = 1;
    std::map<int, Log::Sink> sinks;
};

LogState& State()
{
    // Built at the first use, so logging also works from the constructors of other static objects.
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

// "2026-12-23 16:25:38.123", local time.
std::string TimeStamp()
{
    auto now = std::chrono::system_clock::now();
    auto seconds = std::chrono::system_clock::to_time_t(now);
    // The remainder is the part within the current second: 38123 ms leaves 123.
    auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm local {};
    localtime_r(&seconds, &local);
    char text[40];
    std::size_t length = std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    // Starts at the terminator strftime wrote and overwrites it; 7 ms becomes ".007".
    std::snprintf(text + length, sizeof text - length, ".%03d", int(millis));
    return text;
}

void WriteLine(LogState& state, LogLevel level, std::string_view message, bool toTerminal)
{
    std::string stamp = TimeStamp();
    // A string_view need not end in a null character, so the length is passed along.
    if (toTerminal)
        std::fprintf(stderr, "%s [%s] %.*s\n", stamp.c_str(), LevelName(level), int(message.size()), message.data());
    if (state.file.is_open()) {
        state.file << stamp << " [" << LevelName(level) << "] " << message << '\n';
        // Flushed line by line, so that the last messages are in the file even if the program
        // crashes.
        state.file.flush();
    }
    // Sinks run with the mutex held, and it is not recursive: a sink must not log or add or remove
    // sinks.
    for (auto& [id, sink] : state.sinks)
        sink(level, message);
}

}

void Log::Info(std::string_view message) { Write(LogLevel::Info, message); }

void Log::Announce(std::string_view message)
{
    auto& state = State();
    std::lock_guard lock(state.mutex);
    WriteLine(state, LogLevel::Info, message, state.echo || state.announceAlone);
}
void Log::Warning(std::string_view message) { Write(LogLevel::Warning, message); }
void Log::Error(std::string_view message) { Write(LogLevel::Error, message); }

void Log::Write(LogLevel level, std::string_view message)
{
    auto& state = State();
    std::lock_guard lock(state.mutex);
    bool startUpError = level == LogLevel::Error && state.announceAlone && state.startingUp;
    WriteLine(state, level, message, state.echo || startUpError);
}

void Log::SetFile(const std::filesystem::path& path)
{
    auto& state = State();
    std::lock_guard lock(state.mutex);
    std::error_code ignored;
    std::filesystem::create_directories(path.parent_path(), ignored);
    // An open stream refuses a second open, so the previous file is closed first. If the new one
    // cannot be opened, WriteLine skips the file.
    state.file.close();
    state.file.open(path, std::ios::app);
}

void Log::SetEchoToStderr(bool echo)
{
    auto& state = State();
    std::lock_guard lock(state.mutex);
    state.echo = echo;
    state.announceAlone = false;
}

void Log::SetTerminalAnnouncementsOnly()
{
    auto& state = State();
    std::lock_guard lock(state.mutex);
    state.echo = false;
    state.announceAlone = true;
}

void Log::EndStartUp()
{
    auto& state = State();
    std::lock_guard lock(state.mutex);
    state.startingUp = false;
}

int Log::AddSink(Sink sink)
{
    auto& state = State();
    std::lock_guard lock(state.mutex);
    // Ids count up from 1 and are not reused after a removal.
    int id = state.nextSink++;
    state.sinks.emplace(id, std::move(sink));
    return id;
}

void Log::RemoveSink(int id)
{
    auto& state = State();
    std::lock_guard lock(state.mutex);
    // An unknown id does nothing. Since sinks run under the same lock, the removed one is no
    // longer running when this returns.
    state.sinks.erase(id);
}

}
