/*
 * The constructor writes the automation script and appends its path to the arguments, and Run then
 * forks the executable with its output on a pseudo-terminal. The parent reads that output to its
 * end, noting when the marker turns up, and reaps the child afterwards. Run changes no member, so
 * a probe can be run repeatedly as long as the script stays on disk.
 */
#include "bench/startup/FirstFrameProbe.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <stdexcept>

#include <fcntl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace Bench {

namespace {

using Clock = std::chrono::steady_clock;

std::runtime_error Failure(const std::string& what) { return std::runtime_error(what + ": " + std::strerror(errno)); }

}

FirstFrameProbe::FirstFrameProbe(std::filesystem::path executable, std::vector<std::string> arguments, const std::filesystem::path& folder,
    const std::vector<std::string>& checks)
    : executable(std::move(executable))
    , arguments(std::move(arguments))
{
    // The number of checks keeps scripts apart: a probe without checks gets
    // "kelvara-0-first-frame.kvs", one with two gets "kelvara-2-first-frame.kvs". The parameter
    // has been moved from, hence this->.
    auto script = folder / (this->executable.filename().string() + "-" + std::to_string(checks.size()) + "-first-frame.kvs");
    std::ofstream out(script);
    out << "# The steps of a script start after the scene's first frame.\nlog " << MARKER << '\n';
    for (const auto& check : checks)
        out << check << '\n';
    this->arguments.insert(this->arguments.end(), { "--headless", "--script", script.string() });
}

FirstFrameProbe::Timing FirstFrameProbe::Run() const
{
    int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0)
        throw Failure("cannot open a pseudo-terminal");
    std::string slaveName = ::ptsname(master);
    int slave = ::open(slaveName.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave < 0)
        throw Failure("cannot open " + slaveName);
    // Raw mode stops the terminal from rewriting the output, such as newline into carriage return
    // and newline.
    termios mode {};
    ::tcgetattr(slave, &mode);
    ::cfmakeraw(&mode);
    ::tcsetattr(slave, TCSANOW, &mode);

    std::vector<std::string> argv { executable.string() };
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    // These point into argv's strings, so argv must not change before execv.
    std::vector<char*> pointers;
    for (auto& argument : argv)
        pointers.push_back(argument.data());
    pointers.push_back(nullptr);

    auto started = Clock::now();
    pid_t child = ::fork();
    if (child < 0)
        throw Failure("cannot start " + executable.string());
    if (child == 0) {
        ::setsid();
        // dup2 clears close-on-exec on the copies, so the standard streams survive execv while the
        // original slave descriptor closes.
        int none = ::open("/dev/null", O_RDONLY);
        ::dup2(none, STDIN_FILENO);
        ::dup2(slave, STDOUT_FILENO);
        ::dup2(slave, STDERR_FILENO);
        ::execv(pointers[0], pointers.data());
        ::_exit(127);
    }
    ::close(slave);

    Timing timing;
    bool marked = false;
    std::string output;
    char buffer[4096];
    // The parent has closed its slave by now; while it held one, the read would never report the
    // end.
    for (;;) {
        ssize_t count = ::read(master, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR)
            continue;
        // EIO: every process holding the terminal has closed it.
        if (count <= 0)
            break;
        output.append(buffer, std::size_t(count));
        // The whole output is searched because the marker may be split between two reads.
        if (!marked && output.find(MARKER) != std::string::npos) {
            timing.toFirstFrame = Clock::now() - started;
            marked = true;
        }
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) { }
    timing.toExit = Clock::now() - started;
    ::close(master);
    // The message shows the raw wait status: exit code 1 appears as 256.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error(executable.filename().string() + " failed (status " + std::to_string(status) + "):\n" + output);
    if (!marked)
        throw std::runtime_error(executable.filename().string() + " never reached its first frame:\n" + output);
    return timing;
}

}
