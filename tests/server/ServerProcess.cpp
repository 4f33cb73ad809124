/*
 * Runs the server executable with posix_spawn and gathers its output for tests. The constructor
 * joins the child's standard output and error into one pipe, and ReadSome moves bytes from it into
 * the output string. WaitForLine and Wait both pump that pipe, while the destructor kills and
 * reaps a child that Wait has not yet collected.
 */
#include "tests/server/ServerProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

extern char** environ;

namespace Server::TestSupport {

std::string ServerProcess::Executable()
{
    return KELVARA_PLAYERS_SERVER_EXE;
}

ServerProcess::ServerProcess(const std::vector<std::string>& arguments, const std::vector<std::string>& environment)
{
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0)
        return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDERR_FILENO);

    // Both string vectors are filled completely before pointers into them are taken, because
    // growing a vector moves its strings and would leave argv or envp dangling.
    std::vector<std::string> argumentStore { Executable() };
    argumentStore.insert(argumentStore.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& argument : argumentStore)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    std::vector<std::string> environmentStore;
    for (char** variable = environ; *variable; ++variable)
        environmentStore.emplace_back(*variable);
    environmentStore.insert(environmentStore.end(), environment.begin(), environment.end());
    std::vector<char*> envp;
    for (auto& variable : environmentStore)
        envp.push_back(variable.data());
    envp.push_back(nullptr);

    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    // The parent must drop its copy of the write end, or reading would never reach end of file
    // after the child exits.
    close(pipeFds[1]);
    outputFd = pipeFds[0];
}

ServerProcess::~ServerProcess()
{
    if (pid > 0 && !exited) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    if (outputFd >= 0)
        close(outputFd);
}

// Makes one read of at most 4096 bytes. False can mean timeout, end of file or an error; callers
// do not learn which.
bool ServerProcess::ReadSome(std::chrono::milliseconds timeout)
{
    pollfd waiting { outputFd, POLLIN, 0 };
    if (poll(&waiting, 1, int(timeout.count())) <= 0)
        return false;
    char chunk[4096];
    ssize_t received = read(outputFd, chunk, sizeof chunk);
    if (received <= 0)
        return false;
    output.append(chunk, size_t(received));
    return true;
}

std::optional<std::string> ServerProcess::WaitForLine(const std::string& text, std::chrono::milliseconds timeout)
{
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (true) {
        size_t newline;
        // Only complete lines are examined, and each just once: with "ab\ncd", "ab" is checked,
        // scanned becomes 3 and "cd" waits for its newline. Successive waits must therefore ask
        // for lines in the order they are printed.
        while ((newline = output.find('\n', scanned)) != std::string::npos) {
            std::string line = output.substr(scanned, newline - scanned);
            scanned = newline + 1;
            if (line.find(text) != std::string::npos)
                return line;
        }
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || !ReadSome(left))
            return std::nullopt;
    }
}

std::optional<uint16_t> ServerProcess::WaitForPort()
{
    const std::string marker = "listening on http://127.0.0.1:";
    auto line = WaitForLine(marker);
    if (!line)
        return std::nullopt;
    // stoi stops at the first non-digit, so "8080/" gives 8080.
    return uint16_t(std::stoi(line->substr(line->find(marker) + marker.size())));
}

void ServerProcess::Signal(int signal)
{
    if (pid > 0 && !exited)
        kill(pid, signal);
}

std::optional<int> ServerProcess::Wait(std::chrono::milliseconds timeout)
{
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) {
            // The child is reaped now and its pid may be reused, so Signal and the destructor must
            // not touch it again.
            exited = true;
            while (ReadSome(std::chrono::milliseconds(50))) { }
            return status;
        }
        // Reading while waiting keeps the child from blocking on a full pipe. The sleep prevents a
        // busy loop when the pipe is already at end of file and ReadSome returns at once.
        if (!ReadSome(std::chrono::milliseconds(20)))
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return std::nullopt;
}

}
