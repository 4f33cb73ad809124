/*
 * Holds the pattern set for the process and keeps the patterns file in step with it. Load fills
 * the set from the file or the presets; Add, Replace, Remove and Choose change it on the frame
 * thread and call Store, which encodes the set at once and leaves the writing to the thread pool.
 * Sequence numbers let the newest text win, whatever order the jobs run in. When the file could
 * not be read or set aside, memoryOnly turns Store into a no-op, so the file is left as it is.
 */
#include "app/own/OwnPatterns.h"

#include "app/store/RecordFile.h"
#include "app/store/SaveController.h"
#include "app/store/WriteFailure.h"
#include "engine/core/Log.h"
#include "engine/core/Utf8.h"
#include "engine/services/AtomicFile.h"
#include "engine/services/Device.h"
#include "engine/services/ThreadPool.h"

#include <cassert>
#include <memory>
#include <system_error>

namespace Own {

std::vector<BreathPattern> OwnPatterns::Presets(const std::vector<std::string>& names)
{
    const char* english[] = { "Box breathing", "4-7-8", "Coherent breathing", "Long exhale" };
    auto name = [&](std::size_t i) { return i < names.size() && !names[i].empty() ? names[i] : std::string(english[i]); };
    // The lengths are half seconds: { 8, 14, 16, 0 } is 4, 7, 8 and 0 s, a cycle of 19 s. The
    // coherent preset has a cycle of 11 s, so its 5 minutes are 300 / 11 = 27.3, played as 27
    // repetitions or 297 s.
    return {
        { name(0), { 8, 8, 8, 8 }, LengthUnit::Repetitions, 10 },
        { name(1), { 8, 14, 16, 0 }, LengthUnit::Repetitions, 4 },
        { name(2), { 11, 0, 11, 0 }, LengthUnit::Minutes, 5 },
        { name(3), { 8, 0, 16, 0 }, LengthUnit::Repetitions, 10 },
    };
}

std::filesystem::path OwnPatterns::FilePath() { return Engine::Device::DataDirectory() / FILE_NAME; }

PatternSet& OwnPatterns::Load(const std::vector<std::string>& presetNames)
{
    if (loaded)
        return *loaded;
    auto file = FilePath();
    std::error_code error;
    // A process killed while it wrote the file left its temporary file beside it.
    if (std::filesystem::is_directory(file.parent_path(), error)) {
        const std::string prefix = "." + std::string(FILE_NAME) + ".";
        Engine::AtomicFile::RemoveStaleTemporaries(file.parent_path(), [&](std::string_view name) { return name.starts_with(prefix); });
    }
    if (!std::filesystem::exists(file, error)) {
        // The set must be held before Store is called, as Store returns early when nothing is
        // loaded.
        loaded = PatternSet { Presets(presetNames), 0 };
        Store();
        return *loaded;
    }
    auto bytes = Controller::Save::RecordFile::Read(file);
    if (!bytes) {
        // Nothing is known of the content; writing over it could lose the user's patterns.
        Engine::Log::Error("Own::OwnPatterns::Load(): " + bytes.GetError().message + "; the patterns live in memory only");
        memoryOnly = true;
        loaded = PatternSet { Presets(presetNames), 0 };
        return *loaded;
    }
    // Only a view: the bytes must outlive the decoding.
    std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
    auto decoded = PatternFile::Decode(text);
    if (decoded) {
        loaded = std::move(*decoded);
        return *loaded;
    }
    Engine::Log::Error("Own::OwnPatterns::Load(): " + file.string() + ": " + decoded.GetError().message);
    auto kept = Controller::Save::RecordFile::SetAside(file);
    if (kept) {
        setAside = *kept;
        Engine::Log::Warning("the unreadable patterns file was kept as " + kept->string() + "; the presets take its place");
    } else {
        // The undecodable file is still in its place, so writing the presets would destroy it.
        memoryOnly = true;
        Engine::Log::Error("Own::OwnPatterns::Load(): " + kept.GetError().message);
    }
    loaded = PatternSet { Presets(presetNames), 0 };
    if (!memoryOnly)
        Store();
    return *loaded;
}

PatternSet& OwnPatterns::Set()
{
    assert(loaded && "Own::OwnPatterns::Set(): the patterns are not loaded");
    // Where asserts are compiled out, the set is loaded here instead, and a fresh start then gets
    // the English preset names.
    if (!loaded)
        return Load({});
    return *loaded;
}

const BreathPattern* OwnPatterns::Chosen()
{
    auto& set = Set();
    if (set.patterns.empty())
        return nullptr;
    // A chosen index past the end falls back to the last pattern.
    return &set.patterns[std::min(set.chosen, set.patterns.size() - 1)];
}

std::optional<std::size_t> OwnPatterns::IndexOf(std::string_view name)
{
    auto& patterns = Set().patterns;
    for (std::size_t i = 0; i < patterns.size(); ++i) {
        if (patterns[i].name == name)
            return i;
    }
    return std::nullopt;
}

// Copies the set without one pattern, so that Replace can check an edited pattern against the
// rest; compared with itself, a pattern that keeps its name would be refused.
std::vector<BreathPattern> OwnPatterns::Others(std::size_t except)
{
    std::vector<BreathPattern> others;
    auto& patterns = Set().patterns;
    for (std::size_t i = 0; i < patterns.size(); ++i) {
        if (i != except)
            others.push_back(patterns[i]);
    }
    return others;
}

std::optional<PatternProblem> OwnPatterns::Add(BreathPattern pattern)
{
    auto& set = Set();
    if (set.patterns.size() >= PatternRules::MAX_PATTERNS)
        return PatternProblem::TooMany;
    if (auto problem = PatternRules::Check(pattern, set.patterns))
        return problem;
    set.patterns.push_back(std::move(pattern));
    Store();
    return std::nullopt;
}

std::optional<PatternProblem> OwnPatterns::Replace(std::size_t index, BreathPattern pattern)
{
    auto& set = Set();
    // An index that is no longer in the set adds the pattern instead, under Add's limit and
    // checks.
    if (index >= set.patterns.size())
        return Add(std::move(pattern));
    if (auto problem = PatternRules::Check(pattern, Others(index)))
        return problem;
    set.patterns[index] = std::move(pattern);
    Store();
    return std::nullopt;
}

void OwnPatterns::Remove(std::size_t index)
{
    auto& set = Set();
    if (index >= set.patterns.size())
        return;
    set.patterns.erase(set.patterns.begin() + static_cast<std::ptrdiff_t>(index));
    // Keeps the choice on the same pattern where it can. With pattern 3 chosen, removing 1 moves
    // the choice to 2. Removing the chosen pattern leaves the index on its successor or, at the
    // end of the list, on the one before; an emptied list gives 0.
    if (set.chosen > index || set.chosen >= set.patterns.size())
        set.chosen = set.chosen > 0 ? set.chosen - 1 : 0;
    Store();
}

std::optional<std::size_t> OwnPatterns::Take(BreathPattern pattern)
{
    auto& patterns = Set().patterns;
    for (std::size_t i = 0; i < patterns.size(); ++i) {
        // Equality covers name, phases, unit and length, so "Box breathing" with another length is
        // no match and goes on to be renamed.
        if (patterns[i] == pattern)
            return i;
    }
    std::string name = pattern.name;
    // Each round starts from the original name, so " (3)" replaces " (2)" instead of following it.
    // The numbers 2 to 201 give 200 candidates, more than the other stored patterns can occupy.
    for (int number = 2; IndexOf(pattern.name) && number <= int(PatternRules::MAX_PATTERNS) + 1; ++number) {
        std::string suffix = " (" + std::to_string(number) + ")";
        // Shortened by whole characters: a UTF-8 sequence is never cut.
        auto points = Engine::Utf8::Decode(name);
        // The suffix is plain ASCII, so its size in bytes is also its number of characters.
        if (points.size() + suffix.size() > PatternRules::NAME_LENGTH_MAX)
            points.resize(PatternRules::NAME_LENGTH_MAX - suffix.size());
        pattern.name = PatternRules::TrimName(Engine::Utf8::Encode(points)) + suffix;
    }
    if (Add(pattern))
        return std::nullopt;
    return patterns.size() - 1;
}

void OwnPatterns::Choose(std::size_t index)
{
    auto& set = Set();
    // An unchanged choice causes no write.
    if (index >= set.patterns.size() || set.chosen == index)
        return;
    set.chosen = index;
    Store();
}

void OwnPatterns::Store()
{
    if (memoryOnly || !loaded)
        return;
    // The text is made on the frame thread; the write, with its flushes, runs on the thread pool.
    // Writes run one at a time in the order they were asked for, and a write that a later one
    // has overtaken is left out, so the file ends with the newest set.
    auto& writes = Writes();
    std::uint64_t sequence = 0;
    {
        // The counters have a mutex of their own, so the frame thread does not wait here for a
        // file being written under the other one.
        std::lock_guard lock(writes.doneMutex);
        sequence = ++writes.asked;
    }
    // The job owns its path and text, so later changes to the held set do not reach a write
    // already asked for.
    auto job = std::make_shared<Write>(Write { FilePath(), PatternFile::Encode(*loaded), sequence });
    Engine::ThreadPool::Shared().Run(
        [job]() -> Engine::Result<void> {
            auto& writes = Writes();
            Engine::Result<void> written;
            {
                std::lock_guard lock(writes.mutex);
                // If write 3 gets the lock before 1 and 2, written becomes 3, and both older jobs
                // leave the file alone.
                if (job->sequence > writes.written) {
                    writes.written = job->sequence;
                    std::error_code error;
                    std::filesystem::create_directories(job->file.parent_path(), error);
                    written = Engine::AtomicFile::Write(job->file, job->text);
                }
            }
            std::lock_guard done(writes.doneMutex);
            // Overtaken and failed writes count as done too, or FinishWrites would wait for them
            // forever.
            ++writes.done;
            writes.doneChanged.notify_all();
            return written;
        },
        [job](Engine::Result<void> written) {
            if (written)
                return;
            Engine::Log::Error("Own::OwnPatterns::Store(): " + written.GetError().message);
            // Told like a record write that failed: the banner says the progress is not stored.
            const auto& message = written.GetError().message;
            Controller::Save::WriteFailure failure { job->file, Controller::Save::WriteFailure::ReasonOf(message), message };
            Controller::Save::SaveController::OnWriteFailed.Invoke(failure);
        });
}

// Built at the first call, which the language makes thread-safe; the frame thread and the pool's
// jobs share this one state.
OwnPatterns::WriteState& OwnPatterns::Writes()
{
    static WriteState state;
    return state;
}

void OwnPatterns::FinishWrites()
{
    auto& writes = Writes();
    std::unique_lock lock(writes.doneMutex);
    writes.doneChanged.wait(lock, [&] { return writes.done >= writes.asked; });
    lock.unlock();
    // A job counts itself done before it returns; once the pool is idle its continuation (the
    // report of a failed write) is in the frame thread's inbox too.
    Engine::ThreadPool::Shared().WaitIdle();
}

// Pending writes are finished first, so that none lands in the file while the next Load reads it.
// The write counters are kept, since a sequence restarted at 1 would count as overtaken.
void OwnPatterns::ResetForTests()
{
    FinishWrites();
    loaded.reset();
    setAside.reset();
    setAsideTold = false;
    memoryOnly = false;
}

}
