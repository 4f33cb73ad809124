/*
 * Sets a canvas group's alpha and both input switches from one flag, so an invisible group does
 * not keep taking input.
 */
#include "app/shell/UIVisibility.h"

#include "engine/core/Log.h"
#include "engine/ui/CanvasGroup.h"

namespace Core {

void UIVisibility::State(Engine::CanvasGroup* canvas, bool isVisible)
{
    if (!canvas) {
        Engine::Log::Error("Core::UIVisibility::State(): no canvas group");
        return;
    }
    canvas->alpha = isVisible ? 1.0f : 0.0f;
    canvas->interactable = isVisible;
    canvas->blocksRaycasts = isVisible;
}

}
