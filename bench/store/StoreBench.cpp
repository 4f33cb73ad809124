#include "app/store/RecordFile.h"
#include "app/store/SaveController.h"
#include "app/store/SaveDiagramController.h"
#include "app/store/SaveUserController.h"
#include "engine/core/Log.h"
#include "engine/core/MainThread.h"
#include "engine/services/AtomicFile.h"
#include "engine/services/Device.h"
#include "engine/services/Guid.h"
#include "engine/services/ThreadPool.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <deque>
#include <fstream>
#include <stdexcept>

using namespace Controller::Save;

namespace {

constexpr int RESULT_FILES = 10'000;

// A data directory holding RESULT_FILES result files, made once for the whole run and removed
// when the run ends.
class ResultHistoryFolder {
public:
    // Encodes the records and writes them directly, without SaveFile, so making the history leaves
    // no jobs in the pool and needs no data directory set.
    ResultHistoryFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "kelvara-store-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("cannot make a temporary folder");
        root = pattern;
        auto folder = root / "Save" / "Diagram";
        std::filesystem::create_directories(folder);
        std::filesystem::create_directories(root / "Save" / "Trainings");
        std::filesystem::create_directories(root / "Save" / "User");
        for (int i = 0; i < RESULT_FILES; ++i) {
            Diagram entry(Engine::Guid::NewGuid());
            // Adding i gives each entry a date of its own, one unit after the last.
            entry.date = 638412345678901234 + i;
            entry.value = 20.0f + float(i % 60);
            entry.name = "Хорошая пауза";
            auto bytes = entry.Encode();
            std::ofstream out(folder / (entry.fileName + ".data"), std::ios::binary);
            out.write(reinterpret_cast<const char*>(bytes->data()), std::streamsize(bytes->size()));
        }
    }
    ~ResultHistoryFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }

    std::filesystem::path root;
};

// The static is built at the first call, so a run filtered to the saving benchmarks does not pay
// for 10,000 files. It is destroyed at normal program exit, which removes the folder.
const std::filesystem::path& ResultHistory()
{
    static ResultHistoryFolder folder;
    return folder.root;
}

// Clears what an earlier benchmark left in the controllers before switching folders, so that its
// records are not mistaken for those in the new one.
void UseDataDirectory(const std::filesystem::path& data)
{
    Engine::Log::SetEchoToStderr(false);
    SaveDiagramController::ResetForTests();
    SaveUserController::ResetForTests();
    SaveController::ResetForTests();
    Engine::Device::SetDataDirectory(data);
    SaveController::AllTrainings.Set({});
}

// Waits for the workers first and drains the main thread's queue second, so that whatever finished
// jobs have posted there is run as well.
void FinishWrites()
{
    Engine::ThreadPool::Shared().WaitIdle();
    Engine::MainThread::Drain();
}

// The first use of the result history: list, read and decode every file.
void BM_StartUpReadOfTheResultHistory(benchmark::State& state)
{
    UseDataDirectory(ResultHistory());
    // The reset belongs to the timed work: without it, iterations after the first would find the
    // list already loaded and measure nothing.
    for (auto _ : state) {
        SaveDiagramController::ResetForTests();
        benchmark::DoNotOptimize(SaveDiagramController::List.size());
    }
    // Guards the figure: a load that skipped files would look fast, so a wrong count turns the
    // result into an error.
    if (SaveDiagramController::List.size() != std::size_t(RESULT_FILES))
        state.SkipWithError("not every result file was read");
    state.SetItemsProcessed(state.iterations() * RESULT_FILES);
}
BENCHMARK(BM_StartUpReadOfTheResultHistory)->Unit(benchmark::kMillisecond);

