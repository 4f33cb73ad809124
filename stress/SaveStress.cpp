/*
 * Checks that saved records survive the sudden death of the process writing them, and that no
 * progress is lost. Each round starts a save loop on a data directory, kills it, parses the totals
 * it printed, and rebuilds the same totals from the record files on disk. Those are compared with
 * two floors, the last reported totals and the totals found after the previous kill, and both
 * floors start again with each new directory. An Inspection gathers the findings of one round and
 * writes its failures straight into the returned figures. A separate records tool then checks the
 * same directory.
 */
#include "stress/SaveStress.h"

#include "app/store/Diagram.h"
#include "app/store/RecordFile.h"
#include "app/store/Training.h"
#include "app/store/User.h"
#include "engine/services/AtomicFile.h"
#include "stress/ChildProcess.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <random>
#include <thread>

#include <signal.h>
#include <sys/wait.h>

namespace Stress {

namespace {

using Clock = std::chrono::steady_clock;
using Controller::Save::RecordFile;

// The values the save loop reports after each batch, and the same values as stored.
struct Counts {
    // The first three values come from the user profile, while the last two are found by counting
    // level and result records.
    std::int32_t count = 0;
    std::int32_t experience = 0;
    double time = 0;
    std::size_t open = 0;
    std::size_t results = 0;
};

// All five fields must be read in this order. A line that breaks off after the experience converts
// only two and is rejected as a whole, so no half-filled counts become a floor.
std::optional<Counts> ParseReport(const std::string& line)
{
    Counts counts;
    if (std::sscanf(line.c_str(), "saved count=%d experience=%d time=%lf open=%zu results=%zu", &counts.count,
            &counts.experience, &counts.time, &counts.open, &counts.results)
        != 5)
        return std::nullopt;
    return counts;
}

// The process id in a temporary file's name ".<name>.<pid>-<sequence>.tmp", or 0.
long WriterOf(const std::string& name)
{
    // Searching from the end keeps dashes and dots in the record's own name out of the way. In
    // ".a-b.4711-3.tmp" the last dash stands before 3 and the nearest dot before it precedes 4711,
    // where the number parsing stops at the dash.
    auto dash = name.rfind('-');
    auto dot = dash == std::string::npos ? std::string::npos : name.rfind('.', dash);
    if (dot == std::string::npos)
        return 0;
    return std::strtol(name.c_str() + dot + 1, nullptr, 10);
}

// What one check of a data directory found.
class Inspection {
public:
    // The failure list is held by reference and belongs to the caller, so it must outlive the
    // inspection.
    Inspection(const std::filesystem::path& data, int kill, std::vector<std::string>& failures)
        : data(data), kill(kill), failures(failures) { }

    // Decodes every record file of `kind` as T and hands each record to `take`.
    template<typename T, typename Take>
    void ReadFolder(const std::string& kind, Take take)
    {
        auto folder = data / "Save" / kind;
        // A kill early in the set-up can come before the folder exists, so this is no failure
        // here. Once a report has been seen, the record counts in Run catch a missing profile or
        // missing levels.
        if (!std::filesystem::exists(folder))
            return;
        // This first pass looks only at file names, to find set-aside and temporary files; the
        // records are decoded in the second pass.
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            std::string name = entry.path().filename().string();
            if (name.find(RecordFile::SET_ASIDE_SUFFIX) != std::string::npos)
                Fail(name + " was set aside as unreadable");
            if (Engine::AtomicFile::IsTemporaryFileName(name))
                temporaries.emplace_back(WriterOf(name));
        }
        auto files = RecordFile::List(folder);
        if (!files) {
            Fail(files.GetError().message);
            return;
        }
        for (const auto& file : *files) {
            ++filesChecked;
            // The steps of the store's own reading: read, refuse an oversized file, decode.
            auto bytes = RecordFile::Read(file);
            // The first error is handed on through each step, so the bytes are only used after a
            // successful read, and the message names the step that failed.
            Engine::Result<void> sized = bytes ? RecordFile::CheckSize(file, *bytes) : Engine::Result<void>(bytes.GetError());
            auto record = sized ? T::Decode(*bytes) : Engine::Result<T>(sized.GetError());
            if (!record) {
                Fail(file.string() + ": " + record.GetError().message);
                continue;
            }
            take(*record);
        }
    }

    void Fail(const std::string& message) { failures.push_back("kill " + std::to_string(kill) + ": " + message); }

