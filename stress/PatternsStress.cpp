/*
 * Checks that a pattern store survives the sudden death of its writer. Each round starts a child
 * loop on the same data directory, kills it, collects the steps it printed, then looks at the
 * directory's file names and decodes the patterns file. The step number in the first pattern's
 * name is compared with the last step known to be written, and that number carries over from one
 * round to the next. Failures are gathered as text in the returned figures, and a round's check
 * must follow the kill, when the child no longer writes.
 */
#include "stress/PatternsStress.h"

#include "app/own/OwnPatterns.h"
#include "app/own/PatternFile.h"
#include "app/store/RecordFile.h"
#include "engine/services/AtomicFile.h"
#include "stress/ChildProcess.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>

#include <signal.h>
#include <sys/wait.h>

namespace Stress {

namespace {

using Clock = std::chrono::steady_clock;

// Both numbers must be present for a line to count: "step 12 7" gives 12, while "step 12" is
// rejected. The pattern count only proves the line's form and is then dropped.
std::optional<long> ParseStep(const std::string& line)
{
    long step = 0;
    std::size_t count = 0;
    if (std::sscanf(line.c_str(), "step %ld %zu", &step, &count) != 2)
        return std::nullopt;
    return step;
}

}

PatternsStress::Figures PatternsStress::Run(const Options& options)
{
    Figures figures;
    auto started = Clock::now();
    std::mt19937 random(options.seed);
    auto data = options.workFolder / "data";
    // The step floor below starts at 0, which holds only for a directory without patterns from an
    // earlier run.
    std::filesystem::remove_all(data);
    std::filesystem::create_directories(data);
    auto file = data / Own::OwnPatterns::FILE_NAME;
    auto loopErrors = options.workFolder / "patterns-loop.log";
    long reported = 0;

    for (int kill = 0; kill < options.kills; ++kill) {
        auto fail = [&](const std::string& message) { figures.failures.push_back("kill " + std::to_string(kill) + ": " + message); };
        auto loop = ChildProcess::Start(options.loop, { data.string() }, loopErrors);
        if (!loop) {
            figures.failures.push_back(loop.GetError().message);
            break;
        }
        auto [status, lines] = (*loop)->KillAtARandomMoment(random);
        ++figures.kills;
        // The loop has no normal end, so an exit code, or another signal, means it stopped on its
        // own. The directory is still checked afterwards.
        if (!WIFSIGNALED(status) || WTERMSIG(status) != SIGKILL)
            fail("the patterns loop ended by itself (status " + std::to_string(status) + "); see " + loopErrors.string());
        bool anyReport = false;
        for (auto& line : lines) {
            auto step = ParseStep(line);
            if (!step) {
                fail("the patterns loop printed \"" + line + "\"");
                continue;
            }
            // Lines come in the order printed, so the last one stands. A round without a report
            // keeps the number of the round before.
            reported = *step;
            anyReport = true;
            ++figures.stepsReported;
        }

        for (const auto& entry : std::filesystem::directory_iterator(data)) {
            std::string name = entry.path().filename().string();
            if (name.find(Controller::Save::RecordFile::SET_ASIDE_SUFFIX) != std::string::npos)
                fail(name + " was set aside as unreadable");
            if (Engine::AtomicFile::IsTemporaryFileName(name)) {
                ++figures.temporariesLeft;
                // The loop loaded the patterns before its first report, which removes the
                // temporary files of ended writers: only its own may be left.
                if (anyReport && name.find("." + std::to_string((*loop)->Pid()) + "-") == std::string::npos)
                    fail("a temporary file of an ended writer was not removed: " + name);
            }
        }
        // Before any step is known, a missing file only means the kill came ahead of the first
        // write. Later a missing file is no longer skipped.
        if (reported == 0 && !std::filesystem::exists(file))
            continue;
        ++figures.filesChecked;
        auto bytes = Controller::Save::RecordFile::Read(file);
        if (!bytes) {
            fail(bytes.GetError().message);
            continue;
        }
        auto set = Own::PatternFile::Decode(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
        if (!set) {
            fail(file.string() + ": " + set.GetError().message);
            continue;
        }
        // "Step57" gives 57. An empty set or a first pattern with another name counts as 0, which
        // passes only while nothing has been reported.
        long stored = !set->patterns.empty() && set->patterns[0].name.starts_with("Step") ? std::stol(set->patterns[0].name.substr(4)) : 0;
        // The step under way may have been written before the kill, not yet reported.
        if (stored < reported || stored > reported + 1)
            fail("the stored step is " + std::to_string(stored) + ", the last reported " + std::to_string(reported));
        // If 41 was reported and 42 is found stored, 42 becomes the floor, so a next round killed
        // before its first report must still hold 42 or 43.
        reported = std::max(reported, stored);
        if (figures.failures.size() > 50)
            break;
    }
    figures.time = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started);
    return figures;
}

}
