#pragma once

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

namespace Engine {

class SceneObject;
class Component;

// Maps originals to copies while Instantiate copies an object tree. The pairs are added while the
// copies are made and looked up once every copy exists; a scene keeps one context and reuses its
// storage, so copying a row of a long list allocates nothing here.
class CopyContext {
public:
    void Clear()
    {
        objects.clear();
        components.clear();
    }
    void AddObject(const SceneObject* original, SceneObject* copy) { objects.emplace_back(original, copy); }
    void AddComponent(const Component* original, Component* copy) { components.emplace_back(original, copy); }
    // Makes the pairs ready for lookup; called once every copy exists, before any Remap.
    void Seal()
    {
        std::sort(objects.begin(), objects.end(), ByOriginal());
        std::sort(components.begin(), components.end(), ByOriginal());
    }

    SceneObject* Remap(SceneObject* original) const
    {
        SceneObject* copy = Find(objects, static_cast<const SceneObject*>(original));
        return copy ? copy : original;
    }
    template<typename T> T* RemapComponent(T* original) const
    {
        Component* copy = Find(components, static_cast<const Component*>(original));
        return copy ? dynamic_cast<T*>(copy) : original;
    }

private:
    struct ByOriginal {
        template<typename Pair> bool operator()(const Pair& a, const Pair& b) const { return std::less<>()(a.first, b.first); }
        template<typename Pair, typename Key> bool operator()(const Pair& a, Key b) const { return std::less<>()(a.first, b); }
    };
    template<typename Key, typename Value>
    static Value* Find(const std::vector<std::pair<const Key*, Value*>>& pairs, const Key* original)
    {
        auto it = std::lower_bound(pairs.begin(), pairs.end(), original, ByOriginal());
        return it != pairs.end() && it->first == original ? it->second : nullptr;
    }

    std::vector<std::pair<const SceneObject*, SceneObject*>> objects;
    std::vector<std::pair<const Component*, Component*>> components;
};

}
