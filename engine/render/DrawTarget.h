#pragma once

#include "engine/render/PixelRect.h"
#include "engine/render/Rgba.h"

namespace Engine {

class ShapeBatch;
struct TextRun;

// What a backend does to execute a draw list (DrawPlayer calls it): every drawing operation is
// limited to the clip set last.
class DrawTarget {
public:
    virtual ~DrawTarget() = default;

    virtual void SetClip(const PixelRect& clip) = 0;
    // Drawing goes to the whole output again.
    virtual void ResetClip() = 0;
    // Replaces the pixels of `rect` with an opaque colour, without blending.
    virtual void FillOpaque(const PixelRect& rect, Rgba color) = 0;
    // Draws what the batch collected, in order (the batch is finished: see ShapeBatch::Finish).
    virtual void DrawShapes(const ShapeBatch& batch) = 0;
    // Draws a block of text, tinted by `color`.
    virtual void DrawText(const TextRun& run, Rgba color) = 0;
};

}
