#pragma once

#include "engine/core/Result.h"
#include "engine/scene/Math.h"
#include "engine/ui/Input.h"

#include <string_view>

namespace Engine {

class Component;
class InputField;
class Scene;
class SceneObject;

// What a pointer at a point reaches: the topmost raycast target, and the widget that takes the
// press (the nearest button, toggle, slider, input field or scroll view on it or above it).
struct RaycastHit {
    SceneObject* object = nullptr;
    Component* handler = nullptr;
};

// Routes pointer, wheel, key and text input to the widgets of a scene, as a pointer and keyboard
// would. Front ends and automation scripts call it before a frame's updates.
class EventSystem {
public:
    static RaycastHit Raycast(const Scene& scene, Vector2 point);

    static void PointerDown(Scene& scene, Vector2 point);
    static void PointerMove(Scene& scene, Vector2 point);
    static void PointerUp(Scene& scene, Vector2 point);
    static void Wheel(Scene& scene, Vector2 point, Vector2 delta);
    static void TypeText(std::string_view utf8);
    // A key as a keyboard gives it: the field being edited takes Backspace and Enter; otherwise Tab
    // and the arrows move the keyboard focus, Enter presses the focused widget and Space the
    // visible page's play control. Every key is also reported to Input for the frame.
    static void KeyDown(Scene& scene, Key key);

    // A press and release at the centre of `target`. Fails, saying why, when the widget is not
    // interactable or something above it takes the press.
    static Result<void> Press(Scene& scene, SceneObject& target);
    // Where a press on `target` goes: the centre of its rectangle, once the checks of Press pass.
    static Result<Vector2> PressPoint(const Scene& scene, const SceneObject& target);
    // Focuses `target`'s input field (pressing it) and types the text.
    static Result<void> Type(Scene& scene, SceneObject& target, std::string_view utf8);

    // The widget a pointer is holding down, if any.
    static const Component* Pressed();
    static InputField* Focused();
    static void SetFocus(InputField* field);
    // Forgets any press in progress and the focus (a new scene).
    static void Reset();
};

}
