#pragma once

#include "engine/core/Result.h"
#include "engine/scene/TypeInfo.h"

// Its callers build and read the values it loads and dumps.
#include <nlohmann/json.hpp>

#include <filesystem>

namespace Engine {

class Scene;
class SceneObject;

// Builds scene objects from the JSON scene format (docs/scene-format.md): objects with names,
// rectangles, components and their fields, children, definitions placed with "use", and other
// files placed with "include". Every reference is resolved before any creation step runs; a
// failure names the object and field and leaves the scene as it was.
class SceneLoader {
public:
    static Result<void> LoadFile(Scene& scene, const std::filesystem::path& file);
    static Result<void> LoadDocument(Scene& scene, const Json& document, const std::filesystem::path& folder);
    // Adds one object description (and its subtree) under `parent`; for tests and tools.
    static Result<SceneObject*> LoadObject(Scene& scene, SceneObject& parent, const Json& object);

    // The subtree in the scene format (rectangles, components and their field values), so that a
    // dump loads back into an equal tree; references are written as absolute paths.
    static Json Dump(const SceneObject& object);
};

}
