/*
 * Feeds rectangles to a damage region and checks the few, separate rectangles it keeps. A table of
 * small cases fixes the exact count and area after clipping and joining. A larger scattered set is
 * then checked only for the rules that must hold however the region chooses to merge: a bounded
 * count, no overlaps, and every added rectangle covered.
 */
#include "engine/backend/sdl/DamageRegion.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Engine::Sdl;

namespace {

bool Overlap(const SDL_Rect& a, const SDL_Rect& b) { return SDL_HasIntersection(&a, &b); }

}

TEST(DamageRegionTest, RectanglesAreCutToTheOutputJoinedWhereTheyOverlapAndStayFew)
{
    struct Case {
        const char* what;
        std::vector<SDL_Rect> added;
        std::size_t rectangles;
        // Joining takes the bounding box: squares of 10 at (0,0) and (5,5) give 15 * 15 = 225,
        // though they cover only 175 pixels. In the chain, the third rectangle spans x 8 to 22 and
        // bridges the other two into 30 * 10 = 300.
        long long area;
    } cases[] = {
        { "apart", { { 0, 0, 10, 10 }, { 50, 50, 10, 10 } }, 2, 200 },
        { "overlapping: their union", { { 0, 0, 10, 10 }, { 5, 5, 10, 10 } }, 1, 225 },
        { "side by side in a row: one", { { 0, 0, 10, 10 }, { 10, 0, 10, 10 } }, 1, 200 },
        { "one inside another", { { 0, 0, 40, 40 }, { 10, 10, 5, 5 } }, 1, 1600 },
        { "cut to the output", { { 90, 90, 30, 30 }, { -20, -20, 10, 10 } }, 1, 100 },
        { "a chain that joins up", { { 0, 0, 10, 10 }, { 20, 0, 10, 10 }, { 8, 0, 14, 10 } }, 1, 300 },
    };
    for (auto& c : cases) {
        DamageRegion region({ 0, 0, 100, 100 });
        for (auto& rect : c.added)
            region.Add(rect);
        EXPECT_EQ(region.Rectangles().size(), c.rectangles) << c.what;
        EXPECT_EQ(region.Area(), c.area) << c.what;
    }

    // Many small changes scattered over the output end as a few rectangles that cover them all.
    DamageRegion scattered({ 0, 0, 1000, 1000 });
    std::vector<SDL_Rect> added;
    // Positions stay below 950, so each 20-pixel square ends by 969 and none is cut by the output
    // edge.
    for (int i = 0; i < 40; ++i)
        added.push_back({ (i * 137) % 950, (i * 291) % 950, 20, 20 });
    for (auto& rect : added)
        scattered.Add(rect);
    const auto& rects = scattered.Rectangles();
    EXPECT_LE(rects.size(), DamageRegion::MAX_RECTANGLES);
    for (std::size_t i = 0; i < rects.size(); ++i) {
        for (std::size_t j = i + 1; j < rects.size(); ++j)
            EXPECT_FALSE(Overlap(rects[i], rects[j]));
    }
    for (auto& rect : added) {
        bool covered = false;
        for (auto& kept : rects) {
            SDL_Rect both {};
            // The intersection equals the added rectangle only when one kept rectangle contains
            // all of it, so being covered in pieces does not count.
            covered = covered || (SDL_IntersectRect(&rect, &kept, &both) && SDL_RectEquals(&both, &rect));
        }
        EXPECT_TRUE(covered) << rect.x << "," << rect.y;
    }
    EXPECT_FALSE(scattered.CoversAll());
    scattered.AddAll();
    EXPECT_TRUE(scattered.CoversAll());
}
