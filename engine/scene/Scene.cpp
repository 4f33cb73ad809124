/*
 * Keeps a tree of objects alive and runs it frame by frame, and also copies subtrees, looks
 * objects up by path and resumes coroutines tied to a component's life. Step fixes the order of a
 * frame: clock, Start, Update, frame services, routines, freeing of destroyed objects, pruning of
 * routines, and the main thread's inbox last. Destroy only queues an object, which stays in the
 * tree until FreeDestroyed runs later in a step. The await_suspend functions write a frame number
 * and a clock time into a routine's promise, and ResumeRoutines compares both with Time to decide
 * who continues.
 */
#include "engine/scene/Scene.h"

#include "engine/core/MainThread.h"
#include "engine/scene/LoadContext.h"
#include "engine/scene/Time.h"
#include "engine/scene/TypeInfo.h"

#include <algorithm>
#include <limits>

namespace Engine {

namespace {

Scene* currentScene = nullptr;

// Matches on whole path segments: for the suffix "B/C", "A/B/C" fits because the character before
// the suffix is '/', while "AB/C" does not.
void Collect(const SceneObject& object, std::string_view suffix, std::vector<SceneObject*>& out)
{
    for (auto& child : object.Children()) {
        std::string path = child->Path();
        if (path == suffix || (path.size() > suffix.size() && path.ends_with(suffix) && path[path.size() - suffix.size() - 1] == '/'))
            out.push_back(child.get());
        // The search goes on below a match, since matches can nest: "B" fits both "B" and "B/B".
        Collect(*child, suffix, out);
    }
}

// Follows every sibling that bears the segment's name, not just the first, so that Scene::Find can
// see duplicates. "A/B/C" looks for "A" here and passes "B/C" down.
void CollectExact(const SceneObject& object, std::string_view path, std::vector<SceneObject*>& out)
{
    auto slash = path.find('/');
    auto segment = path.substr(0, slash);
    for (auto& child : object.Children()) {
        if (child->name != segment)
            continue;
        if (slash == std::string_view::npos)
            out.push_back(child.get());
        else
            CollectExact(*child, path.substr(slash + 1), out);
    }
}

void FindById(const SceneObject& object, std::string_view id, std::vector<SceneObject*>& out)
{
    for (auto& child : object.Children()) {
        if (child->id == id)
            out.push_back(child.get());
        FindById(*child, id, out);
    }
}


}

Scene::Scene()
    : root(std::make_unique<SceneObject>(*this, ""))
{
    currentScene = this;
}

// A window counts as wide only when x is greater than y and the scene has a wide canvas: with one,
// 1600x900 gives Wide and 900x900 gives Tall. While the shape stays the same nothing is written,
// so a new wideCanvasSize takes effect at the next switch to Wide.
bool Scene::FitWindow(Vector2 windowSize)
{
    CanvasShape wanted = wideCanvasSize && windowSize.x > windowSize.y ? CanvasShape::Wide : CanvasShape::Tall;
    if (wanted == shape)
        return false;
    if (wanted == CanvasShape::Wide) {
        // canvasSize is public and the loader sets it, so the tall value is saved at the moment of
        // the switch.
        tallCanvasSize = canvasSize;
        canvasSize = *wideCanvasSize;
    } else {
        canvasSize = tallCanvasSize;
    }
    // Set before the event, so a listener that calls Shape() reads the new value.
    shape = wanted;
    shapeChanged.Invoke(shape);
    return true;
}

Scene::~Scene()
{
    // Destruction steps run for the whole tree before anything is freed.
    std::function<void(SceneObject&)> destroyAll = [&](SceneObject& object) {
        for (auto& component : object.components) {
            // Components that never woke get no OnDestroy, and ending the life keeps the step from
            // running twice.
            if (component->awoken && !component->life.Ended()) {
                component->OnDestroy();
                component->life.End();
            }
        }
        for (std::size_t i = 0; i < object.children.size(); ++i)
            destroyAll(*object.children[i]);
    };
    destroyAll(*root);
    // Coroutine frames go before the tree, so the destructors of their locals run while the
    // objects still exist.
    for (auto& routine : routines)
        routine.handle.destroy();
    routines.clear();
    root.reset();
    // The pointer is cleared this late so that Current() still answers during OnDestroy. If a
    // newer scene has taken over, its pointer is left alone.
    if (currentScene == this)
        currentScene = nullptr;
}

Scene* Scene::Current() { return currentScene; }

SceneObject& Scene::CreateObject(std::string name, SceneObject* parent)
{
    return (parent ? *parent : *root).AddChild(std::move(name));
}

SceneObject& Scene::Instantiate(const SceneObject& original, SceneObject& parent) { return Instantiate(original, parent, nullptr, nullptr); }

// Works in two passes: the first builds the whole tree and records which copy belongs to which
// source, the second copies the fields. A field of the first child may refer to the last child,
// whose copy does not exist until the first pass is over.
SceneObject& Scene::Instantiate(const SceneObject& original, SceneObject& parent, const Component* wanted, Component** wantedCopy)
{
    SuspendWaking();
    // The scratch storage of the last copy is reused: a list builds thousands of rows in a row.
    CopyContext& context = copyContext;
    std::vector<std::pair<const Component*, Component*>>& pairs = copiedComponents;
    context.Clear();
    pairs.clear();

    std::function<std::unique_ptr<SceneObject>(const SceneObject&)> copyTree = [&](const SceneObject& source) {
        auto copy = std::make_unique<SceneObject>(*this, source.name);
        RectTransform placement = source.transform;
        // The owner is changed first, so that the placement assigned to the copy does not name the
        // source object.
        placement.owner = copy.get();
        copy->transform = placement;
        // The id is not carried over: ResolveObjectPath refuses an id that two objects share.
        copy->active = source.active;
        copy->isTemplate = source.isTemplate;
        copy->components.reserve(source.components.size());
        copy->children.reserve(source.children.size());
        context.AddObject(&source, copy.get());
        for (auto& component : source.components) {
            const TypeInfo* info = component->Info();
            // A component without type information or addTo is left out of the copy; if it is the
            // wanted one, *wantedCopy keeps the caller's value.
            if (!info || !info->addTo)
                continue;
            Component& added = info->addTo(*copy);
            added.enabled = component->enabled;
            context.AddComponent(component.get(), &added);
            pairs.emplace_back(component.get(), &added);
            if (component.get() == wanted)
                *wantedCopy = &added;
        }
        for (auto& child : source.children)
            copy->Attach(copyTree(*child));
        return copy;
    };

    auto copy = copyTree(original);
    // Only the top of the copy stops being a template; templates nested inside it stay templates.
    copy->isTemplate = false;
    context.Seal();
    for (auto& [source, target] : pairs) {
        const TypeInfo* info = source->Info();
        void* from = info->fromComponent(const_cast<Component*>(source));
        void* to = info->fromComponent(target);
        for (auto& field : info->fields)
            field.copy(from, to, context);
    }
    // Emptied before waking, because a creation step may call Instantiate again and that call uses
    // the same storage.
    pairs.clear();
    context.Clear();
    SceneObject& ref = *copy;
    parent.Attach(std::move(copy));
    ResumeWaking();
    ref.WakeTree();
    return ref;
}

// The flag keeps an object from being queued twice, and the root cannot be destroyed this way.
void Scene::Destroy(SceneObject& object)
{
    if (object.destroyRequested || &object == root.get())
        return;
    object.destroyRequested = true;
    pendingDestroy.push_back(&object);
}

// Runs no OnDestroy and does not wait for the end of the frame. The root has no parent, so nothing
// happens to it.
void Scene::Discard(SceneObject& object)
{
    if (object.parent)
        object.parent->Detach(object);
}

Result<SceneObject*> Scene::Find(std::string_view path) const
{
    std::vector<SceneObject*> found;
    if (path.starts_with("//")) {
        Collect(*root, path.substr(2), found);
    } else {
        while (path.starts_with('/'))
            path.remove_prefix(1);
        CollectExact(*root, path, found);
    }
    if (found.empty())
        return MakeError("no object at '" + std::string(path) + "'");
    // An ambiguous path is an error rather than a silent choice of the first match.
    if (found.size() > 1)
        return MakeError(std::to_string(found.size()) + " objects match '" + std::string(path) + "'");
    return found.front();
}

// Visits parents before children and siblings in order, using its own stack instead of recursion.
// The parentless root is passed over but its children are visited; a false answer from `visit`
// ends the whole walk.
void Scene::VisitActive(SceneObject& object, const std::function<bool(SceneObject&)>& visit)
{
    std::vector<SceneObject*> stack { &object };
    while (!stack.empty()) {
        SceneObject* node = stack.back();
        stack.pop_back();
        if (!node->active || node->isTemplate)
            continue;
        if (node->parent && !visit(*node))
            return;
        // Pushed in reverse because the last one pushed is popped first: children A, B are pushed
        // as B, A and visited as A, B.
        for (auto it = node->children.rbegin(); it != node->children.rend(); ++it)
            stack.push_back(it->get());
    }
}

// Subtrees without a Frame mark are skipped whole. Disabled components are listed too, since Step
// checks `enabled` in each frame without remaking the list.
void Scene::CollectFrameList(SceneObject& object)
{
    if (!object.active || object.isTemplate || object.MarkedInSubtree(TreeMark::Frame) == 0)
        return;
    for (auto& component : object.components) {
        if (component->HasTreeMark(TreeMark::Frame) && component->awoken && !component->life.Ended())
            frameList.push_back(component.get());
    }
    for (auto& child : object.children)
        CollectFrameList(*child);
}

void Scene::Step(float deltaTime)
{
    MainThread::SetFrameThread();
    Time::deltaTime = deltaTime;
    Time::time += deltaTime;
    ++Time::frameCount;

    if (frameListDirty) {
        frameList.clear();
        CollectFrameList(*root);
        frameListDirty = false;
    }
    // What runs this frame is fixed at its start: components enabled, woken or made during the
    // frame wait for the next one.
    runnable.clear();
    for (auto* component : frameList) {
        if (component->enabled && component->awoken && !component->life.Ended())
            runnable.push_back(component);
    }
    // The tree may change while components run; each one is checked again before its call.
    for (auto* component : runnable) {
        if (!component->started && !component->life.Ended() && component->enabled && component->object->IsActiveInHierarchy()) {
            component->started = true;
            component->Start();
            // With no Update to follow, the component has no more frame work once Start has run.
            if (!HasHook(component->hooks, FrameHooks::Update))
                component->object->ClearFrameMark(*component);
        }
    }
    // A separate loop, so the Start calls of this frame come before its first Update. A component
    // that an earlier Start disabled was not started and is passed over here, even if it is
    // enabled again meanwhile.
    for (auto* component : runnable) {
        if (!component->life.Ended() && component->started && component->enabled && component->object->IsActiveInHierarchy())
            component->Update();
    }
    for (std::size_t i = 0; i < frameServices.size(); ++i)
        frameServices[i](deltaTime);
    ResumeRoutines();
    FreeDestroyed();
    PruneRoutines();
    MainThread::Drain();
}

void Scene::AddFrameService(std::function<void(float)> service) { frameServices.push_back(std::move(service)); }

// The routine runs up to its first suspension inside this call, and one that finishes there is
// never stored.
void Scene::StartRoutine(Component& owner, Routine routine)
{
    auto handle = routine.Release();
    if (!handle)
        return;
    handle.resume();
    if (handle.done()) {
        handle.destroy();
        return;
    }
    routines.push_back({ handle, owner.GetLifeToken() });
}

double Scene::NextRoutineTime() const
{
    double earliest = std::numeric_limits<double>::infinity();
    for (auto& routine : routines) {
        if (!routine.handle || routine.owner.expired())
            continue;
        auto& promise = routine.handle.promise();
        // A resumeTime of 0 marks a wait for a frame, which counts as due now.
        earliest = std::min(earliest, promise.resumeTime > 0 ? promise.resumeTime : Time::time);
    }
    return earliest;
}

void Scene::ResumeRoutines()
{
    // A resumed routine may start others. They land behind this count and wait for the next step,
    // and since the vector may then move its elements, the handle is copied before resuming and
    // the entry is reached by index afterwards.
    std::size_t count = routines.size();
    for (std::size_t i = 0; i < count; ++i) {
        auto& routine = routines[i];
        if (!routine.handle || routine.owner.expired())
            continue;
        auto& promise = routine.handle.promise();
        if (promise.resumeFrame > Time::frameCount || promise.resumeTime > Time::time)
            continue;
        auto handle = routine.handle;
        handle.resume();
        if (handle.done()) {
            handle.destroy();
            routines[i].handle = {};
        }
    }
}

void Scene::PruneRoutines()
{
    // Drops the empty handles that ResumeRoutines leaves for finished routines, and destroys
    // suspended ones whose owner's life is over.
    std::erase_if(routines, [](const RunningRoutine& routine) {
        if (routine.handle && routine.owner.expired())
            routine.handle.destroy();
        return !routine.handle || routine.owner.expired();
    });
}

void Scene::FreeDestroyed()
{
    // The queue is moved out first, so an object that an OnDestroy call marks goes into a new
    // batch, taken up by the next round.
    while (!pendingDestroy.empty()) {
        auto batch = std::move(pendingDestroy);
        pendingDestroy.clear();
        for (auto* object : batch) {
            std::function<void(SceneObject&)> destroySteps = [&](SceneObject& node) {
                for (auto& component : node.components) {
                    // An object and its parent may both be in the batch; the second walk finds
                    // these lives ended and does not repeat OnDestroy.
                    if (!component->life.Ended()) {
                        if (component->awoken)
                            component->OnDestroy();
                        component->life.End();
                    }
                }
                for (std::size_t i = 0; i < node.children.size(); ++i)
                    destroySteps(*node.children[i]);
            };
            destroySteps(*object);
        }
        // A parent destroyed in the same batch frees its children with it. The others leave
        // their parents in one pass per parent (a list may drop thousands of rows at once) and
        // are freed in the order they were destroyed in.
        std::vector<SceneObject*> parents;
        for (std::size_t i = 0; i < batch.size(); ++i) {
            SceneObject* object = batch[i];
            bool insideAnother = false;
            for (auto* node = object->parent; node; node = node->parent) {
                // The marked ancestor may also be one that an OnDestroy call has just queued; the
                // object then stays in place and goes with that ancestor in the next round.
                if (node->destroyRequested)
                    insideAnother = true;
            }
            if (insideAnother || !object->parent)
                continue;
            // Slots start at 1 because 0 means "not leaving". For a batch A, B, C with B inside A,
            // A gets 1 and C gets 3, and the second entry of `freed` stays empty.
            object->freeSlot = i + 1;
            parents.push_back(object->parent);
        }
        std::sort(parents.begin(), parents.end(), std::less<SceneObject*>());
        parents.erase(std::unique(parents.begin(), parents.end()), parents.end());
        std::vector<std::unique_ptr<SceneObject>> freed(batch.size());
        for (auto* parent : parents) {
            for (auto& child : parent->DetachWhere([](const SceneObject& child) { return child.freeSlot != 0; }))
                freed[child->freeSlot - 1] = std::move(child);
        }
        for (auto& object : freed)
            object.reset();
    }
}

// Called once the whole tree is built, so a reference may name an object described later in the
// file. The first error ends the run and leaves the list as it was.
Result<void> LoadContext::ResolveDeferred()
{
    for (std::size_t i = 0; i < deferred.size(); ++i) {
        auto result = deferred[i]();
        if (!result)
            return result;
    }
    deferred.clear();
    return {};
}

// Reads four forms: "#id", "//" for the end of a path, "/" for a path from the top, and otherwise
// a path relative to `owner`. Without an owner the current scene is searched and relative paths
// fail.
Result<SceneObject*> ResolveObjectPath(const SceneObject* owner, std::string_view path)
{
    Scene* scene = owner ? &owner->GetScene() : Scene::Current();
    if (!scene)
        return MakeError("no scene to resolve '" + std::string(path) + "' in");
    if (path.starts_with('#')) {
        std::vector<SceneObject*> found;
        FindById(scene->Root(), path.substr(1), found);
        if (found.empty())
            return MakeError("no object with id '" + std::string(path.substr(1)) + "'");
        if (found.size() > 1)
            return MakeError("several objects with id '" + std::string(path.substr(1)) + "'");
        return found.front();
    }
    if (path.starts_with('/')) {
        if (path.starts_with("//"))
            return scene->Find(path);
        auto* found = scene->Root().Find(path.substr(1));
        if (!found)
            return MakeError("no object at '" + std::string(path) + "'");
        return found;
    }
    if (!owner)
        return MakeError("relative path '" + std::string(path) + "' has no owner");
    auto* found = owner->Find(path);
    // A path that leads to the unnamed root counts as not found.
    if (!found || found == &scene->Root())
        return MakeError("no object at '" + std::string(path) + "' from '" + owner->Path() + "'");
    return found;
}

std::string ReferencePath(const SceneObject& object) { return "/" + object.Path(); }

// Awaited during Update of frame 7, this resumes in the routine phase of frame 7. Awaited inside
// that phase it resumes in frame 8, as each routine gets one turn per step.
void WaitForEndOfFrame::await_suspend(Routine::Handle handle) const noexcept
{
    handle.promise().resumeFrame = Time::frameCount;
    handle.promise().resumeTime = 0;
}

void NextFrame::await_suspend(Routine::Handle handle) const noexcept
{
    handle.promise().resumeFrame = Time::frameCount + 1;
    handle.promise().resumeTime = 0;
}

// Awaited at time 10 with 0.5 seconds, this resumes in the first step whose clock has reached
// 10.5, so the wait is rounded up to a frame.
void WaitForSeconds::await_suspend(Routine::Handle handle) const noexcept
{
    handle.promise().resumeFrame = Time::frameCount;
    handle.promise().resumeTime = Time::time + seconds;
}

}
