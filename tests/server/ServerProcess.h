#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Server::TestSupport {

// The kelvara-players-server executable run as a child process, its standard output and error
// read through one pipe.
class ServerProcess {
public:
    static std::string Executable();

    ServerProcess(const std::vector<std::string>& arguments, const std::vector<std::string>& environment = {});
    ~ServerProcess();
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    bool Started() const { return pid > 0; }
    // Reads output until a line holds `text`; returns that line.
    std::optional<std::string> WaitForLine(const std::string& text, std::chrono::milliseconds timeout = std::chrono::seconds(10));
    // Waits for "listening on http://127.0.0.1:PORT/" and returns the port.
    std::optional<uint16_t> WaitForPort();
    void Signal(int signal);
    // Waits for the exit and returns the raw wait status; reads the remaining output.
    std::optional<int> Wait(std::chrono::milliseconds timeout = std::chrono::seconds(10));
    // Everything read from the process so far.
    const std::string& Output() const { return output; }

private:
    bool ReadSome(std::chrono::milliseconds timeout);

    pid_t pid = -1;
    int outputFd = -1;
    std::string output;
    size_t scanned = 0;
    bool exited = false;
};

}
