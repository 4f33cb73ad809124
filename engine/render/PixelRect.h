#pragma once

#include "engine/scene/Math.h"

#include <algorithm>
#include <cmath>

namespace Engine {

// A rectangle of whole output pixels. Empty when its width or height is not positive; the
// operations treat an empty rectangle as SDL's rectangle functions do, so that a backend that
// hands them on gets the same answers.
struct PixelRect {
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;

    bool Empty() const { return w <= 0 || h <= 0; }
    bool operator==(const PixelRect&) const = default;

    // The pixels that a rectangle of output coordinates touches.
    static PixelRect Covering(const Rect& rect)
    {
        int left = int(std::floor(rect.x)), top = int(std::floor(rect.y));
        int right = int(std::ceil(rect.x + rect.width)), bottom = int(std::ceil(rect.y + rect.height));
        return { left, top, std::max(0, right - left), std::max(0, bottom - top) };
    }
};

// Both non-empty and sharing a pixel.
inline bool Overlap(const PixelRect& a, const PixelRect& b)
{
    if (a.Empty() || b.Empty())
        return false;
    return std::max(a.x, b.x) < std::min(a.x + a.w, b.x + b.w) && std::max(a.y, b.y) < std::min(a.y + a.h, b.y + b.h);
}

// The shared pixels; where there are none, an empty rectangle at `a`'s corner.
inline PixelRect Intersect(const PixelRect& a, const PixelRect& b)
{
    if (!Overlap(a, b))
        return { a.x, a.y, 0, 0 };
    int left = std::max(a.x, b.x), top = std::max(a.y, b.y);
    return { left, top, std::min(a.x + a.w, b.x + b.w) - left, std::min(a.y + a.h, b.y + b.h) - top };
}

// The box holding both; an empty one adds nothing.
inline PixelRect Union(const PixelRect& a, const PixelRect& b)
{
    if (a.Empty())
        return b.Empty() ? PixelRect {} : b;
    if (b.Empty())
        return a;
    int left = std::min(a.x, b.x), top = std::min(a.y, b.y);
    return { left, top, std::max(a.x + a.w, b.x + b.w) - left, std::max(a.y + a.h, b.y + b.h) - top };
}

}
