#include "engine/ui/LineRenderer.h"

namespace Engine {

void LineRenderer::SetPosition(int index, Vector3 position)
{
    if (index >= 0 && index < PositionCount())
        positions[std::size_t(index)] = position;
}

}
