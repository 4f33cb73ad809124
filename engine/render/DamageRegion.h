#pragma once

#include "engine/render/PixelRect.h"

#include <vector>

namespace Engine {

// The part of the output that must be drawn again, as a few rectangles that do not overlap.
// Overlapping rectangles, and neighbours whose union is no larger than the two, are joined; beyond
// MAX_RECTANGLES the two whose union adds the least area are, so that drawing visits each damaged
// pixel once and the list stays short.
class DamageRegion {
public:
    static constexpr std::size_t MAX_RECTANGLES = 8;

    explicit DamageRegion(PixelRect output = {})
        : output(output) { }

    // Adds a rectangle, cut to the output.
    void Add(const PixelRect& rect);
    // The whole output.
    void AddAll() { Add(output); }
    void Clear() { rects.clear(); }

    bool Empty() const { return rects.empty(); }
    const std::vector<PixelRect>& Rectangles() const { return rects; }
    // Pixels covered; the rectangles do not overlap.
    long long Area() const;
    bool CoversAll() const;
    // The union's bounding box.
    PixelRect Bounds() const;

private:
    PixelRect output;
    std::vector<PixelRect> rects;
};

}
