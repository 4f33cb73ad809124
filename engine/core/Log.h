#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace Engine {

enum class LogLevel { Info,
    Warning,
    Error };

// The process-wide log: every line, with its local time, goes to stderr and, once a file is set,
// to that file too. Thread-safe; record writes log from pool threads.
class Log {
public:
    static void Info(std::string_view message);
    static void Warning(std::string_view message);
    static void Error(std::string_view message);
    static void Write(LogLevel level, std::string_view message);
    // An information line that also reaches the terminal when only announcements do (the
    // start-up line saying where the data lives).
    static void Announce(std::string_view message);

    // Appends every further line to `path` (created with its folders when missing).
    static void SetFile(const std::filesystem::path& path);
    // Stops writing to stderr (tests and the headless demo keep their output clean).
    static void SetEchoToStderr(bool echo);
    // The terminal gets announcements, and errors until EndStartUp, so that a start that goes
    // wrong says so where it was started; every line still goes to the file and the sinks.
    static void SetTerminalAnnouncementsOnly();
    // The program has started (its first frame ran): from now on errors reach the terminal only
    // when every line does.
    static void EndStartUp();
    // Observers see each line after it is written; tests use one to assert on log lines.
    using Sink = std::function<void(LogLevel, std::string_view)>;
    static int AddSink(Sink sink);
    static void RemoveSink(int id);
};

}
