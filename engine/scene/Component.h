#pragma once

#include "engine/core/Event.h"
#include "engine/core/LifeSource.h"
#include "engine/scene/RectTransform.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <type_traits>

namespace Engine {

class DrawContext;
class SceneObject;
class Routine;
struct TypeInfo;

// The frame hooks a component type overrides. The frame step visits only components that have
// one, so a tree of plain widgets costs nothing per frame.
enum class FrameHooks : std::uint8_t { None = 0,
    Start = 1,
    Update = 2,
    All = 3 };

constexpr FrameHooks operator|(FrameHooks a, FrameHooks b) { return FrameHooks(std::uint8_t(a) | std::uint8_t(b)); }
constexpr bool HasHook(FrameHooks hooks, FrameHooks hook) { return (std::uint8_t(hooks) & std::uint8_t(hook)) != 0; }

// What whole-tree walks look for. Every object counts the marked components of its subtree, so
// that a walk skips the branches holding none: Frame for components with frame hooks still due,
// Layout for layout groups.
enum class TreeMark : std::uint8_t { Frame,
    Layout };
inline constexpr std::size_t TREE_MARKS = 2;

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

    // What the component draws, emitted into the frame's draw list (engine/render/DrawContext.h):
    // Draw while its object is drawn, in component order (enabled components only); DrawOver
    // after every component of the object; DrawAfterChildren over the object's children. A new
    // kind of widget draws itself here, and no renderer changes.
    virtual void Draw(DrawContext&) const { }
    virtual void DrawOver(DrawContext&) const { }
    virtual void DrawAfterChildren(DrawContext&) const { }
    // Whether the object's children are drawn only inside its rectangle.
    virtual bool ClipsChildren() const { return false; }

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
    bool IsDestroyed() const { return life.Ended(); }
    LifeToken GetLifeToken() const { return life.Token(); }
    bool IsActiveAndEnabled() const;

    // Runs a routine owned by this component: it stops when the component is destroyed.
    void StartRoutine(Routine routine);

    bool HasTreeMark(TreeMark mark) const { return (marks & MarkBit(mark)) != 0; }

protected:
    // For constructors of types that a tree walk looks for; the mark is counted when the
    // component is added to an object.
    void SetTreeMark(TreeMark mark) { marks |= MarkBit(mark); }

private:
    friend class SceneObject;
    friend class Scene;
    static constexpr std::uint8_t MarkBit(TreeMark mark) { return std::uint8_t(1u << unsigned(mark)); }

    SceneObject* object = nullptr;
    const TypeInfo* type = nullptr;
    LifeSource life;
    FrameHooks hooks = FrameHooks::All;
    std::uint8_t marks = 0;
    bool awoken = false;
    bool started = false;
};

// The frame hooks that T or a class between it and Component overrides. An override the check
// cannot see (a private one) counts as present.
template<typename T>
constexpr FrameHooks FrameHooksOf()
{
    static_assert(std::is_base_of_v<Component, T>);
    FrameHooks hooks = FrameHooks::None;
    if constexpr (!requires { requires std::is_same_v<decltype(&T::Start), void (Component::*)()>; })
        hooks = hooks | FrameHooks::Start;
    if constexpr (!requires { requires std::is_same_v<decltype(&T::Update), void (Component::*)()>; })
        hooks = hooks | FrameHooks::Update;
    return hooks;
}

}
