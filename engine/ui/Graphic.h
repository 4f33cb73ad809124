#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/FieldsFwd.h"
#include "engine/scene/Math.h"

namespace Engine {

// Something drawn in its rectangle with a colour. A raycast target takes pointer presses at its
// place, which then go to the nearest widget on it or above it.
class Graphic : public Component {
public:
    Color color;
    bool raycastTarget = true;

    static void Describe(Fields<Graphic>& f);
};

}
