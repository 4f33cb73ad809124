#pragma once

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace TestSupport {

// The names of this process's threads, as the kernel reports them (/proc/self/task/*/comm).
inline std::vector<std::string> ThreadNames()
{
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", error)) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        if (std::getline(comm, name))
            names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// ThreadNames() once every name of `expected` is among them, or after ten seconds: a thread names
// itself as it starts, a moment after the call that created it has returned.
inline std::vector<std::string> ThreadNamesOnceThere(const std::vector<std::string>& expected)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (true) {
        std::vector<std::string> names = ThreadNames();
        bool all = std::all_of(expected.begin(), expected.end(),
            [&](const std::string& name) { return std::find(names.begin(), names.end(), name) != names.end(); });
        if (all || std::chrono::steady_clock::now() > deadline)
            return names;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

}
