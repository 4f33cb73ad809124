#pragma once

#include "engine/core/Event.h"
#include "engine/core/Result.h"
#include "engine/scene/CopyContext.h"
#include "engine/scene/Math.h"
#include "engine/scene/Routine.h"
#include "engine/scene/SceneObject.h"

#include <cassert>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Engine {

// Which of a scene's layouts a window shows: the phone's in a tall window, the desktop's in a wide
// one (wider than tall).
enum class CanvasShape { Tall,
    Wide };

// The object tree of one running scene and its frame step. The scene owns every object; the top
// objects are children of an unnamed root that is never shown.
class Scene {
public:
    Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;
    // Frees every object, running the destruction steps.
    ~Scene();

    // The scene that was created last and is still alive.
    static Scene* Current();

    SceneObject& Root() { return *root; }
    const SceneObject& Root() const { return *root; }

    // The canvas the top objects are laid out in (the reference resolution): the scene file's
    // "canvas" in a tall window, its "wideCanvas" in a wide one.
    Vector2 canvasSize { 1080, 1920 };
    // The canvas of a wide window; a scene without one keeps its canvas in every window.
    std::optional<Vector2> wideCanvasSize;

    CanvasShape Shape() const { return shape; }
    // Chooses the canvas for a window of `windowSize` pixels and raises shapeChanged when that
    // changes the shape, which it then answers true. The objects keep their state: only their
    // rectangles follow the canvas.
    bool FitWindow(Vector2 windowSize);
    // Raised with the new shape, after canvasSize has changed (LayoutSwitch listens).
    Event<CanvasShape> shapeChanged;

    SceneObject& CreateObject(std::string name, SceneObject* parent = nullptr);

    // Copies `original` and its subtree as the last child of `parent`. References inside the copy
    // point into the copy; references outside keep their targets. The copies' creation steps run
    // before this returns when the copy is active.
    SceneObject& Instantiate(const SceneObject& original, SceneObject& parent);
    // Copies `original`'s object as above and returns the copy of `original` itself.
    template<typename T>
    T& Instantiate(const T& original, SceneObject& parent)
    {
        Component* copy = nullptr;
        Instantiate(original.Object(), parent, &original, &copy);
        assert(copy && "Engine::Scene::Instantiate(): the component's type is not registered, so it is not copied");
        return *dynamic_cast<T*>(copy);
    }

    // Marks the object and its subtree; they are freed at the end of the current frame.
    void Destroy(SceneObject& object);
    // Frees at once an object none of whose components has woken (a failed load).
    void Discard(SceneObject& object);

    // The first active component of type T in tree order, or none.
    template<typename T>
    T* FindObjectOfType() const
    {
        T* found = nullptr;
        VisitActive(*root, [&](SceneObject& object) {
            if (!found)
                found = object.GetComponent<T>();
            return found == nullptr;
        });
        return found;
    }

    // Finds an object by an automation path: "A/B/C" names the path from the top, "//B/C" the one
    // object whose path ends with B/C. Includes inactive objects.
    Result<SceneObject*> Find(std::string_view path) const;

    // One frame: Start for new components, Update for every active one, the frame services
    // (tweens, network polling), routines, deferred destroys, then the frame thread's inbox.
    // Only components whose type has a Start or Update are visited, and only in active branches.
    void Step(float deltaTime);

    // Work that runs once per frame after the updates, with the frame's delta.
    void AddFrameService(std::function<void(float)> service);

    void StartRoutine(Component& owner, Routine routine);
    std::size_t RoutineCount() const { return routines.size(); }
    // The clock time (Time::time) at which the earliest waiting routine resumes: now or earlier
    // for a routine waiting for a frame, infinity without routines.
    double NextRoutineTime() const;

    // While suspended, added components and activated objects do not wake; the scene loader and
    // Instantiate build whole trees first.
    void SuspendWaking() { ++wakeSuspended; }
    void ResumeWaking() { --wakeSuspended; }
    bool IsWakingSuspended() const { return wakeSuspended > 0; }

private:
    friend class SceneObject;
    // Also finds the copy of one component of the copied tree.
    SceneObject& Instantiate(const SceneObject& original, SceneObject& parent, const Component* wanted, Component** wantedCopy);
    static void VisitActive(SceneObject& object, const std::function<bool(SceneObject&)>& visit);
    void CollectFrameList(SceneObject& object);
    void ResumeRoutines();
    void PruneRoutines();
    void FreeDestroyed();

    struct RunningRoutine {
        Routine::Handle handle;
        LifeToken owner;
    };

    std::unique_ptr<SceneObject> root;
    CanvasShape shape = CanvasShape::Tall;
    // The tall canvas, kept while the wide one is in use.
    Vector2 tallCanvasSize { 1080, 1920 };
    std::vector<std::function<void(float)>> frameServices;
    std::vector<RunningRoutine> routines;
    std::vector<SceneObject*> pendingDestroy;
    // Instantiate's scratch storage, kept for the next copy.
    CopyContext copyContext;
    std::vector<std::pair<const Component*, Component*>> copiedComponents;
    // The woken components with frame hooks still due in active branches, in tree order; made
    // again at the start of a frame after the tree changed where such components are.
    std::vector<Component*> frameList;
    bool frameListDirty = true;
    // The components of frameList that run this frame.
    std::vector<Component*> runnable;
    // Counts changes that can turn an object's hierarchy activity (SceneObject caches it).
    std::uint64_t hierarchyVersion = 1;
    int wakeSuspended = 0;
};

}
