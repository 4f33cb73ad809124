#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/FieldsFwd.h"

#include <vector>

namespace Engine {

// A polyline through `positions`, in the object's own rectangle coordinates (pixels from its
// top-left corner) unless useWorldSpace is set.
class LineRenderer : public Component {
public:
    std::vector<Vector3> positions;
    float width = 4;
    Color color;
    bool useWorldSpace = false;

    void Draw(DrawContext& context) const override;

    int PositionCount() const { return int(positions.size()); }
    void SetPositionCount(int count) { positions.resize(std::size_t(count < 0 ? 0 : count)); }
    void SetPosition(int index, Vector3 position);

    static void Describe(Fields<LineRenderer>& f);
};

}
