#pragma once

#include "engine/render/ShapeBatch.h"
#include "engine/ui/Image.h"

namespace Engine {

// Draws the built-in vector icons into a batch, each designed in a unit square and scaled to the
// largest square that fits the rectangle.
class IconPainter {
public:
    static void Paint(ShapeBatch& batch, Icon icon, const Rect& rect, Rgba color);
};

}
