#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/RectTransform.h"

#include <array>
#include <cassert>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Engine {

class Scene;

// A node of the scene tree: a name, an active flag, a rectangle, owned components and owned
// children. Parents own their children; a child keeps a plain pointer to its parent.
class SceneObject {
public:
    SceneObject(Scene& scene, std::string name);
    SceneObject(const SceneObject&) = delete;
    SceneObject& operator=(const SceneObject&) = delete;
    ~SceneObject();

    std::string name;
    // An optional identifier for references from scene files ("#id").
    std::string id;
    RectTransform transform;

    Scene& GetScene() const { return *scene; }
    SceneObject* Parent() const { return parent; }
    std::span<const std::unique_ptr<SceneObject>> Children() const { return children; }
    std::span<const std::unique_ptr<Component>> Components() const { return components; }

    // Creates an active child as the last one. Its components awake as they are added.
    SceneObject& AddChild(std::string childName);
    // Moves this object under `newParent` as its last child.
    void SetParent(SceneObject& newParent);
    int SiblingIndex() const;
    void SetSiblingIndex(int index);
    // Moves this object behind its siblings: drawing and hit-testing follow the order of
    // siblings, so it is drawn over them and takes the pointer first.
    void SetAsLastSibling();
    // Whether `other` is this object or lies in its subtree.
    bool Contains(const SceneObject& other) const;

    // Finds a descendant by a relative path of names joined by '/'.
    SceneObject* Find(std::string_view relativePath) const;
    // The names from the top object down to this one, joined by '/'.
    std::string Path() const;

    bool ActiveSelf() const { return active; }
    // Whether this object and all above it are active and none is a template. Kept from one call
    // to the next until an activation, a template switch or a move in the tree changes it.
    bool IsActiveInHierarchy() const;
    // Activating an object runs the creation steps of components that have not had them yet.
    void SetActive(bool value);

    // A template is kept out of the running scene: it never wakes, is never found, and its
    // copies (Instantiate) are ordinary objects.
    bool IsTemplate() const { return isTemplate; }
    void SetTemplate(bool value);
    bool IsInTemplate() const;

    // How many components of this subtree, this object's included, carry `mark`.
    int MarkedInSubtree(TreeMark mark) const { return marked[std::size_t(mark)]; }

    bool IsDestroyRequested() const { return destroyRequested; }
    // Expires when the object is freed (at the end of the frame it was destroyed in); Ref keeps it.
    LifeToken GetLifeToken() const { return life.Token(); }

    template<typename T> T& AddComponent();
    // `hooks` are the frame hooks the component's type overrides (FrameHooksOf).
    Component& AddComponent(std::unique_ptr<Component> component, const TypeInfo* type, FrameHooks hooks = FrameHooks::All);

    template<typename T> T* GetComponent() const;
    template<typename T> std::vector<T*> GetComponents() const;
    // Depth-first over this object and its active descendants (all of them with includeInactive).
    template<typename T> T* GetComponentInChildren(bool includeInactive = false) const;
    template<typename T> std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
    template<typename T> T* GetComponentInParent() const;

    // Runs the creation steps still due in this active subtree (the loader calls it once a
    // whole tree is built).
    void WakeTree();

private:
    friend class Scene;
    void Attach(std::unique_ptr<SceneObject> child);
    std::unique_ptr<SceneObject> Detach(SceneObject& child);
    // Takes every child for which `take` holds out of the children in one pass, keeping the order
    // of the others; returns them in their old order.
    template<typename Predicate> std::vector<std::unique_ptr<SceneObject>> DetachWhere(Predicate take);
    // Adds `sign` times `counts` to the marked counts of this object and everything above it.
    void AddMarked(const std::array<int, TREE_MARKS>& counts, int sign);
    // The component's frame hooks are all done (a started component without Update).
    void ClearFrameMark(Component& component);
    // Called for every change that can turn an object's hierarchy activity.
    void HierarchyChanged();

    Scene* scene;
    SceneObject* parent = nullptr;
    std::vector<std::unique_ptr<SceneObject>> children;
    std::vector<std::unique_ptr<Component>> components;
    std::array<int, TREE_MARKS> marked {};
    bool active = true;
    bool isTemplate = false;
    bool destroyRequested = false;
    // Where the frame's end frees this object among those destroyed with it (1 for the first),
    // 0 while it is not leaving.
    std::size_t freeSlot = 0;
    mutable bool activeInHierarchy = false;
    // The scene's hierarchy version activeInHierarchy was worked out at; 0 is never current.
    mutable std::uint64_t activeVersion = 0;
    LifeSource life;
};

template<typename T>
T& SceneObject::AddComponent()
{
    auto component = std::make_unique<T>();
    T& ref = *component;
    AddComponent(std::move(component), nullptr, FrameHooksOf<T>());
    return ref;
}

template<typename Predicate>
std::vector<std::unique_ptr<SceneObject>> SceneObject::DetachWhere(Predicate take)
{
    std::vector<std::unique_ptr<SceneObject>> taken;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < children.size(); ++i) {
        if (take(*children[i]))
            taken.push_back(std::move(children[i]));
        else if (i != kept++)
            children[kept - 1] = std::move(children[i]);
    }
    children.resize(kept);
    if (taken.empty())
        return taken;
    for (auto& child : taken) {
        child->parent = nullptr;
        AddMarked(child->marked, -1);
    }
    HierarchyChanged();
    return taken;
}

template<typename T>
T* SceneObject::GetComponent() const
{
    for (auto& component : components) {
        if (auto* typed = dynamic_cast<T*>(component.get()))
            return typed;
    }
    return nullptr;
}

template<typename T>
std::vector<T*> SceneObject::GetComponents() const
{
    std::vector<T*> found;
    for (auto& component : components) {
        if (auto* typed = dynamic_cast<T*>(component.get()))
            found.push_back(typed);
    }
    return found;
}

template<typename T>
T* SceneObject::GetComponentInChildren(bool includeInactive) const
{
    if (!includeInactive && !active)
        return nullptr;
    if (auto* own = GetComponent<T>())
        return own;
    for (auto& child : children) {
        if (auto* found = child->GetComponentInChildren<T>(includeInactive))
            return found;
    }
    return nullptr;
}

template<typename T>
std::vector<T*> SceneObject::GetComponentsInChildren(bool includeInactive) const
{
    std::vector<T*> found;
    if (!includeInactive && !active)
        return found;
    for (auto* own : GetComponents<T>())
        found.push_back(own);
    for (auto& child : children) {
        for (auto* inner : child->GetComponentsInChildren<T>(includeInactive))
            found.push_back(inner);
    }
    return found;
}

template<typename T>
T* SceneObject::GetComponentInParent() const
{
    for (const SceneObject* node = this; node; node = node->parent) {
        if (auto* found = node->GetComponent<T>())
            return found;
    }
    return nullptr;
}

template<typename T> T* Component::GetComponent() const { return object->GetComponent<T>(); }
template<typename T> T* Component::GetComponentInChildren() const { return object->GetComponentInChildren<T>(); }
template<typename T> T* Component::GetComponentInParent() const { return object->GetComponentInParent<T>(); }

}
