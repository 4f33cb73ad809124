/*
 * Gives each store test its own temporary folder and puts the process-wide state back afterwards.
 * The constructor resets the controllers, points the device at the new folder and starts capturing
 * log lines; the destructor undoes this before deleting the folder. Tests wait for queued writes
 * with FinishWrites before looking at files or lines, and Restart makes the controllers load from
 * disk again.
 */
#include "tests/store/StoreSandbox.h"

#include "app/store/SaveController.h"
#include "app/store/SaveDiagramController.h"
#include "app/store/SaveTrainingController.h"
#include "app/store/SaveUserController.h"
#include "engine/core/MainThread.h"
#include "engine/services/DateTime.h"
#include "engine/services/Device.h"
#include "engine/services/ThreadPool.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <mutex>
#include <stdexcept>

namespace StoreTest {

using namespace Controller::Save;

struct StoreSandbox::Captured {
    std::mutex mutex;
    std::vector<Line> lines;
};

StoreSandbox::StoreSandbox()
    : captured(new Captured)
{
    // mkdtemp overwrites the X characters in place, so it needs a writable string, which then
    // holds the real path.
    std::string pattern = (std::filesystem::temp_directory_path() / "kelvara-store-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot make a temporary folder");
    root = pattern;
    data = root / "data";
    content = root / "content";
    std::filesystem::create_directories(data);
    std::filesystem::create_directories(content);

    // Writes still queued from earlier finish here, before the data directory changes under them.
    ResetControllers();
    Engine::Device::SetDataDirectory(data);
    Engine::Log::SetEchoToStderr(false);
    // The lambda copies the pointer, so captured must outlive the sink; the mutex guards the lines
    // between logging and reading.
    sink = Engine::Log::AddSink([captured = captured](Engine::LogLevel level, std::string_view text) {
        std::lock_guard lock(captured->mutex);
        captured->lines.push_back(Line { level, std::string(text) });
    });
}

StoreSandbox::~StoreSandbox()
{
    ResetControllers();
    // The sink goes before captured is deleted, since it writes through that pointer.
    Engine::Log::RemoveSink(sink);
    Engine::Log::SetEchoToStderr(true);
    Engine::Device::SetDataDirectory({});
    Engine::DateTime::SetNowOverride(std::nullopt);
    delete captured;
    std::error_code ignored;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(root, ignored);
}

void StoreSandbox::ResetControllers()
{
    FinishWrites();
    SaveTrainingController::ResetForTests();
    SaveUserController::ResetForTests();
    SaveDiagramController::ResetForTests();
    SaveController::ResetForTests();
    Engine::MainThread::Drain();
}

std::vector<const Model::TrainingData*> StoreSandbox::UseCatalogue(const std::vector<std::int32_t>& levels)
{
    // Only the pointer list is emptied. The assets stay in a deque, whose emplace_back leaves
    // existing elements in place, so pointers from earlier catalogues remain valid.
    catalogue.clear();
    for (std::int32_t level : levels) {
        Model::TrainingData& asset = assets.emplace_back();
        asset.level = level;
        asset.breath = asset.exhale = asset.holdIn = asset.holdOut = 4;
        asset.repetition = level;
        asset.experienceNeed = 10 * level;
        catalogue.push_back(&asset);
    }
    hasCatalogue = true;
    SaveController::AllTrainings.Set(catalogue);
    return catalogue;
}

void StoreSandbox::FinishWrites()
{
    // The pool comes first: a finishing write may post to the main thread, and draining earlier
    // would miss that.
    Engine::ThreadPool::Shared().WaitIdle();
    Engine::MainThread::Drain();
}

void StoreSandbox::Restart()
{
    ResetControllers();
    // A flag rather than an emptiness test, so a catalogue deliberately set to no levels is
    // restored too.
    if (hasCatalogue)
        SaveController::AllTrainings.Set(catalogue);
}

std::vector<StoreSandbox::Line> StoreSandbox::Lines() const
{
    std::lock_guard lock(captured->mutex);
    return captured->lines;
}

std::vector<std::string> StoreSandbox::LinesContaining(const std::string& part) const
{
    std::vector<std::string> found;
    for (auto& line : Lines()) {
        if (line.text.find(part) != std::string::npos)
            found.push_back(line.text);
    }
    return found;
}

void StoreSandbox::ClearLines()
{
    std::lock_guard lock(captured->mutex);
    captured->lines.clear();
}

std::vector<std::string> StoreSandbox::FileNames(const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    std::error_code error;
    // With the error overload a missing folder yields an empty list instead of an exception.
    for (auto& entry : std::filesystem::directory_iterator(folder, error))
        names.push_back(entry.path().filename().string());
    // Directory iteration has no specified order, so tests can compare names only after sorting.
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::uint8_t> StoreSandbox::ReadBytes(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    // Stream buffer iterators keep whitespace bytes; a file that cannot be opened reads as empty.
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void StoreSandbox::WriteBytes(const std::filesystem::path& file, const std::vector<std::uint8_t>& bytes)
{
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

}
