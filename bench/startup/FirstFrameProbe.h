#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace Bench {

// Runs the kelvara executable headless with a one-line automation script that prints a marker
// once the first frame has run, and times the run from just before the process is started: to
// the marker and to the exit. The output goes to a pseudo-terminal, so the marker arrives when it
// is printed and not when the process ends and flushes its output.
class FirstFrameProbe {
public:
    static constexpr std::string_view MARKER = "kelvara-startup-bench: first frame";

    struct Timing {
        std::chrono::nanoseconds toFirstFrame {};
        std::chrono::nanoseconds toExit {};
    };

    // `arguments` follow the executable; the script is written into `folder`. `checks` are script
    // steps run after the marker (so not timed to it) that fail the run when the start went wrong.
    FirstFrameProbe(std::filesystem::path executable, std::vector<std::string> arguments, const std::filesystem::path& folder,
        const std::vector<std::string>& checks = {});

    // One run. Throws when the process cannot be started, exits with another status than 0 or
    // never prints the marker; the message holds the process's output.
    Timing Run() const;

private:
    std::filesystem::path executable;
    std::vector<std::string> arguments;
};

}
