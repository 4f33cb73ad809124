#pragma once

#include "engine/core/Result.h"

#include <chrono>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <sys/types.h>

namespace Stress {

// A program run as a child process: its standard output comes back through a pipe, line by
// line; its standard error goes to a file. A child still running when this is destroyed is
// killed and reaped.
class ChildProcess {
public:
    static Engine::Result<std::unique_ptr<ChildProcess>> Start(const std::filesystem::path& program,
        const std::vector<std::string>& arguments, const std::filesystem::path& errorFile);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // The complete lines the child wrote, waiting at most `wait` for the first one. Empty when
    // none arrived in time or the output has ended.
    std::vector<std::string> ReadLines(std::chrono::milliseconds wait);
    // Sends `signal`, then waits for the end and returns the wait status. The lines the child
    // wrote before it ended stay readable through ReadLines.
    int Stop(int signal);
    // What a kill at a random moment leaves: the wait status and every line the child wrote.
    struct Killed {
        int status = 0;
        std::vector<std::string> lines;
    };
    // Kills the child with SIGKILL at a random moment: a fifth of the time within its first
    // 15 ms (start and loading included), else within 25 ms of its first line (waiting up to
    // 30 s for it), while it writes.
    Killed KillAtARandomMoment(std::mt19937& random);
    // Waits at most `wait` for the child to end by itself; the wait status, or -1.
    int WaitForExit(std::chrono::milliseconds wait);
    pid_t Pid() const { return pid; }

private:
    ChildProcess(pid_t pid, int output)
        : pid(pid), output(output) { }
    // Reads what is in the pipe into `pending`; false at the end of the output or on timeout.
    bool Fill(std::chrono::milliseconds wait);

    pid_t pid = -1;
    int output = -1;
    bool ended = false;
    std::string pending;
};

}
