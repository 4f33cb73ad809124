#include "stress/LevelChangeStress.h"

#include "app/store/RecordFile.h"
#include "app/store/Training.h"
#include "stress/ChildProcess.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <thread>

#include <signal.h>
#include <sys/wait.h>

namespace Stress {

namespace {

using Clock = std::chrono::steady_clock;
using Levels = std::set<std::int32_t>;

std::string Text(const Levels& levels)
{
    if (levels.empty())
        return "none";
    std::string text;
    for (std::int32_t level : levels)
        text += (text.empty() ? "" : ",") + std::to_string(level);
    return text;
}

// The levels of "start selected=1,3" (none for "start selected=none"), or nothing for another line.
std::optional<Levels> ParseStart(const std::string& line)
{
    constexpr std::string_view PREFIX = "start selected=";
    if (!line.starts_with(PREFIX))
        return std::nullopt;
    Levels levels;
    std::stringstream list(line.substr(PREFIX.size()));
    for (std::string level; std::getline(list, level, ',');) {
        if (level != "none")
            levels.insert(std::int32_t(std::strtol(level.c_str(), nullptr, 10)));
    }
    return levels;
}

// The levels a kill after `line` may leave selected: the old and the new one of a change under
// way, the new one of a finished change, the one selected at the start.
std::optional<Levels> Expected(const std::string& line, bool& duringChange)
{
    duringChange = false;
    int from = 0, to = 0;
    if (std::sscanf(line.c_str(), "change from=%d to=%d", &from, &to) == 2) {
        duringChange = true;
        return Levels { from, to };
    }
    if (std::sscanf(line.c_str(), "changed to=%d", &to) == 1)
        return Levels { to };
    return ParseStart(line);
}

// The selected levels as the record files hold them; a file that does not decode is a failure.
Levels SelectedOnDisk(const std::filesystem::path& data, std::vector<std::string>& problems)
{
    Levels selected;
    auto files = Controller::Save::RecordFile::List(data / "Save" / "Trainings");
    if (!files) {
        problems.push_back(files.GetError().message);
        return selected;
    }
    for (const auto& file : *files) {
        auto bytes = Controller::Save::RecordFile::Read(file);
        auto record = bytes ? Controller::Save::Training::Decode(*bytes) : Engine::Result<Controller::Save::Training>(bytes.GetError());
        if (!record) {
            problems.push_back(file.string() + ": " + record.GetError().message);
            continue;
        }
        if (record->isSelected)
            selected.insert(record->level);
    }
    return selected;
}

bool Within(const Levels& levels, const Levels& allowed)
{
    return std::includes(allowed.begin(), allowed.end(), levels.begin(), levels.end());
}

}

LevelChangeStress::Figures LevelChangeStress::Run(const Options& options)
{
    Figures figures;
    auto started = Clock::now();
    std::mt19937 random(options.seed);
    auto loopErrors = options.workFolder / "level-change-loop.log";
    std::filesystem::path data;
    // What the next start may find selected; none before the first start in a data directory.
    std::optional<Levels> allowed;

    for (int kill = 0; kill < options.kills; ++kill) {
        auto fail = [&](const std::string& message) { figures.failures.push_back("kill " + std::to_string(kill) + ": " + message); };
        if (kill % options.killsPerDirectory == 0) {
            data = options.workFolder / ("data-" + std::to_string(kill / options.killsPerDirectory));
            std::filesystem::remove_all(data);
            std::filesystem::create_directories(data);
            allowed.reset();
        }
        auto loop = ChildProcess::Start(options.loop, { data.string() }, loopErrors);
        if (!loop) {
            figures.failures.push_back(loop.GetError().message);
            break;
        }
        // A fifth of the kills land during the start (while the records load and a repair is
        // written), once the folder has been set up; the others while the loop changes levels.
        bool early = allowed && random() % 5 == 0;
        std::vector<std::string> lines;
        if (!early) {
            auto deadline = Clock::now() + std::chrono::seconds(30);
            while (lines.empty() && Clock::now() < deadline) {
                for (auto& line : (*loop)->ReadLines(std::chrono::milliseconds(100)))
                    lines.push_back(line);
            }
        }
        std::this_thread::sleep_for(std::chrono::microseconds(random() % (early ? 4000 : 6000)));
        int status = (*loop)->Stop(SIGKILL);
        for (auto& line : (*loop)->ReadLines(std::chrono::milliseconds(0)))
            lines.push_back(line);
        ++figures.kills;
        if (!WIFSIGNALED(status) || WTERMSIG(status) != SIGKILL)
            fail("the level change loop ended by itself (status " + std::to_string(status) + "); see " + loopErrors.string());

        // What the start found, once the records were loaded and repaired.
        if (!lines.empty()) {
            auto start = ParseStart(lines.front());
            if (!start) {
                fail("the loop began with \"" + lines.front() + "\"");
            } else if (start->size() != 1) {
                fail("the start found level " + Text(*start) + " selected, not exactly one");
            } else if (allowed && !Within(*start, *allowed)) {
                fail("the start selected level " + Text(*start) + ", not one of " + Text(*allowed));
            }
        }
        // What the kill may have left: a start cut short changes nothing that was allowed.
        if (!lines.empty()) {
            bool duringChange = false;
            auto expected = Expected(lines.back(), duringChange);
            if (!expected) {
                fail("the loop printed \"" + lines.back() + "\"");
                continue;
            }
            allowed = *expected;
            figures.killsDuringChange += duringChange ? 1 : 0;
        }
        for (auto& line : lines)
            figures.changes += line.starts_with("change from=") ? 1 : 0;
        if (!allowed)
            continue;

        std::vector<std::string> problems;
        Levels onDisk = SelectedOnDisk(data, problems);
        for (auto& problem : problems)
            fail(problem);
        if (onDisk.empty())
            fail("no level is selected on disk; the last change allowed " + Text(*allowed));
        else if (!Within(onDisk, *allowed))
            fail("level " + Text(onDisk) + " selected on disk, not only of " + Text(*allowed));
        if (onDisk.size() == 2)
            ++figures.bothSelected;
        if (figures.failures.size() > 50)
            break;
    }
    figures.time = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started);
    return figures;
}

}
