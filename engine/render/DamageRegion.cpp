#include "engine/render/DamageRegion.h"

#include <algorithm>
#include <limits>

namespace Engine {

namespace {

// The box of both, empty ones included (the damage holds none).
PixelRect Joined(const PixelRect& a, const PixelRect& b)
{
    int left = std::min(a.x, b.x), top = std::min(a.y, b.y);
    int right = std::max(a.x + a.w, b.x + b.w), bottom = std::max(a.y + a.h, b.y + b.h);
    return { left, top, right - left, bottom - top };
}

long long AreaOf(const PixelRect& rect) { return (long long)rect.w * rect.h; }

// Overlapping, or side by side so that their union is no larger than the two.
bool ShouldJoin(const PixelRect& a, const PixelRect& b)
{
    return Overlap(a, b) || AreaOf(Joined(a, b)) <= AreaOf(a) + AreaOf(b);
}

}

void DamageRegion::Add(const PixelRect& rect)
{
    if (!Overlap(rect, output))
        return;
    PixelRect cut = Intersect(rect, output);
    // A new rectangle may join others, and the joined one others again.
    for (std::size_t i = 0; i < rects.size();) {
        if (ShouldJoin(rects[i], cut)) {
            cut = Joined(rects[i], cut);
            rects.erase(rects.begin() + long(i));
            i = 0;
        } else {
            ++i;
        }
    }
    rects.push_back(cut);
    while (rects.size() > MAX_RECTANGLES) {
        std::size_t bestA = 0, bestB = 1;
        long long bestCost = std::numeric_limits<long long>::max();
        for (std::size_t a = 0; a < rects.size(); ++a) {
            for (std::size_t b = a + 1; b < rects.size(); ++b) {
                long long cost = AreaOf(Joined(rects[a], rects[b])) - AreaOf(rects[a]) - AreaOf(rects[b]);
                if (cost < bestCost) {
                    bestCost = cost;
                    bestA = a;
                    bestB = b;
                }
            }
        }
        PixelRect joined = Joined(rects[bestA], rects[bestB]);
        rects.erase(rects.begin() + long(bestB));
        rects.erase(rects.begin() + long(bestA));
        Add(joined);
    }
}

long long DamageRegion::Area() const
{
    long long area = 0;
    for (auto& rect : rects)
        area += AreaOf(rect);
    return area;
}

bool DamageRegion::CoversAll() const
{
    return rects.size() == 1 && rects.front() == output;
}

PixelRect DamageRegion::Bounds() const
{
    if (rects.empty())
        return { 0, 0, 0, 0 };
    PixelRect bounds = rects.front();
    for (auto& rect : rects)
        bounds = Joined(bounds, rect);
    return bounds;
}

}
