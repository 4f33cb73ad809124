#pragma once

#include "engine/ui/Input.h"

#include <functional>

namespace Engine {

class Scene;
class Selectable;

// The widget the keyboard acts on. Tab walks the widgets a pointer could press now (visible,
// interactable, not covered by a dialog or scrolled out of view) in reading order; the arrows
// move to the nearest one in their direction, and Up and Down scroll the focused widget's scroll
// view when nothing lies further that way in view; Enter presses it. Nothing has the focus until
// the first Tab or arrow, so pointer users never see a focus ring.
class KeyboardFocus {
public:
    static Selectable* Current();
    static void Set(Selectable* widget);
    // Tab, BackTab (Shift+Tab), Left, Right, Up or Down. False when no widget can take the focus.
    static bool Move(Scene& scene, Key key);
    // Presses the focused widget as a pointer would; false when none is focused or it cannot be
    // pressed now (covered, hidden, not interactable).
    static bool Press(Scene& scene);
    // Presses the Play or Pause button of the visible page; false when none is visible and free.
    static bool PressPlayControl(Scene& scene);
    static void Reset();

    // At the end of every frame once the keyboard has focused a widget: when the focused widget
    // was hidden, covered or freed (a dialog opened or closed, a tip moved on, Play became Pause),
    // the focus goes to the widget nearest to where it was that a pointer could press now, and
    // that is announced.
    static void EndFrame(Scene& scene);

    // Told of the widget the keyboard acts on after every key that moved the focus or changed
    // the focused widget's value (a toggle pressed, a slider stepped), and after the focus moved
    // on from a widget a press hid: the self-voicing says it.
    enum class Reason { Moved,
        Lost };
    using Announcer = std::function<void(Selectable& widget, Reason reason)>;
    static void SetAnnouncer(Announcer announcer);
    static void Announce(Reason reason = Reason::Moved);
    // Left and Right on a focused slider step it by a twentieth of its range instead of moving the
    // focus; false when the focus is on no slider.
    static bool StepSlider(Scene& scene, Key key);
};

}
