#include "engine/ui/Button.h"

namespace Engine {

void Button::OnPointerClick(Vector2)
{
    if (IsInteractable())
        onClick.Invoke();
}

}
