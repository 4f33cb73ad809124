#pragma once

#include "engine/core/Result.h"
#include "engine/scene/CopyContext.h"
#include "engine/scene/TypeInfo.h"

#include <functional>
#include <string>
#include <vector>

namespace Engine {

class SceneObject;
class Component;

// State of one scene (or asset) load: where in the file we are, for messages, and the reference
// fields that are resolved once every object exists.
class LoadContext {
public:
    // The object whose component is being read; relative references start there. None for assets.
    SceneObject* owner = nullptr;
    // "object 'Canvas/Page', component 'Image', field 'color'": prefixes every message.
    std::string location;
    std::vector<std::function<Result<void>()>> deferred;

    Error Fail(std::string_view reason) const { return MakeError(location + ": " + std::string(reason)); }
    // Runs the deferred resolutions in order, stopping at the first failure.
    Result<void> ResolveDeferred();
};

}

namespace Engine {

// Resolves a reference written in a scene file: "/A/B" from the top of the scene, "#id" by
// identifier, "." for the owner itself, otherwise a path relative to the owner ("Ring",
// "../Counter").
Result<SceneObject*> ResolveObjectPath(const SceneObject* owner, std::string_view path);
// How dumps write a reference: the absolute path "/A/B".
std::string ReferencePath(const SceneObject& object);

}
