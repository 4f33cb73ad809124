#pragma once

#include "engine/scene/Math.h"

#include <algorithm>

namespace Engine {

// Where the canvas sits on an output of `outputSize` pixels: scaled uniformly to fit and centred,
// with bars on the sides that do not match the canvas's aspect.
struct Viewport {
    Vector2 canvasSize { 1080, 1920 };
    Vector2 outputSize { 1080, 1920 };
    float scale = 1;
    Vector2 offset { 0, 0 };

    static Viewport Fit(Vector2 canvasSize, Vector2 outputSize)
    {
        Viewport viewport;
        viewport.canvasSize = canvasSize;
        viewport.outputSize = outputSize;
        if (canvasSize.x <= 0 || canvasSize.y <= 0)
            return viewport;
        viewport.scale = std::min(outputSize.x / canvasSize.x, outputSize.y / canvasSize.y);
        viewport.offset = { (outputSize.x - canvasSize.x * viewport.scale) / 2, (outputSize.y - canvasSize.y * viewport.scale) / 2 };
        return viewport;
    }

    Vector2 ToOutput(Vector2 canvasPoint) const { return offset + canvasPoint * scale; }
    Vector2 ToCanvas(Vector2 outputPoint) const { return scale > 0 ? (outputPoint - offset) * (1 / scale) : outputPoint; }
    Rect ToOutput(const Rect& canvasRect) const
    {
        Vector2 min = ToOutput(canvasRect.Min());
        return { min.x, min.y, canvasRect.width * scale, canvasRect.height * scale };
    }
    // The canvas's own area on the output.
    Rect CanvasArea() const { return ToOutput(Rect { 0, 0, canvasSize.x, canvasSize.y }); }
};

}
