#pragma once

#include "engine/render/PixelRect.h"
#include "engine/render/Rgba.h"
#include "engine/render/ShapeBatch.h"

#include <cstddef>

namespace Engine {

class DamageRegion;
class DrawList;
class DrawTarget;
struct DrawItem;

// Executes a draw list on a backend's target, inside the damaged rectangles only: each rectangle
// is filled with the ground colour, then every item that meets it is drawn again, in order, cut
// to its clip. Shapes go through one batch, flushed whenever the clip changes or text is drawn,
// so that what covers what stays as listed.
class DrawPlayer {
public:
    struct Stats {
        int shapeBatches = 0;
        int textDraws = 0;
        // Triangle corners (GPU renderers) and rectangles (software renderers) sent for shapes.
        std::size_t vertices = 0;
        std::size_t rectangles = 0;
        // Items drawn (an item in two damaged rectangles counts twice).
        int itemsDrawn = 0;
    };

    // Software renderers get shapes as covered rectangles (ShapeBatch::SetSoftwareRenderer).
    explicit DrawPlayer(bool software) { batch.SetSoftwareRenderer(software); }

    void Play(const DrawList& list, const DamageRegion& damage, Rgba ground, DrawTarget& target);
    const Stats& LastFrame() const { return stats; }

private:
    void PlayItem(const DrawList& list, const DrawItem& item, DrawTarget& target);
    void SetClip(const PixelRect& clip, DrawTarget& target);
    void FlushShapes(DrawTarget& target);

    ShapeBatch batch;
    PixelRect currentClip;
    Stats stats;
};

}
