#pragma once

#include "engine/ui/Selectable.h"

namespace Engine {

// Raises onClick when pressed and released on it while interactable.
class Button : public Selectable {
public:
    Event<> onClick;

    static void Describe(Fields<Button>& f);

    void OnPointerClick(Vector2) override;
};

}
