/*
 * Keeps one widget as the keyboard's target, moves that focus and presses it. Each move walks the
 * scene tree and tests the widgets with a raycast, so reachability is worked out afresh and not
 * stored between keys. Presses go through EventSystem::Press, which applies its own checks. The
 * focus is a single Ref shared by all scenes.
 */
#include "engine/ui/KeyboardFocus.h"

#include "engine/scene/Ref.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Selectable.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace Engine {

namespace {

Ref<Selectable> focus;

// A widget the keyboard may reach: a press at its centre would land on it.
bool Reachable(const Scene& scene, Selectable& widget)
{
    const SceneObject& object = widget.Object();
    if (!widget.IsInteractable() || !CanvasGroup::IsVisible(object))
        return false;
    // A widget whose centre is taken by another handler is rejected, even if its edges are free.
    return EventSystem::Raycast(scene, object.transform.WorldRect().Center()).handler == &widget;
}

// The reachable widgets of the tree that `wanted` accepts (checked first: it is cheaper than the
// raycast that tells reachability).
template<typename Wanted>
void Collect(const Scene& scene, const SceneObject& object, std::vector<Selectable*>& out, const Wanted& wanted)
{
    // Returning here drops the whole subtree, so an active child of an inactive object is not
    // collected.
    if (!object.ActiveSelf() || object.IsTemplate())
        return;
    if (auto* widget = object.GetComponent<Selectable>(); widget && wanted(*widget) && Reachable(scene, *widget))
        out.push_back(widget);
    for (auto& child : object.Children())
        Collect(scene, *child, out, wanted);
}

// Reading order: rows from the top (widgets whose centres are within a few pixels share a row),
// then left to right.
std::vector<Selectable*> Candidates(const Scene& scene)
{
    std::vector<Selectable*> found;
    Collect(scene, scene.Root(), found, [](const Selectable&) { return true; });
    std::stable_sort(found.begin(), found.end(), [](Selectable* a, Selectable* b) {
        Vector2 ca = a->Object().transform.WorldRect().Center(), cb = b->Object().transform.WorldRect().Center();
        if (std::abs(ca.y - cb.y) > 8)
            return ca.y < cb.y;
        return ca.x < cb.x;
    });
    return found;
}

Vector2 Direction(Key key)
{
    switch (key) {
    case Key::Left: return { -1, 0 };
    case Key::Right: return { 1, 0 };
    case Key::Up: return { 0, -1 };
    case Key::Down: return { 0, 1 };
    default: return { 0, 0 };
    }
}

}

Selectable* KeyboardFocus::Current() { return focus.get(); }

// Reachability is not tested here; the next Move or Press does that.
void KeyboardFocus::Set(Selectable* widget) { focus = widget; }

bool KeyboardFocus::Move(Scene& scene, Key key)
{
    auto candidates = Candidates(scene);
    if (candidates.empty()) {
        focus.reset();
        return false;
    }
    auto current = std::find(candidates.begin(), candidates.end(), focus.get());
    // The focus may be empty or on a widget that can no longer be reached. The move then starts
    // afresh: BackTab takes the last widget, any other key the first, arrows included.
    if (current == candidates.end()) {
        focus = key == Key::BackTab ? candidates.back() : candidates.front();
        return true;
    }
    if (key == Key::Tab) {
        ++current;
        // Tab on the last widget wraps round to the first.
        focus = current == candidates.end() ? candidates.front() : *current;
        return true;
    }
    if (key == Key::BackTab) {
        focus = current == candidates.begin() ? candidates.back() : *(current - 1);
        return true;
    }
    // The nearest widget ahead in the arrow's direction, sideways distance weighing double.
    Vector2 direction = Direction(key);
    Vector2 from = (*current)->Object().transform.WorldRect().Center();
    Selectable* best = nullptr;
    float bestScore = std::numeric_limits<float>::max();
    for (auto* widget : candidates) {
        Vector2 to = widget->Object().transform.WorldRect().Center();
        // The direction has length 1, so this product is the distance travelled along it, negative
        // for widgets behind.
        float ahead = (to.x - from.x) * direction.x + (to.y - from.y) * direction.y;
        if (widget == *current || ahead <= 1)
            continue;
        float aside = std::abs((to.x - from.x) * direction.y - (to.y - from.y) * direction.x);
        // Going Right from (0, 0), a widget at (100, 0) scores 100 and one at (40, 40) scores 40 +
        // 2 * 40 = 120, so the farther but straighter one wins.
        float score = ahead + 2 * aside;
        if (score < bestScore) {
            bestScore = score;
            best = widget;
        }
    }
    // With nothing ahead the focus stays where it is, and the result is still true because a
    // widget holds it.
    if (best)
        focus = best;
    return true;
}

bool KeyboardFocus::Press(Scene& scene)
{
    Selectable* widget = focus.get();
    // Tested again because the scene may have changed since the focus was set.
    if (!widget || !Reachable(scene, *widget))
        return false;
    return bool(EventSystem::Press(scene, widget->Object()));
}

bool KeyboardFocus::PressPlayControl(Scene& scene)
{
    std::vector<Selectable*> found;
    Collect(scene, scene.Root(), found, [](const Selectable& widget) {
        // The control is recognised by its object's name and must also be a Button. If several
        // qualify, the first in tree order is pressed.
        const std::string& name = widget.Object().name;
        return (name == "Play" || name == "Pause") && dynamic_cast<const Button*>(&widget);
    });
    return !found.empty() && bool(EventSystem::Press(scene, found.front()->Object()));
}

void KeyboardFocus::Reset() { focus.reset(); }

}
