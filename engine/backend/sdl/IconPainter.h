#pragma once

#include "engine/backend/sdl/ShapeBatch.h"
#include "engine/ui/Image.h"

namespace Engine::Sdl {

// Draws the built-in vector icons into a batch, each designed in a unit square and scaled to the
// largest square that fits the rectangle.
class IconPainter {
public:
    static void Paint(ShapeBatch& batch, Icon icon, const Rect& rect, SDL_Color color);
};

}
