/*
 * Registers a polyline's fields and replaces single points in it.
 */
#include "engine/ui/LineRenderer.h"

#include "engine/scene/Fields.h"

namespace Engine {

void LineRenderer::Describe(Fields<LineRenderer>& f)
{
    f.Field("positions", &LineRenderer::positions)
        .Field("width", &LineRenderer::width)
        .Field("color", &LineRenderer::color)
        .Field("useWorldSpace", &LineRenderer::useWorldSpace);
}

void LineRenderer::SetPosition(int index, Vector3 position)
{
    // An index out of range is ignored and the list does not grow, so set the count first.
    if (index >= 0 && index < PositionCount())
        positions[std::size_t(index)] = position;
}

}
