#include "engine/ui/Selectable.h"

#include "engine/ui/CanvasGroup.h"

namespace Engine {

bool Selectable::IsInteractable() const
{
    return interactable && IsActiveAndEnabled() && CanvasGroup::AllowsInteraction(Object());
}

}