    long filesChecked = 0;
    // One process id per temporary file, gathered over all folders read, with 0 for a name that
    // holds no id.
    std::vector<long> temporaries;

private:
    std::filesystem::path data;
    int kill;
    std::vector<std::string>& failures;
};

// Only records that decoded are counted here, so a damaged level file also lowers the number of
// levels.
struct Stored {
    Counts counts;
    std::size_t profiles = 0;
    std::size_t levels = 0;
};

// The counts add up over the files, but the profile's values are overwritten by each profile read.
// They are meaningful with a single profile, which Run requires after the first report.
Stored ReadStored(Inspection& inspection)
{
    Stored stored;
    inspection.ReadFolder<Controller::Save::User>("User", [&](const Controller::Save::User& profile) {
        ++stored.profiles;
        stored.counts.count = profile.trainingCount;
        stored.counts.experience = profile.experience;
        stored.counts.time = profile.amountTrainingTime;
    });
    inspection.ReadFolder<Controller::Save::Training>("Trainings", [&](const Controller::Save::Training& level) {
        ++stored.levels;
        stored.counts.open += level.isOpen ? 1 : 0;
    });
    inspection.ReadFolder<Controller::Save::Diagram>("Diagram", [&](const Controller::Save::Diagram&) { ++stored.counts.results; });
    return stored;
}

// Checks that no stored value is below `floor`, naming what went back.
void CheckNotBelow(Inspection& inspection, const Counts& stored, const Counts& floor, const char* what)
{
    // Doubles hold every 32-bit integer exactly, so one comparison serves the integer values and
    // the time alike. An equal value passes.
    auto check = [&](const char* name, double value, double least) {
        if (value >= least)
            return;
        char text[160];
        std::snprintf(text, sizeof text, "%s went back: %.0f stored, %.0f %s", name, value, least, what);
        inspection.Fail(text);
    };
    check("the training count", stored.count, floor.count);
    check("the experience", stored.experience, floor.experience);
    check("the training time", stored.time, floor.time);
    check("the open levels", double(stored.open), double(floor.open));
    check("the results", double(stored.results), double(floor.results));
}

// A failure is recorded in the inspection together with the tool's output, so the caller need not
// look at the result.
bool RecordsToolAccepts(const SaveStress::Options& options, const std::filesystem::path& data, Inspection& inspection)
{
    auto log = options.workFolder / "records-check.log";
    auto tool = ChildProcess::Start(options.recordsTool, { "check", "--data-dir", data.string() }, log);
    if (!tool) {
        inspection.Fail(tool.GetError().message);
        return false;
    }
    std::vector<std::string> output;
    int status = -1;
    // A status of -1 means the tool is still running. Output is taken between the waits, and the
    // read after the loop picks up what was printed just before the exit.
    while ((status = (*tool)->WaitForExit(std::chrono::milliseconds(1))) == -1) {
        for (auto& line : (*tool)->ReadLines(std::chrono::milliseconds(1)))
            output.push_back(line);
    }
    for (auto& line : (*tool)->ReadLines(std::chrono::milliseconds(0)))
        output.push_back(line);
    // Ending through a signal counts as a failure just as a nonzero exit code does.
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
        return true;
    std::string said;
    for (auto& line : output)
        said += (said.empty() ? "" : "; ") + line;
    inspection.Fail("kelvara-records check failed (" + said + ")");
    return false;
}

}

SaveStress::Figures SaveStress::Run(const Options& options)
{
    Figures figures;
    auto started = Clock::now();
    std::mt19937 random(options.seed);
    std::filesystem::path data;
    // The highest values reported as written, and the values found after the previous kill, in
    // the current data directory.
    Counts reported, stored;
    // Stays set for later kills in the same directory, since records that were once complete must
    // remain so even if the next loop dies before reporting.
    bool anyReport = false;
    auto loopErrors = options.workFolder / "save-loop.log";

    for (int kill = 0; kill < options.kills; ++kill) {
        // With 100 kills per directory, kills 0 to 99 share data-0 and kill 100 begins data-1. The
        // floors are cleared too, as an empty directory would otherwise seem to have lost
        // everything.
        if (kill % options.killsPerDirectory == 0) {
            data = options.workFolder / ("data-" + std::to_string(kill / options.killsPerDirectory));
            std::filesystem::remove_all(data);
            std::filesystem::create_directories(data);
            reported = stored = Counts {};
            anyReport = false;
        }
        auto loop = ChildProcess::Start(options.saveLoop, { data.string() }, loopErrors);
        if (!loop) {
            figures.failures.push_back(loop.GetError().message);
            break;
        }
        auto [status, lines] = (*loop)->KillAtARandomMoment(random);
        ++figures.kills;

        Inspection inspection(data, kill, figures.failures);
        if (!WIFSIGNALED(status) || WTERMSIG(status) != SIGKILL)
            inspection.Fail("the save loop ended by itself (status " + std::to_string(status) + "); see " + loopErrors.string());
        // Later reports replace earlier ones. It stays empty when the kill came before the first
        // report, and the older floor then remains in force.
        std::optional<Counts> last;
        for (auto& line : lines) {
            auto counts = ParseReport(line);
            if (!counts) {
                inspection.Fail("the save loop printed \"" + line + "\"");
                continue;
            }
            last = counts;
            ++figures.savesReported;
        }
        if (!last)
            ++figures.killsAtStart;

        Stored now = ReadStored(inspection);
        figures.filesChecked += inspection.filesChecked;
        figures.temporariesLeft += long(inspection.temporaries.size());
        if (last) {
            reported = *last;
            anyReport = true;
            // The loop read every folder before its first report, which removes the temporary
            // files of ended writers: only its own may be left.
            for (long writer : inspection.temporaries) {
                if (writer != (*loop)->Pid())
                    inspection.Fail("a temporary file of the ended process " + std::to_string(writer) + " was not removed");
            }
        }
        if (anyReport && now.profiles != 1)
            inspection.Fail(std::to_string(now.profiles) + " profiles are stored, not one");
        if (anyReport && now.levels != 5)
            inspection.Fail(std::to_string(now.levels) + " level records are stored, not 5");
        CheckNotBelow(inspection, now.counts, reported, "after it was reported as written");
        // This catches the loss of values that were written but never reported. If 12 was reported
        // and 13 found, a next round that dies before reporting and leaves 12 passes the check
        // above but fails here.
        CheckNotBelow(inspection, now.counts, stored, "after the previous kill");
        RecordsToolAccepts(options, data, inspection);
        // Taken over even when a value went back, so that one loss is not held against this floor
        // again at each later kill.
        stored = now.counts;
        // One round can add several failures, so the list may end somewhat longer than this limit.
        if (figures.failures.size() > 50)
            break;
    }
    figures.time = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started);
    return figures;
}

}
