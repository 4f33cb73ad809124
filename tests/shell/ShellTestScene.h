#pragma once

#include "app/shell/ShellModule.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneLoader.h"
#include "engine/ui/EngineTypes.h"
#include "engine/ui/FrameLoop.h"

#include <gtest/gtest.h>

#include <string>

// A scene for shell tests: objects are loaded from JSON text under the root, frames step by a
// fixed 0.1 s unless told otherwise.
struct ShellTestScene {
    ShellTestScene()
    {
        Engine::RegisterEngineTypes();
        ShellModule::RegisterTypes();
    }

    Engine::SceneObject& Load(const std::string& json)
    {
        auto loaded = Engine::SceneLoader::LoadObject(scene, scene.Root(), Engine::Json::parse(json));
        EXPECT_TRUE(loaded) << loaded.GetError().message;
        return loaded ? **loaded : scene.Root();
    }

    template<typename T>
    T& Get(const std::string& path)
    {
        auto found = scene.Find(path);
        EXPECT_TRUE(found) << found.GetError().message;
        return *(*found)->GetComponent<T>();
    }

    void Step(float delta = 0.1f) { loop.Step(delta); }

    Engine::Scene scene;
    Engine::FrameLoop loop { scene };
};
