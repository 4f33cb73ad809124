#pragma once

#include "engine/core/Event.h"
#include "engine/scene/RectTransform.h"

#include <memory>

namespace Engine {

class SceneObject;
class Routine;
struct TypeInfo;

// Behaviour attached to a scene object. The runtime calls Awake when the object is first active,
// Start before the component's first frame, Update once per frame while it is active and enabled,
// and OnDestroy when the object is freed at the end of the frame it was destroyed in.
class Component {
public:
    Component() = default;
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;
    virtual ~Component() = default;

    virtual void Awake() { }
    virtual void Start() { }
    virtual void Update() { }
    virtual void OnDestroy() { }

    // A disabled component gets no Update and a disabled widget takes no input.
    bool enabled = true;

    SceneObject& Object() const { return *object; }
    RectTransform& Rect() const;
    // What the type registry knows of this component's type (none for unregistered types).
    const TypeInfo* Info() const { return type; }

    template<typename T> T* GetComponent() const;
    template<typename T> T* GetComponentInChildren() const;
    template<typename T> T* GetComponentInParent() const;

    // True from the end of the frame in which the object was destroyed.
    bool IsDestroyed() const { return !alive; }
    LifeToken GetLifeToken() const { return alive; }
    bool IsActiveAndEnabled() const;

    // Runs a routine owned by this component: it stops when the component is destroyed.
    void StartRoutine(Routine routine);

private:
    friend class SceneObject;
    friend class Scene;
    SceneObject* object = nullptr;
    const TypeInfo* type = nullptr;
    std::shared_ptr<const char> alive = std::make_shared<const char>(0);
    bool awoken = false;
    bool started = false;
};

}
