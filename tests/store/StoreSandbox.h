#pragma once

#include "app/core/TrainingData.h"
#include "engine/core/Log.h"

#include <cstdint>
#include <deque>
#include <filesystem>
#include <string>
#include <vector>

namespace StoreTest {

// A clean device for record store tests: a fresh data directory (and content folder) under the
// system's temporary folder, every record controller reset before and after, log lines captured.
// Other modules' tests may use it too (#include "tests/store/StoreSandbox.h").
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

}
