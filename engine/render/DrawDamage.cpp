#include "engine/render/DrawDamage.h"

#include "engine/render/DamageRegion.h"
#include "engine/render/DrawContext.h"
#include "engine/render/DrawList.h"
#include "engine/render/ShapeBatch.h"

#include <algorithm>
#include <bit>
#include <unordered_map>
#include <vector>

namespace Engine {

namespace {

bool Same(const DrawItem& a, const DrawItem& b) { return a.part == b.part && a.source == b.source && a.state == b.state && a.bounds == b.bounds; }

std::uint64_t KeyOf(const DrawItem& item) { return std::uint64_t(std::bit_cast<std::uintptr_t>(item.source)) * DrawList::MAX_PARTS + item.part; }

// The pixels that change when only the fill amount of an image goes from `from` to `to`.
PixelRect FillChange(const DrawItem& item, float from, float to)
{
    const FillSweep& sweep = item.sweep;
    float low = std::min(from, to), high = std::max(from, to);
    const Rect& area = sweep.area;
    Rect swept;
    switch (sweep.kind) {
    case FillSweep::Kind::Off:
    case FillSweep::Kind::Whole:
        return item.bounds;
    case FillSweep::Kind::Hidden:
        return {};
    case FillSweep::Kind::Bar: {
        float left = area.x + area.width * low - sweep.corner, right = area.x + area.width * high;
        swept = { left, area.y, right - left, area.height };
        break;
    }
    case FillSweep::Kind::Arc: {
        // The sector between the two fills: its arcs' ends and the points where they cross an
        // axis, on the outer edge and on the inner one (the centre for a pie).
        // The arc's points lie on a fixed grid (ShapeBatch::ArcTurns): moving an end changes
        // the segment up to the grid point before it and after it.
        Vector2 centre = area.Center();
        Vector2 outer { area.width / 2, area.height / 2 };
        Vector2 inner = outer * sweep.innerShare;
        float step = 1.0f / float(ShapeBatch::CircleSegments(std::max(outer.x, outer.y)));
        low -= step;
        high += step;
        std::vector<float> turns { low, high };
        for (float axis : { 0.0f, 0.25f, 0.5f, 0.75f, 1.0f, 1.25f }) {
            if (axis > low && axis < high)
                turns.push_back(axis);
        }
        Vector2 min = centre, max = centre;
        bool first = true;
        for (float turn : turns) {
            for (Vector2 radii : { outer, inner }) {
                Vector2 point = ShapeBatch::OnEllipse(centre, radii, turn);
                min = first ? point : Vector2 { std::min(min.x, point.x), std::min(min.y, point.y) };
                max = first ? point : Vector2 { std::max(max.x, point.x), std::max(max.y, point.y) };
                first = false;
            }
        }
        swept = { min.x, min.y, max.x - min.x, max.y - min.y };
        break;
    }
    }
    return Intersect(item.bounds, PixelRect::Covering(DrawContext::Inflated(swept, DrawContext::EDGE_MARGIN)));
}

}

void FindDamage(const DrawList& now, const DrawList& before, DamageRegion& damage)
{
    auto items = now.Items(), previous = before.Items();
    if (items.size() == previous.size() && std::equal(items.begin(), items.end(), previous.begin(), Same))
        return;

    std::unordered_map<std::uint64_t, std::size_t> earlier;
    earlier.reserve(previous.size());
    for (std::size_t i = 0; i < previous.size(); ++i)
        earlier.emplace(KeyOf(previous[i]), i);
    std::vector<char> matched(previous.size(), 0);
    std::size_t latestMatch = 0;
    bool anyMatch = false;
    for (const DrawItem& item : items) {
        auto found = earlier.find(KeyOf(item));
        if (found == earlier.end() || matched[found->second]) {
            damage.Add(item.bounds);
            continue;
        }
        const DrawItem& was = previous[found->second];
        matched[found->second] = 1;
        bool reordered = anyMatch && found->second < latestMatch;
        if (!reordered) {
            latestMatch = found->second;
            anyMatch = true;
        }
        if (!reordered && Same(item, was))
            continue;
        if (!reordered && item.sweep.kind != FillSweep::Kind::Off && item.geometry == was.geometry && item.bounds == was.bounds) {
            damage.Add(FillChange(item, was.fill, item.fill));
            continue;
        }
        damage.Add(was.bounds);
        damage.Add(item.bounds);
    }
    for (std::size_t i = 0; i < previous.size(); ++i) {
        if (!matched[i])
            damage.Add(previous[i].bounds);
    }
}

}