// The floor for the same work: list the folder and read each file's bytes, decoding nothing.
void BM_ReadingTheSameFilesBytes(benchmark::State& state)
{
    // RecordFile takes the path itself, so this benchmark needs neither the controllers nor the
    // data directory.
    auto folder = ResultHistory() / "Save" / "Diagram";
    for (auto _ : state) {
        std::size_t total = 0;
        auto files = RecordFile::List(folder);
        for (const auto& file : *files)
            total += RecordFile::Read(file)->size();
        // Using the sum keeps the compiler from dropping work whose result nobody reads.
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(state.iterations() * RESULT_FILES);
}
BENCHMARK(BM_ReadingTheSameFilesBytes)->Unit(benchmark::kMillisecond);

// What one SaveFile call costs the frame thread: encoding the record and queueing the job. The
// queue is emptied (untimed) now and then, as frames between saves would.
void BM_SaveFileOnTheFrameThread(benchmark::State& state)
{
    std::string pattern = (std::filesystem::temp_directory_path() / "kelvara-store-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot make a temporary folder");
    UseDataDirectory(pattern);
    // This refers to the controller's own model, so the controller is reset only after the last
    // use of profile.
    User& profile = *SaveUserController::Model;
    profile.name = "Алиса";
    // Anything queued while the profile was set up is finished here, outside the timing.
    FinishWrites();
    std::int64_t calls = 0;
    for (auto _ : state) {
        profile.trainingCount += 1;
        SaveController::SaveFile(profile, SaveController::User);
        // Empties the queue at calls 256, 512 and so on, so the backlog stays bounded at 256 saves
        // and the pause is rare enough to disturb the timing little.
        if (++calls % 256 == 0) {
            state.PauseTiming();
            FinishWrites();
            state.ResumeTiming();
        }
    }
    // Up to 255 saves may still be pending; a worker must not be writing into the folder while it
    // is removed.
    FinishWrites();
    SaveUserController::ResetForTests();
    SaveController::ResetForTests();
    std::filesystem::remove_all(pattern);
}
BENCHMARK(BM_SaveFileOnTheFrameThread)->Unit(benchmark::kMicrosecond);

// For comparison: the whole write of one profile on a worker (encode, temporary file, fsync,
// rename), waited for.
void BM_SaveFileWaitedFor(benchmark::State& state)
{
    std::string pattern = (std::filesystem::temp_directory_path() / "kelvara-store-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot make a temporary folder");
    UseDataDirectory(pattern);
    User& profile = *SaveUserController::Model;
    FinishWrites();
    for (auto _ : state) {
        profile.trainingCount += 1;
        SaveController::SaveFile(profile, SaveController::User);
        // Waiting inside the timed loop is what sets this apart from the benchmark above, and it
        // leaves nothing pending for the cleanup.
        FinishWrites();
    }
    SaveUserController::ResetForTests();
    SaveController::ResetForTests();
    std::filesystem::remove_all(pattern);
}
BENCHMARK(BM_SaveFileWaitedFor)->Unit(benchmark::kMicrosecond);


// What an import of a result history costs on the device: RESULTS_WRITTEN result files replaced
// one by one, each flushed with its folder (Engine::AtomicFile::Write), against the same files
// replaced as one batch with one flush (WriteBatch, which kelvara-records import uses).
constexpr int RESULTS_WRITTEN = 1'000;

struct ResultFiles {
    ResultFiles()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "kelvara-store-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("cannot make a temporary folder");
        root = pattern;
        for (int i = 0; i < RESULTS_WRITTEN; ++i) {
            Diagram entry(Engine::Guid::NewGuid());
            entry.date = 638412345678901234 + i;
            entry.value = 20.0f + float(i % 60);
            entry.name = "Хорошая пауза";
            bytes.push_back(*entry.Encode());
            batch.push_back({ root / (entry.fileName + ".data"), bytes.back() });
        }
    }
    ~ResultFiles()
    {
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }

    std::filesystem::path root;
    std::deque<std::vector<std::uint8_t>> bytes;
    std::vector<Engine::AtomicFile::Replacement> batch;
};

void BM_ImportWritesOneByOne(benchmark::State& state)
{
    ResultFiles files;
    for (auto _ : state) {
        for (const auto& file : files.batch) {
            if (!Engine::AtomicFile::Write(file.file, file.bytes))
                state.SkipWithError("a write failed");
        }
    }
    state.SetItemsProcessed(state.iterations() * RESULTS_WRITTEN);
}
BENCHMARK(BM_ImportWritesOneByOne)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ImportWritesAsOneBatch(benchmark::State& state)
{
    ResultFiles files;
    for (auto _ : state) {
        if (!Engine::AtomicFile::WriteBatch(files.batch))
            state.SkipWithError("the batch failed");
    }
    state.SetItemsProcessed(state.iterations() * RESULTS_WRITTEN);
}
BENCHMARK(BM_ImportWritesAsOneBatch)->Unit(benchmark::kMillisecond)->Iterations(3);

}

BENCHMARK_MAIN();
