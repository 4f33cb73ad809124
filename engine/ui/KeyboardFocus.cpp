#include "engine/ui/KeyboardFocus.h"

#include "engine/scene/Ref.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Toggle.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace Engine {

namespace {

Ref<Selectable> focus;
KeyboardFocus::Announcer announcer;
// Where the focused widget was when last reachable: its successor is the widget nearest there
// (the Pause button that took the place of Play, the next tip, a dialog's button).
Vector2 lastSeenAt { 0, 0 };
// The keyboard has focused a widget since the last reset: from then on a focus that goes (hidden,
// covered, freed) moves on.
bool engaged = false;

// A widget the keyboard may reach: a press at its centre would land on it.
bool Reachable(const Scene& scene, Selectable& widget)
{
    const SceneObject& object = widget.Object();
    if (!(widget.IsInteractable() || widget.focusWhenDisabled) || !CanvasGroup::IsVisible(object))
        return false;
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

// The top-level part of the canvas an object belongs to (a page, a dialog's layer): the ancestor
// two levels below the scene's root.
const SceneObject* LayerOf(const SceneObject* object)
{
    for (; object && object->Parent(); object = object->Parent()) {
        const SceneObject* parent = object->Parent();
        if (parent->Parent() && !parent->Parent()->Parent())
            return object;
    }
    return nullptr;
}

// Whether two rectangles share some of their extent across the arrow's direction (one row for
// Left and Right, one column for Up and Down).
bool InLine(const Rect& a, const Rect& b, Vector2 direction)
{
    if (direction.x != 0)
        return a.y < b.y + b.height && b.y < a.y + a.height;
    return a.x < b.x + b.width && b.x < a.x + a.width;
}

// The nearest widget ahead of `from` in the arrow's direction, those in its row (or column) first,
// sideways distance weighing double; none when nothing lies that way.
Selectable* Ahead(const std::vector<Selectable*>& candidates, const Selectable& from, Key key)
{
    constexpr float OUT_OF_LINE = 1e6f;
    Vector2 direction = Direction(key);
    Rect source = from.Object().transform.WorldRect();
    Vector2 origin = source.Center();
    Selectable* best = nullptr;
    float bestScore = std::numeric_limits<float>::max();
    for (auto* widget : candidates) {
        Vector2 to = widget->Object().transform.WorldRect().Center();
        float ahead = (to.x - origin.x) * direction.x + (to.y - origin.y) * direction.y;
        if (widget == &from || ahead <= 1)
            continue;
        float aside = std::abs((to.x - origin.x) * direction.y - (to.y - origin.y) * direction.x);
        float score = ahead + 2 * aside + (InLine(source, widget->Object().transform.WorldRect(), direction) ? 0 : OUT_OF_LINE);
        if (score < bestScore) {
            bestScore = score;
            best = widget;
        }
    }
    return best;
}

}

Selectable* KeyboardFocus::Current() { return focus.get(); }

void KeyboardFocus::Set(Selectable* widget)
{
    focus = widget;
    engaged = widget != nullptr;
}

bool KeyboardFocus::Move(Scene& scene, Key key)
{
    auto candidates = Candidates(scene);
    if (candidates.empty()) {
        focus.reset();
        return false;
    }
    auto current = std::find(candidates.begin(), candidates.end(), focus.get());
    engaged = true;
    if (current == candidates.end()) {
        focus = key == Key::BackTab ? candidates.back() : candidates.front();
        Announce();
        return true;
    }
    if (key == Key::Tab) {
        ++current;
        focus = current == candidates.end() ? candidates.front() : *current;
        Announce();
        return true;
    }
    if (key == Key::BackTab) {
        focus = current == candidates.begin() ? candidates.back() : *(current - 1);
        Announce();
        return true;
    }
    Selectable* widget = *current;
    Selectable* best = Ahead(candidates, *widget, key);
    // Up and Down would leave the focused widget's scroll view (a list's last row in view, the
    // reader's back button) while it can still scroll that way: it scrolls by most of its height
    // instead, and the focus moves only to a widget ahead inside it. A row of the content goes on
    // scrolling until the next row ahead shows, so that it never scrolls out of view with the
    // focus; a widget that stays in place (the reader's back button) scrolls one step a key.
    auto* scroll = widget->Object().GetComponentInParent<ScrollView>();
    bool leaves = !best || (scroll && !scroll->Object().Contains(best->Object()));
    if (scroll && leaves && (key == Key::Up || key == Key::Down)) {
        bool row = scroll->content && scroll->content->Owner() && scroll->content->Owner()->Contains(widget->Object());
        float step = scroll->Object().transform.WorldRect().height * 0.75f;
        for (bool scrolled = false;; scrolled = true) {
            float before = scroll->Offset().y;
            scroll->ScrollBy({ 0, key == Key::Down ? step : -step });
            // At its end the scroll view lets the focus leave it.
            if (scroll->Offset().y == before)
                break;
            if (!scrolled)
                best = nullptr;
            Selectable* inside = Ahead(Candidates(scene), *widget, key);
            if (inside && scroll->Object().Contains(inside->Object()))
                best = inside;
            if (best || !row)
                break;
        }
    }
    if (best) {
        focus = best;
        Announce();
    }
    return true;
}

bool KeyboardFocus::Press(Scene& scene)
{
    Selectable* widget = focus.get();
    if (!widget || !Reachable(scene, *widget))
        return false;
    bool pressed = bool(EventSystem::Press(scene, widget->Object()));
    // A toggle stays where it is with its new state, which is said again.
    if (pressed && focus.get() == widget && dynamic_cast<Toggle*>(widget))
        Announce();
    return pressed;
}

bool KeyboardFocus::StepSlider(Scene& scene, Key key)
{
    auto* slider = dynamic_cast<Slider*>(focus.get());
    if (!slider || (key != Key::Left && key != Key::Right) || !Reachable(scene, *slider))
        return false;
    float step = (slider->maxValue - slider->minValue) / 20;
    slider->SetValue(slider->Value() + (key == Key::Right ? step : -step));
    Announce();
    return true;
}

void KeyboardFocus::EndFrame(Scene& scene)
{
    // Until the first key, and while the focus stands where a pointer could press it, the check
    // costs one raycast.
    if (!engaged)
        return;
    if (focus && Reachable(scene, *focus)) {
        lastSeenAt = focus->Object().transform.WorldRect().Center();
        return;
    }
    auto candidates = Candidates(scene);
    if (candidates.empty())
        return;
    // What now lies where the focus was (the dialog or reader that covered it, the page under a
    // dialog that closed, the widget that took its place) gives the layer to look in first.
    if (const SceneObject* layer = LayerOf(EventSystem::Raycast(scene, lastSeenAt).object)) {
        std::vector<Selectable*> inLayer;
        for (auto* widget : candidates) {
            if (layer->Contains(widget->Object()))
                inLayer.push_back(widget);
        }
        if (!inLayer.empty())
            candidates = std::move(inLayer);
    }
    auto distance = [](Selectable* widget) {
        Vector2 to = widget->Object().transform.WorldRect().Center();
        return std::hypot(to.x - lastSeenAt.x, to.y - lastSeenAt.y);
    };
    focus = *std::min_element(candidates.begin(), candidates.end(), [&](Selectable* a, Selectable* b) { return distance(a) < distance(b); });
    Announce(Reason::Lost);
}

void KeyboardFocus::SetAnnouncer(Announcer value) { announcer = std::move(value); }

void KeyboardFocus::Announce(Reason reason)
{
    if (announcer && focus)
        announcer(*focus, reason);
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

void KeyboardFocus::Reset()
{
    focus.reset();
    engaged = false;
}

}
