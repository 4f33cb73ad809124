#pragma once

#include "engine/backend/sdl/DamageRegion.h"
#include "engine/backend/sdl/TextCache.h"
#include "engine/backend/sdl/Viewport.h"
#include "engine/render/DrawList.h"
#include "engine/render/DrawPlayer.h"
#include "engine/render/DrawTarget.h"
#include "engine/render/ShapeBatch.h"
#include "engine/ui/Text.h"

#include <SDL.h>

namespace Engine {
class Scene;
}

namespace Engine::Sdl {

class FontLibrary;

// Draws a scene onto an SDL renderer by executing its draw list (engine/render): the widgets list
// what they draw (SceneDrawer), the list is compared with the last frame's, and only the
// rectangles where it differs are drawn again, with everything that overlaps them, in order. A
// frame in which nothing changed draws nothing. A renderer that does not keep its pixels between
// frames (a GPU's back buffers) gets the whole frame whenever anything changed.
class SceneRenderer : private DrawTarget {
public:
    struct Stats {
        int objects = 0;
        int shapeBatches = 0;
        int textDraws = 0;
        // Triangle corners (GPU renderers) and rectangles (the software renderer) sent for shapes.
        std::size_t vertices = 0;
        std::size_t rectangles = 0;
        // Items listed, and items drawn again (an item in two damaged rectangles counts twice).
        int items = 0;
        int itemsDrawn = 0;
    };

    // Changes draws the damage only; Everything draws the whole output, for when its pixels were
    // lost or are not trusted (a resize, an exposed window, a first frame).
    enum class Redraw { Changes,
        Everything };

    SceneRenderer(SDL_Renderer* renderer, FontLibrary& fonts);

    // Draws the canvas fitted into the output, with bars beside it: what changed since the last
    // call, or everything. A new viewport draws everything. Returns whether anything was drawn
    // (the output then needs presenting).
    bool Draw(const Scene& scene, const Viewport& viewport, Redraw redraw = Redraw::Changes);
    const Stats& LastFrame() const { return stats; }
    // What the last Draw drew, in output pixels; empty when nothing changed.
    const DamageRegion& LastDamage() const { return damage; }
    TextCache& Texts() { return texts; }
    // The last frame's draw list.
    const DrawList& List() const { return items; }

    // The colour of the bars beside a canvas that does not fill the output.
    static constexpr SDL_Color BARS { 7, 12, 22, 255 };

private:
    void SetClip(const PixelRect& clip) override;
    void ResetClip() override;
    void FillOpaque(const PixelRect& rect, Rgba color) override;
    void DrawShapes(const ShapeBatch& batch) override;
    void DrawText(const TextRun& run, Rgba color) override;

    SDL_Renderer* renderer;
    TextCache texts;
    DrawPlayer player;
    Viewport viewport;
    bool hasDrawn = false;
    // The software renderer draws into memory that keeps its pixels from frame to frame.
    bool keepsPixels = false;
    DrawList items;
    DrawList previous;
    DamageRegion damage;
    Stats stats;
};

}
