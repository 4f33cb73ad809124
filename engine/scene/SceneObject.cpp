#include "engine/scene/SceneObject.h"

#include "engine/scene/Scene.h"
#include "engine/scene/TypeInfo.h"

#include <algorithm>
#include <typeindex>

namespace Engine {

SceneObject::SceneObject(Scene& scene, std::string name)
    : name(std::move(name))
    , scene(&scene)
{
    // The back pointer stays right because objects cannot be copied and keep their address when
    // ownership moves.
    transform.owner = this;
}

SceneObject::~SceneObject()
{
    // Before the children and components go, so that none of them can reach this object again.
    life.End();
}

SceneObject& SceneObject::AddChild(std::string childName)
{
    auto child = std::make_unique<SceneObject>(*scene, std::move(childName));
    SceneObject& ref = *child;
    Attach(std::move(child));
    ref.WakeTree();
    return ref;
}

// Adds the counts of the child's whole subtree in one go. Waking is left to the caller.
void SceneObject::Attach(std::unique_ptr<SceneObject> child)
{
    child->parent = this;
    AddMarked(child->marked, 1);
    children.push_back(std::move(child));
    HierarchyChanged();
}

std::unique_ptr<SceneObject> SceneObject::Detach(SceneObject& child)
{
    auto it = std::find_if(children.begin(), children.end(), [&](auto& c) { return c.get() == &child; });
    if (it == children.end())
        return nullptr;
    auto owned = std::move(*it);
    children.erase(it);
    owned->parent = nullptr;
    // Taken from this object upwards. The child keeps its own counts, ready to be added wherever
    // it is attached next.
    AddMarked(owned->marked, -1);
    HierarchyChanged();
    return owned;
}

// Each object counts the marks of its whole subtree, so a change climbs to the top. Moving a
// subtree with 3 frame marks takes 3 from each old ancestor and adds 3 to each new one; a shared
// ancestor ends where it began.
void SceneObject::AddMarked(const std::array<int, TREE_MARKS>& counts, int sign)
{
    if (counts == std::array<int, TREE_MARKS> {})
        return;
    for (SceneObject* node = this; node; node = node->parent) {
        for (std::size_t i = 0; i < TREE_MARKS; ++i)
            node->marked[i] += sign * counts[i];
    }
    if (counts[std::size_t(TreeMark::Frame)] != 0)
        scene->frameListDirty = true;
}

void SceneObject::ClearFrameMark(Component& component)
{
    // Without this check a second call would lower the counts again for a mark already gone.
    if (!component.HasTreeMark(TreeMark::Frame))
        return;
    component.marks &= std::uint8_t(~Component::MarkBit(TreeMark::Frame));
    std::array<int, TREE_MARKS> one {};
    one[std::size_t(TreeMark::Frame)] = 1;
    AddMarked(one, -1);
}

// One increment outdates every cached activity in the scene, so no subtree has to be walked.
void SceneObject::HierarchyChanged() { ++scene->hierarchyVersion; }

void SceneObject::SetParent(SceneObject& newParent)
{
    if (!parent || parent == &newParent)
        return;
    // Moving an object into its own subtree would cut off a ring that owns itself, so such a
    // request does nothing.
    for (auto* node = &newParent; node; node = node->parent) {
        if (node == this)
            return;
    }
    auto owned = parent->Detach(*this);
    newParent.Attach(std::move(owned));
    WakeTree();
}

int SceneObject::SiblingIndex() const
{
    if (!parent)
        return 0;
    auto& siblings = parent->children;
    for (std::size_t i = 0; i < siblings.size(); ++i) {
        if (siblings[i].get() == this)
            return int(i);
    }
    return 0;
}

void SceneObject::SetSiblingIndex(int index)
{
    if (!parent)
        return;
    auto& siblings = parent->children;
    int from = SiblingIndex();
    // The frame step runs components in tree order.
    if (MarkedInSubtree(TreeMark::Frame) > 0)
        scene->frameListDirty = true;
    // The index is the final position, counted after removal: moving A to 2 in [A, B, C, D] leaves
    // [B, C, D] and then gives [B, C, A, D]. Activity does not depend on order, so the hierarchy
    // version stays.
    index = std::clamp(index, 0, int(siblings.size()) - 1);
    auto owned = std::move(siblings[from]);
    siblings.erase(siblings.begin() + from);
    siblings.insert(siblings.begin() + index, std::move(owned));
}

void SceneObject::SetAsLastSibling()
{
    if (parent && parent->children.back().get() != this)
        SetSiblingIndex(int(parent->children.size()) - 1);
}

bool SceneObject::Contains(const SceneObject& other) const
{
    for (const SceneObject* node = &other; node; node = node->parent) {
        if (node == this)
            return true;
    }
    return false;
}

// An empty path gives this object, and ".." above the top gives null. Empty segments are skipped,
// so "/a" means the same as "a". Among children of equal name the first is taken.
SceneObject* SceneObject::Find(std::string_view relativePath) const
{
    const SceneObject* node = this;
    while (!relativePath.empty() && node) {
        auto slash = relativePath.find('/');
        auto segment = relativePath.substr(0, slash);
        // npos + 1 wraps to 0 and would yield the same text again without end, so the last segment
        // is handled apart.
        relativePath = slash == std::string_view::npos ? std::string_view() : relativePath.substr(slash + 1);
        if (segment.empty() || segment == ".")
            continue;
        if (segment == "..") {
            node = node->parent;
            continue;
        }
        const SceneObject* next = nullptr;
        for (auto& child : node->children) {
            if (child->name == segment) {
                next = child.get();
                break;
            }
        }
        node = next;
    }
    return const_cast<SceneObject*>(node);
}

std::string SceneObject::Path() const
{
    // The root adds nothing, so a top object's path is just its name.
    if (!parent)
        return "";
    std::string above = parent->Path();
    return above.empty() ? name : above + "/" + name;
}

bool SceneObject::IsActiveInHierarchy() const
{
    // The recursion refreshes the ancestors' caches too, so siblings asked next stop at their
    // parent.
    if (activeVersion != scene->hierarchyVersion) {
        activeInHierarchy = active && !isTemplate && (!parent || parent->IsActiveInHierarchy());
        activeVersion = scene->hierarchyVersion;
    }
    return activeInHierarchy;
}

bool SceneObject::IsInTemplate() const
{
    for (const SceneObject* node = this; node; node = node->parent) {
        if (node->isTemplate)
            return true;
    }
    return false;
}

void SceneObject::SetActive(bool value)
{
    if (active == value)
        return;
    active = value;
    // Must come before WakeTree, which would otherwise read the outdated activity and do nothing.
    HierarchyChanged();
    if (MarkedInSubtree(TreeMark::Frame) > 0)
        scene->frameListDirty = true;
    if (value)
        WakeTree();
}

// Unlike SetActive, this wakes nothing; components held back until now wait for a later WakeTree.
void SceneObject::SetTemplate(bool value)
{
    if (isTemplate == value)
        return;
    isTemplate = value;
    HierarchyChanged();
    if (MarkedInSubtree(TreeMark::Frame) > 0)
        scene->frameListDirty = true;
}

Component& SceneObject::AddComponent(std::unique_ptr<Component> component, const TypeInfo* type, FrameHooks hooks)
{
    Component& ref = *component;
    ref.object = this;
    ref.type = type ? type : TypeRegistry::Of(std::type_index(typeid(ref)));
    ref.hooks = hooks;
    if (hooks != FrameHooks::None)
        ref.SetTreeMark(TreeMark::Frame);
    // All marks are counted, not just Frame, since the component may have others set before it is
    // added.
    std::array<int, TREE_MARKS> counts {};
    for (std::size_t i = 0; i < TREE_MARKS; ++i)
        counts[i] = ref.HasTreeMark(TreeMark(i)) ? 1 : 0;
    components.push_back(std::move(component));
    AddMarked(counts, 1);
    if (!scene->IsWakingSuspended() && IsActiveInHierarchy() && !ref.awoken) {
        ref.awoken = true;
        ref.Awake();
    }
    return ref;
}

void SceneObject::WakeTree()
{
    if (scene->IsWakingSuspended() || !IsActiveInHierarchy())
        return;
    // Indices, not iterators: a creation step may add components or children.
    for (std::size_t i = 0; i < components.size(); ++i) {
        Component* component = components[i].get();
        if (component->awoken)
            continue;
        // Set before the call, so that an Awake which leads back into WakeTree does not run the
        // same step twice.
        component->awoken = true;
        if (component->HasTreeMark(TreeMark::Frame))
            scene->frameListDirty = true;
        component->Awake();
        // Awake may have switched this object off. The remaining components and children stay due
        // until it is activated again.
        if (!IsActiveInHierarchy())
            return;
    }
    for (std::size_t i = 0; i < children.size(); ++i)
        children[i]->WakeTree();
}

}
