/*
 * Raises onClick for a click, provided the button is interactable at that moment.
 */
#include "engine/ui/Button.h"

#include "engine/scene/Fields.h"

namespace Engine {

void Button::Describe(Fields<Button>& f)
{
    f.Inherit<Selectable>().Field("onClick", &Button::onClick);
}

void Button::OnPointerClick(Vector2)
{
    if (IsInteractable())
        onClick.Invoke();
}

}
