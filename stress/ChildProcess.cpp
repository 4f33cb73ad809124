/*
 * Runs a program with its standard output on a pipe, and ends it on request or at a random moment.
 * Start spawns the child; Fill moves bytes from the pipe into `pending`, and ReadLines cuts
 * complete lines out of it. Stop and WaitForExit both reap the child and set `ended`, after which
 * its pid is no longer signalled or waited for.
 */
#include "stress/ChildProcess.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace Stress {

Engine::Result<std::unique_ptr<ChildProcess>> ChildProcess::Start(const std::filesystem::path& program,
    const std::vector<std::string>& arguments, const std::filesystem::path& errorFile)
{
    int fds[2];
    // Close-on-exec keeps the pipe's own descriptors out of spawned programs; the copy made by
    // dup2 as standard output does not carry the flag. A stray write end elsewhere would hold back
    // the end of the output.
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return Engine::MakeError(std::string("cannot make a pipe: ") + std::strerror(errno));
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errorFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    std::string path = program.string();
    std::vector<std::string> words = arguments;
    // argv points into `path` and `words`, so both must stay unchanged until the spawn is done.
    std::vector<char*> argv { path.data() };
    for (auto& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    int status = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    if (status != 0) {
        ::close(fds[0]);
        // posix_spawn returns the error number itself, so errno is not consulted.
        return Engine::MakeError("cannot start " + path + ": " + std::strerror(status));
    }
    return std::unique_ptr<ChildProcess>(new ChildProcess(pid, fds[0]));
}

ChildProcess::~ChildProcess()
{
    if (!ended)
        Stop(SIGKILL);
    ::close(output);
}

bool ChildProcess::Fill(std::chrono::milliseconds wait)
{
    pollfd waiting { output, POLLIN, 0 };
    int ready = ::poll(&waiting, 1, int(wait.count()));
    if (ready <= 0)
        return false;
    char chunk[16384];
    ssize_t count = ::read(output, chunk, sizeof chunk);
    // At the end of the output poll reports the pipe as ready and read returns 0.
    if (count <= 0)
        return false;
    pending.append(chunk, std::size_t(count));
    return true;
}

ChildProcess::Killed ChildProcess::KillAtARandomMoment(std::mt19937& random)
{
    using Clock = std::chrono::steady_clock;
    Killed killed;
    auto take = [&](std::chrono::milliseconds wait) {
        for (auto& line : ReadLines(wait))
            killed.lines.push_back(std::move(line));
    };
    bool early = random() % 5 == 0;
    if (!early) {
        auto deadline = Clock::now() + std::chrono::seconds(30);
        while (killed.lines.empty() && Clock::now() < deadline)
            take(std::chrono::milliseconds(100));
    }
    auto moment = Clock::now() + std::chrono::microseconds(random() % (early ? 15000 : 25000));
    // Reading until the moment comes keeps a full pipe from blocking the child. The wait is cut to
    // whole milliseconds, so the last fraction polls without waiting, and max covers a moment that
    // passes between the two clock readings.
    while (Clock::now() < moment)
        take(std::max(std::chrono::duration_cast<std::chrono::milliseconds>(moment - Clock::now()), std::chrono::milliseconds(0)));
    killed.status = Stop(SIGKILL);
    // What the child wrote before it died is still in the pipe and is collected after the kill.
    take(std::chrono::milliseconds(0));
    return killed;
}

std::vector<std::string> ChildProcess::ReadLines(std::chrono::milliseconds wait)
{
    std::vector<std::string> lines;
    bool more = pending.find('\n') != std::string::npos || Fill(wait);
    // Everything already in the pipe is taken without waiting again.
    while (more && Fill(std::chrono::milliseconds(0))) { }
    std::size_t start = 0;
    for (std::size_t end; (end = pending.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(pending.substr(start, end - start));
    // An unfinished last line waits for the next call: "a\nb\nc" yields a and b and keeps c.
    pending.erase(0, start);
    return lines;
}

int ChildProcess::Stop(int signal)
{
    int status = -1;
    // A reaped pid may already belong to another process, so it gets no signal; the result is then
    // -1.
    if (ended)
        return status;
    ::kill(pid, signal);
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) { }
    ended = true;
    return status;
}

int ChildProcess::WaitForExit(std::chrono::milliseconds wait)
{
    auto deadline = std::chrono::steady_clock::now() + wait;
    while (!ended) {
        int status = 0;
        // WNOHANG makes waitpid return 0 while the child runs, hence the polling with short
        // sleeps. The check comes before the deadline, so even a wait of zero looks once.
        if (::waitpid(pid, &status, WNOHANG) == pid) {
            ended = true;
            return status;
        }
        if (std::chrono::steady_clock::now() > deadline)
            return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return -1;
}

}
