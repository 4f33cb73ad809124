/*
 * Finds the widget under a pointer and turns pointer, wheel, text and key events into calls on it.
 * PointerDown remembers the handler and the scroll view of a press, PointerMove drags the one or
 * scrolls the other, and PointerUp clicks only if no scrolling began and the release hits the same
 * handler. Press and Type send scripted input down the same path. All of it shares one state, so
 * there is one press and one edited field at a time.
 */
#include "engine/ui/EventSystem.h"

#include "engine/scene/Ref.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/InputField.h"
#include "engine/ui/KeyboardFocus.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Selectable.h"

#include <cmath>

namespace Engine {

namespace {

// Measured from where the press began, in the units of the pointer positions; a shorter move
// leaves the press a click.
constexpr float DRAG_THRESHOLD = 12;

// Widgets held from one input to the next: a row of a list may be freed in between.
struct PointerState {
    // The handler PointerDown found: null if there was none, and possibly a scroll view or a
    // widget that is not interactable.
    Ref<Component> pressed;
    Ref<ScrollView> scroll;
    // `last` gives the step between two moves, `start` the whole distance since the press.
    Vector2 last { 0, 0 };
    Vector2 start { 0, 0 };
    bool dragging = false;
    // Outlives the press: PointerUp leaves it set, so typing can follow.
    Ref<InputField> focused;
};

PointerState state;

// Visit stops where this is false, so one group with blocksRaycasts off takes its whole subtree
// out of the hit test.
bool BlocksRaycasts(const SceneObject& object)
{
    for (auto* group : object.GetComponents<CanvasGroup>()) {
        if (!group->blocksRaycasts)
            return false;
    }
    return true;
}

// A graphic must be enabled and flagged as a raycast target, while a Selectable or ScrollView
// takes the pointer just by being on the object.
bool TakesPointer(const SceneObject& object)
{
    for (auto& component : object.Components()) {
        auto* graphic = dynamic_cast<Graphic*>(component.get());
        if (graphic && graphic->raycastTarget && graphic->enabled)
            return true;
        if (dynamic_cast<Selectable*>(component.get()) || dynamic_cast<ScrollView*>(component.get()))
            return true;
    }
    return false;
}

// Walks depth first and overwrites `topmost` at each hit, so the last one visited wins: a child
// over its parent, a later sibling over an earlier one. Children are tried even when the point
// lies outside their parent, unless that parent is a scroll view.
void Visit(const SceneObject& object, Vector2 point, SceneObject*& topmost)
{
    if (!object.ActiveSelf() || object.IsTemplate() || !BlocksRaycasts(object))
        return;
    bool inside = object.transform.WorldRect().Contains(point);
    // The root has no parent and is never a hit, so a press on empty space finds nothing.
    if (object.Parent() && inside && TakesPointer(object))
        topmost = const_cast<SceneObject*>(&object);
    // A scroll view clips its content: nothing outside it can be hit through it.
    if (object.GetComponent<ScrollView>() && !inside)
        return;
    auto culling = ScrollView::CullingFor(object);
    for (auto& child : object.Children()) {
        if (!culling || culling->Shows(*child))
            Visit(*child, point, topmost);
    }
}

// Climbs to the nearest object with a Selectable or ScrollView, so a label inside a button
// resolves to the button. If one object carries both, the component listed first wins. A null
// object gives null.
Component* HandlerOf(SceneObject* object)
{
    for (SceneObject* node = object; node; node = node->Parent()) {
        for (auto& component : node->Components()) {
            if (dynamic_cast<Selectable*>(component.get()) || dynamic_cast<ScrollView*>(component.get()))
                return component.get();
        }
    }
    return nullptr;
}

}

RaycastHit EventSystem::Raycast(const Scene& scene, Vector2 point)
{
    SceneObject* topmost = nullptr;
    Visit(scene.Root(), point, topmost);
    return { topmost, HandlerOf(topmost) };
}

void EventSystem::PointerDown(Scene& scene, Vector2 point)
{
    RaycastHit hit = Raycast(scene, point);
    state.pressed = hit.handler;
    // Kept apart from the handler, so that a press on a button inside a list can still turn into a
    // scroll.
    state.scroll = hit.object ? hit.object->GetComponentInParent<ScrollView>() : nullptr;
    state.start = state.last = point;
    state.dragging = false;
    // A press anywhere else, even on nothing, ends the edit before the new widget hears of the
    // press.
    if (state.focused && state.focused != hit.handler)
        state.focused->EndEdit();
    if (auto* selectable = dynamic_cast<Selectable*>(hit.handler); selectable && selectable->IsInteractable())
        selectable->OnPointerDown(point);
}

void EventSystem::PointerMove(Scene&, Vector2 point)
{
    if (!state.pressed && !state.scroll)
        return;
    Vector2 delta = point - state.last;
    state.last = point;
    Component* pressed = state.pressed.get();
    if (auto* selectable = dynamic_cast<Selectable*>(pressed); selectable && dynamic_cast<ScrollView*>(pressed) == nullptr) {
        if (selectable->IsInteractable())
            selectable->OnPointerDrag(point);
        // Here the widget keeps the drag for itself, and the scroll view behind it stays still.
        if (selectable->KeepsDrag())
            return;
    }
    if (!state.scroll)
        return;
    Vector2 moved = point - state.start;
    if (!state.dragging && std::hypot(moved.x, moved.y) < DRAG_THRESHOLD)
        return;
    if (!state.dragging) {
        state.dragging = true;
        // The first scrolling step makes up for the moves held back by the threshold: after moves
        // of 5, 5 and 4 to the right it scrolls for all 14, not just the last 4.
        delta = moved;
    }
    // Opposite to the pointer's movement: a move of (0, 14) scrolls by (0, -14). Wheel passes its
    // delta on unchanged.
    state.scroll->ScrollBy({ -delta.x, -delta.y });
}

void EventSystem::PointerUp(Scene& scene, Vector2 point)
{
    Component* pressed = state.pressed.get();
    bool dragging = state.dragging;
    // Cleared before the click is delivered, so a click handler that sends input or resets the
    // scene's input finds no press in progress.
    state.pressed.reset();
    state.scroll.reset();
    state.dragging = false;
    if (!pressed || dragging)
        return;
    // A second hit test, so letting go beside the widget, or after something has come to cover it,
    // makes no click.
    RaycastHit hit = Raycast(scene, point);
    if (hit.handler != pressed)
        return;
    if (auto* selectable = dynamic_cast<Selectable*>(pressed))
        selectable->OnPointerClick(point);
}

void EventSystem::Wheel(Scene& scene, Vector2 point, Vector2 delta)
{
    RaycastHit hit = Raycast(scene, point);
    if (!hit.object)
        return;
    if (auto* scroll = hit.object->GetComponentInParent<ScrollView>())
        scroll->ScrollBy(delta);
}

void EventSystem::TypeText(std::string_view utf8)
{
    if (auto* field = Focused())
        field->TypeText(utf8);
}

void EventSystem::KeyDown(Scene& scene, Key key)
{
    // Stands before the first return, so that keys a field consumes are reported too.
    Input::ReportKeyDown(key);
    // A field that steps its value takes Up and Down, edited or only focused.
    auto* stepping = Focused() ? Focused() : dynamic_cast<InputField*>(KeyboardFocus::Current());
    // Without subscribers to onStep, Up and Down go on below: an edited field swallows them,
    // otherwise they move the focus.
    if ((key == Key::Up || key == Key::Down) && stepping && stepping->onStep.HasSubscribers()) {
        stepping->onStep.Invoke(key == Key::Up ? 1 : -1);
        // The field the keyboard stepped says its new value.
        if (stepping == KeyboardFocus::Current())
            KeyboardFocus::Announce();
        return;
    }
    // While a field is edited it swallows the keys it has no use for as well, so Tab or Space does
    // not move the focus or press anything.
    if (auto* field = Focused()) {
        if (key == Key::Backspace)
            field->Backspace();
        else if (key == Key::Enter)
            field->EndEdit();
        return;
    }
    switch (key) {
    case Key::Left:
    case Key::Right:
        if (KeyboardFocus::StepSlider(scene, key))
            return;
        KeyboardFocus::Move(scene, key);
        return;
    case Key::Tab:
    case Key::BackTab:
    case Key::Up:
    case Key::Down:
        KeyboardFocus::Move(scene, key);
        return;
    case Key::Enter:
        KeyboardFocus::Press(scene);
        return;
    case Key::Space:
        KeyboardFocus::PressPlayControl(scene);
        return;
    default:
        return;
    }
}

Result<Vector2> EventSystem::PressPoint(const Scene& scene, const SceneObject& target)
{
    if (!CanvasGroup::IsVisible(target))
        return MakeError("'" + target.Path() + "' is not visible");
    auto* widget = target.GetComponent<Selectable>();
    // A target without a widget of its own stands for the nearest one above it, so a script can
    // press a button by naming its label.
    Component* expected = widget ? static_cast<Component*>(widget) : HandlerOf(const_cast<SceneObject*>(&target));
    if (!expected)
        return MakeError("'" + target.Path() + "' has no widget that takes presses");
    Vector2 centre = target.transform.WorldRect().Center();
    // Uses the same hit test as a real press, so a covering widget, a clipped row or a group that
    // lets presses through makes this fail with the reason.
    RaycastHit hit = Raycast(scene, centre);
    if (hit.handler != expected) {
        std::string above = hit.object ? "'" + hit.object->Path() + "'" : "nothing (the press reaches no widget)";
        return MakeError("the press at the centre of '" + target.Path() + "' is taken by " + above);
    }
    if (auto* selectable = dynamic_cast<Selectable*>(expected); selectable && !selectable->IsInteractable())
        return MakeError("'" + target.Path() + "' is not interactable");
    return centre;
}

Result<void> EventSystem::Press(Scene& scene, SceneObject& target)
{
    // A failed check returns here, before the widget receives any event.
    Vector2 centre = KELVARA_TRY(PressPoint(scene, target));
    PointerDown(scene, centre);
    PointerUp(scene, centre);
    return {};
}

Result<void> EventSystem::Type(Scene& scene, SceneObject& target, std::string_view utf8)
{
    auto* field = target.GetComponent<InputField>();
    if (!field)
        return MakeError("'" + target.Path() + "' is not an input field");
    KELVARA_TRY_VOID(Press(scene, target));
    // The press is what should set the focus. Without this check the text would go to whichever
    // field holds it, or be dropped.
    if (Focused() != field)
        return MakeError("'" + target.Path() + "' did not take the focus");
    TypeText(utf8);
    return {};
}

InputField* EventSystem::Focused() { return state.focused.get(); }

void EventSystem::SetFocus(InputField* field)
{
    if (state.focused && state.focused != field) {
        InputField* previous = state.focused.get();
        // Cleared before EndEdit, so that if ending the edit leads back into SetFocus, the same
        // field is not ended twice.
        state.focused.reset();
        previous->EndEdit();
    }
    state.focused = field;
}

// Null once the press has turned into a scroll, although the widget is still remembered until the
// release.
const Component* EventSystem::Pressed() { return state.dragging ? nullptr : state.pressed.get(); }

// Drops the edited field without calling EndEdit on it.
void EventSystem::Reset()
{
    state = PointerState {};
    KeyboardFocus::Reset();
}

}
