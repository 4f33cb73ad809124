#pragma once

#include "engine/scene/Ref.h"

namespace Engine {
class CanvasGroup;
}

namespace Core {

// The one way pages, panels, tips, dialogs and banners are shown and hidden.
class UIVisibility {
public:
    // Shows (alpha 1, interactable, blocking pointer input) or hides (alpha 0, neither) the group
    // at once, without any fade. A missing group is an authoring error and is ignored.
    static void State(Engine::CanvasGroup* canvas, bool isVisible);
    static void State(const Engine::Ref<Engine::CanvasGroup>& canvas, bool isVisible) { State(canvas.get(), isVisible); }
};

}
