#pragma once

#include "engine/scene/Scene.h"
#include "engine/scene/SceneLoader.h"
#include "engine/ui/EngineTypes.h"
#include "engine/ui/EventSystem.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <string>

namespace SdlTest {

// Adds one object description under the scene's root and returns it.
inline Engine::SceneObject& Load(Engine::Scene& scene, const std::string& json)
{
    Engine::RegisterEngineTypes();
    auto loaded = Engine::SceneLoader::LoadObject(scene, scene.Root(), Engine::Json::parse(json));
    EXPECT_TRUE(loaded) << (loaded ? "" : loaded.GetError().message);
    return **loaded;
}

// A fresh folder under the system's temporary folder, removed with its contents at the end.
class TempFolder {
public:
    TempFolder()
    {
        static std::atomic<int> counter = 0;
        path = std::filesystem::temp_directory_path() / ("kelvara-sdl-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
    }
    ~TempFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    const std::filesystem::path& Path() const { return path; }

private:
    std::filesystem::path path;
};

}
