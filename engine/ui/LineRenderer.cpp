/*
 * Draws a polyline as one stroke. Draw takes the points from the object's rectangle, or directly
 * from the canvas, to output pixels, and in the same pass feeds them to a fingerprint and a
 * bounding box. Both go to the draw context before the stroke is added to its list.
 */
#include "engine/ui/LineRenderer.h"

#include "engine/render/DrawContext.h"
#include "engine/render/Fingerprint.h"
#include "engine/scene/SceneObject.h"
#include <cmath>
#include <limits>
#include <vector>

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
    // An index outside the list is ignored, so SetPositionCount has to make room before points are
    // set.
    if (index >= 0 && index < PositionCount())
        positions[std::size_t(index)] = position;
}

void LineRenderer::Draw(DrawContext& context) const
{
    // A line may reach outside its object's rectangle: it is drawn even when that is not seen.
    if (positions.size() < 2)
        return;
    const Viewport& viewport = context.viewport;
    Engine::Rect world = Object().transform.WorldRect();
    Vector2 scale = Object().transform.WorldScale();
    std::vector<Vector2> points;
    points.reserve(positions.size());
    Fingerprint state;
    // The box starts inside out, so the first point sets both corners; the size test above ensures
    // there is one.
    Vector2 low { std::numeric_limits<float>::max(), std::numeric_limits<float>::max() }, high = low * -1;
    for (const Vector3& position : positions) {
        // With the rectangle's minimum corner at (100, 50) and a scale of 2, the local point (10,
        // 5) lands at (120, 60). The z of a position is not used.
        Vector2 canvasPoint = useWorldSpace ? Vector2 { position.x, position.y } : world.Min() + Vector2 { position.x, position.y } * scale;
        Vector2 point = viewport.ToOutput(canvasPoint);
        points.push_back(point);
        state.Add(point);
        low = { std::min(low.x, point.x), std::min(low.y, point.y) };
        high = { std::max(high.x, point.x), std::max(high.y, point.y) };
    }
    float lineWidth = width * (useWorldSpace ? viewport.scale : context.unitScale);
    Rgba shown = Rgba::From(color, context.alpha);
    state.Add(lineWidth).Add(shown);
    // Mitred joins reach out to four half widths at sharp corners.
    Engine::Rect covered = DrawContext::Inflated({ low.x, low.y, high.x - low.x, high.y - low.y }, 2 * lineWidth + DrawContext::EDGE_MARGIN);
    context.Begin(*this, 0, covered, state.Value());
    context.list.AddPolyline(points, lineWidth, shown);
}

}
