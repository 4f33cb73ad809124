/*
 * Registers the colour and the raycast flag under their field names.
 */
#include "engine/ui/Graphic.h"

#include "engine/scene/Fields.h"

namespace Engine {

void Graphic::Describe(Fields<Graphic>& f)
{
    f.Field("color", &Graphic::color).Field("raycastTarget", &Graphic::raycastTarget);
}

}
