#pragma once

#include "engine/ui/Input.h"

namespace Engine {

class Scene;
class Selectable;

// The widget the keyboard acts on. Tab walks the widgets a pointer could press now (visible,
// interactable, not covered by a dialog or scrolled out of view) in reading order; the arrows
// move to the nearest one in their direction; Enter presses it. Nothing has the focus until the
// first Tab or arrow, so pointer users never see a focus ring.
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
};

}
