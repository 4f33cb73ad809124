#pragma once

#include "engine/core/Result.h"
#include "engine/scene/TypeInfo.h"

#include <functional>
#include <string>
#include <unordered_map>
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

// Maps originals to copies while Instantiate copies an object tree.
class CopyContext {
public:
    std::unordered_map<const SceneObject*, SceneObject*> objects;
    std::unordered_map<const Component*, Component*> components;

    SceneObject* Remap(SceneObject* original) const
    {
        auto it = objects.find(original);
        return it == objects.end() ? original : it->second;
    }
    template<typename T> T* RemapComponent(T* original) const
    {
        auto it = components.find(original);
        return it == components.end() ? original : dynamic_cast<T*>(it->second);
    }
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
