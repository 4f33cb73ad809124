/*
 * Answers afresh on every call whether a widget takes presses, so a changed flag or canvas group
 * needs no notification.
 */
#include "engine/ui/Selectable.h"

#include "engine/scene/Fields.h"
#include "engine/ui/CanvasGroup.h"

namespace Engine {

void Selectable::Describe(Fields<Selectable>& f)
{
    f.Field("interactable", &Selectable::interactable);
}

bool Selectable::IsInteractable() const
{
    return interactable && IsActiveAndEnabled() && CanvasGroup::AllowsInteraction(Object());
}

}
