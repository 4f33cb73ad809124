#pragma once

#include <filesystem>

namespace Bench {

// A temporary data directory with a long result history and a content folder with a long level
// ladder, made once and removed when the object goes. The result files are written by the
// application's own record writer; the content folder is a copy of content/ whose Trainings
// folder holds generated levels instead, chained by `previous`, each with its four settings assets.
class ScaleFolders {
public:
    ScaleFolders(int resultFiles, int levelFiles);
    ~ScaleFolders();
    ScaleFolders(const ScaleFolders&) = delete;
    ScaleFolders& operator=(const ScaleFolders&) = delete;

    const std::filesystem::path& Root() const { return root; }
    std::filesystem::path DataDirectory() const { return root / "data"; }
    std::filesystem::path ContentDirectory() const { return root / "content"; }
    std::filesystem::path ResultFolder() const { return DataDirectory() / "Save" / "Diagram"; }
    std::filesystem::path LevelFolder() const { return ContentDirectory() / "Trainings"; }

private:
    void WriteResults(int count);
    void WriteLevels(int count);

    std::filesystem::path root;
};

}
