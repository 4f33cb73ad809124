#pragma once

#include "app/core/TrainingData.h"
#include "app/store/RecordFile.h"
#include "app/store/SaveController.h"
#include "app/store/SaveDiagramController.h"
#include "app/store/SaveTrainingController.h"
#include "app/store/SaveUserController.h"
#include "engine/core/Log.h"
#include "engine/core/MainThread.h"
#include "engine/services/AtomicFile.h"
#include "engine/services/DateTime.h"
#include "engine/services/Device.h"
#include "engine/services/ThreadPool.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace StoreTest {

// A clean device for record store tests: a fresh data directory (and content folder) under the
// system's temporary folder, every record controller reset before and after, log lines captured.
// Header-only, so that other modules' tests may use it too (#include "tests/store/StoreSandbox.h").
class StoreSandbox {
public:
    StoreSandbox();
    ~StoreSandbox();
    StoreSandbox(const StoreSandbox&) = delete;
    StoreSandbox& operator=(const StoreSandbox&) = delete;

    // The data directory the controllers use, and its record folders.
    const std::filesystem::path& DataDirectory() const { return data; }
    std::filesystem::path Folder(const std::string& kind) const { return data / "Save" / kind; }
    // A content folder of this sandbox's own, empty until a test writes into it.
    const std::filesystem::path& ContentDirectory() const { return content; }

    // Gives the controllers an in-memory level catalogue with these level numbers, in this order
    // (each level n: 4 s phases, n repetitions, need 10 n). The assets live as long as the sandbox.
    std::vector<const Model::TrainingData*> UseCatalogue(const std::vector<std::int32_t>& levels);
    const std::vector<const Model::TrainingData*>& Catalogue() const { return catalogue; }

    // Lets every queued write finish and runs the frame thread's inbox (write failures are logged
    // there).
    static void FinishWrites();
    // As if the process ended after its writes and started again: the controllers forget their
    // records and read the folders on their next use. The catalogue is kept.
    void Restart();

    // Log lines captured since the sandbox was made (or Clear()ed), with their level.
    struct Line {
        Engine::LogLevel level;
        std::string text;
    };
    std::vector<Line> Lines() const;
    std::vector<std::string> LinesContaining(const std::string& part) const;
    void ClearLines();

    // Makes every open of `file` for reading fail with `error` from now on, as a file the process
    // may not read (tests run as root, which permissions do not stop). Undone with the sandbox.
    static void FailReading(const std::filesystem::path& file, int error);
    // Makes the creation of every new file in `folder` fail with `error` from now on, as a folder
    // that refuses new files; its existing files stay writable. Undone with the sandbox.
    static void RefuseNewFiles(const std::filesystem::path& folder, int error);

    // The names of the files directly in `folder`, sorted.
    static std::vector<std::string> FileNames(const std::filesystem::path& folder);
    static std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& file);
    static void WriteBytes(const std::filesystem::path& file, const std::vector<std::uint8_t>& bytes);

private:
    static void ResetControllers();

    std::filesystem::path root;
    std::filesystem::path data;
    std::filesystem::path content;
    std::deque<Model::TrainingData> assets;
    std::vector<const Model::TrainingData*> catalogue;
    bool hasCatalogue = false;
    int sink = 0;
    struct Captured;
    Captured* captured;
};

struct StoreSandbox::Captured {
    std::mutex mutex;
    std::vector<Line> lines;
};

inline StoreSandbox::StoreSandbox()
    : captured(new Captured)
{
    std::string pattern = (std::filesystem::temp_directory_path() / "kelvara-store-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot make a temporary folder");
    root = pattern;
    data = root / "data";
    content = root / "content";
    std::filesystem::create_directories(data);
    std::filesystem::create_directories(content);

    ResetControllers();
    Engine::Device::SetDataDirectory(data);
    Engine::Log::SetEchoToStderr(false);
    sink = Engine::Log::AddSink([captured = captured](Engine::LogLevel level, std::string_view text) {
        std::lock_guard lock(captured->mutex);
        captured->lines.push_back(Line { level, std::string(text) });
    });
}

inline StoreSandbox::~StoreSandbox()
{
    ResetControllers();
    Engine::Log::RemoveSink(sink);
    Engine::Log::SetEchoToStderr(true);
    Engine::Device::SetDataDirectory({});
    Engine::DateTime::SetNowOverride(std::nullopt);
    delete captured;
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
}

inline void StoreSandbox::ResetControllers()
{
    FinishWrites();
    Controller::Save::RecordFile::SetOpenFunction({});
    Engine::AtomicFile::SetOpenFunction({});
    Controller::Save::SaveTrainingController::ResetForTests();
    Controller::Save::SaveUserController::ResetForTests();
    Controller::Save::SaveDiagramController::ResetForTests();
    Controller::Save::SaveController::ResetForTests();
    Engine::MainThread::Drain();
}

inline std::vector<const Model::TrainingData*> StoreSandbox::UseCatalogue(const std::vector<std::int32_t>& levels)
{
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
    Controller::Save::SaveController::AllTrainings.Set(catalogue);
    return catalogue;
}

inline void StoreSandbox::FinishWrites()
{
    Engine::ThreadPool::Shared().WaitIdle();
    Engine::MainThread::Drain();
}

inline void StoreSandbox::Restart()
{
    ResetControllers();
    if (hasCatalogue)
        Controller::Save::SaveController::AllTrainings.Set(catalogue);
}

inline std::vector<StoreSandbox::Line> StoreSandbox::Lines() const
{
    std::lock_guard lock(captured->mutex);
    return captured->lines;
}

inline std::vector<std::string> StoreSandbox::LinesContaining(const std::string& part) const
{
    std::vector<std::string> found;
    for (auto& line : Lines()) {
        if (line.text.find(part) != std::string::npos)
            found.push_back(line.text);
    }
    return found;
}

inline void StoreSandbox::ClearLines()
{
    std::lock_guard lock(captured->mutex);
    captured->lines.clear();
}

inline void StoreSandbox::FailReading(const std::filesystem::path& file, int error)
{
    Controller::Save::RecordFile::SetOpenFunction([file, error](const std::filesystem::path& path, int flags, mode_t mode) {
        if (path == file) {
            errno = error;
            return -1;
        }
        return ::open(path.c_str(), flags, mode);
    });
}

inline void StoreSandbox::RefuseNewFiles(const std::filesystem::path& folder, int error)
{
    Engine::AtomicFile::SetOpenFunction([folder, error](const std::filesystem::path& path, int flags, mode_t mode) {
        if ((flags & O_CREAT) && path.parent_path() == folder) {
            errno = error;
            return -1;
        }
        return ::open(path.c_str(), flags, mode);
    });
}

inline std::vector<std::string> StoreSandbox::FileNames(const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    std::error_code error;
    for (auto& entry : std::filesystem::directory_iterator(folder, error))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

inline std::vector<std::uint8_t> StoreSandbox::ReadBytes(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

inline void StoreSandbox::WriteBytes(const std::filesystem::path& file, const std::vector<std::uint8_t>& bytes)
{
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

}
