#pragma once

#include "engine/assets/Asset.h"
#include "engine/core/Result.h"

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace Engine {

// Loads authored content from the content folder by resource path: "Trainings/Level01" names
// content/Trainings/Level01.json (a data asset whose "type" names a registered asset type) or
// content/Trainings/Level01.wav (an audio clip). Assets are loaded once and live until the
// process ends or the content folder changes. Content is taken not to change while the
// application runs: each folder is listed once and its listing answers which files exist (a name
// missing from it is still looked for on disk). Frame thread only.
class Resources {
public:
    static void SetContentRoot(const std::filesystem::path& root);
    static const std::filesystem::path& ContentRoot();

    static Result<const Asset*> LoadAsset(std::string_view path);

    // The asset at `path` if it is a T; none (with a logged error) otherwise.
    template<typename T>
    static const T* Load(std::string_view path)
    {
        auto asset = LoadAsset(path);
        if (!asset) {
            LogFailure(asset.GetError());
            return nullptr;
        }
        return dynamic_cast<const T*>(*asset);
    }

    // Every asset of type T directly in `folder`, in file-name order. Unreadable files are logged
    // and left out. The data assets' documents, and those of the assets they name, are read
    // ahead on the thread pool; the assets are then loaded in order, as one LoadAsset each would.
    template<typename T>
    static std::vector<const T*> LoadAll(std::string_view folder)
    {
        std::vector<const T*> found;
        for (auto* asset : LoadFolder(folder)) {
            if (auto* typed = dynamic_cast<const T*>(asset))
                found.push_back(typed);
        }
        return found;
    }

    static std::vector<const Asset*> LoadFolder(std::string_view folder);
    // Starts reading what a LoadFolder of `folder` reads ahead on the thread pool, in the
    // background, so that the files are read while the start does other work; the LoadFolder then
    // waits for it and takes it. A second call before that LoadFolder does nothing.
    static void ReadAhead(std::string_view folder);
    // Forgets every loaded asset (tests that switch content folders).
    static void Clear();

    // While set, the failures that Load and LoadFolder would log go to `handler` instead: the
    // start collects them, since content ships with the program and a file that does not load is
    // a broken installation. An empty handler logs them again. Frame thread only.
    using FailureHandler = std::function<void(const Error& error)>;
    static void SetFailureHandler(FailureHandler handler);

private:
    static void LogFailure(const Error& error);
};

}
