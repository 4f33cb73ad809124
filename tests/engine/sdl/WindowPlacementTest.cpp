/*
 * Pins how a remembered window rectangle becomes the one a window opens with, using plain
 * rectangles as displays so that no real screen is needed. Restore is checked against tables of
 * expected results, ToRemember decides what is worth storing, and Rescaled converts a stored size
 * between scales before Restore sees it. Results are compared to the pixel, so a change to the
 * minimum size, the centring or the rounding shows up here.
 */
#include "engine/backend/sdl/WindowPlacement.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

using namespace Engine::Sdl;

TEST(WindowPlacementTest, TheRememberedPlacementIsKeptWhereItIsShownAndBoundedElsewhere)
{
    const std::vector<WindowRect> one { { 0, 0, 1920, 1050 } };
    // A second display to the right of the first, lower and smaller.
    const std::vector<WindowRect> two { { 0, 0, 1920, 1050 }, { 1920, 200, 1280, 700 } };
    // A centred window gets half the space left over: (1920 - 450) / 2 = 735 and (1050 - 800) / 2
    // = 125. What keeps a remembered position is how much of the window's top edge is on a
    // display: at x -380 there are 70 pixels left, which is enough, while at x 1900 there are 20,
    // which is not.
    struct Case {
        const char* what;
        std::optional<WindowRect> remembered;
        std::vector<WindowRect> displays;
        WindowRect opens;
        // Without displays there is nothing to centre on, so the last case expects true here while
        // the rectangle still carries the remembered 100, 50.
        bool centred;
    } cases[] = {
        { "nothing remembered: the default size, centred", std::nullopt, one, { 735, 125, 450, 800 }, true },
        { "remembered on the display", WindowRect { 100, 50, 500, 900 }, one, { 100, 50, 500, 900 }, false },
        { "smaller than readable: the minimum", WindowRect { 100, 50, 250, 400 }, one, { 100, 50, 360, 640 }, false },
        { "on the second display", WindowRect { 2000, 250, 400, 640 }, two, { 2000, 250, 400, 640 }, false },
        { "larger than its display: cut to it", WindowRect { 1950, 210, 2000, 1400 }, two, { 1950, 210, 1280, 700 }, false },
        { "on a display now gone: centred on the first", WindowRect { 2000, 250, 400, 700 }, one, { 760, 175, 400, 700 }, true },
        { "far above every display", WindowRect { 100, -5000, 450, 800 }, one, { 735, 125, 450, 800 }, true },
        { "only its bottom on the display: the title bar is not", WindowRect { 100, -700, 450, 800 }, one, { 735, 125, 450, 800 }, true },
        { "a corner of the title bar on the display is enough", WindowRect { -380, 10, 450, 800 }, one, { -380, 10, 450, 800 }, false },
        { "a sliver at the edge is not", WindowRect { 1900, 10, 450, 800 }, one, { 735, 125, 450, 800 }, true },
        { "a damaged size: the default", WindowRect { 100, 50, 0, -3 }, one, { 735, 125, 450, 800 }, true },
        { "no display known: the size alone", WindowRect { 100, 50, 200, 900 }, {}, { 100, 50, 360, 900 }, true },
    };
    for (auto& c : cases) {
        auto opening = WindowPlacement::Restore(c.remembered, c.displays, 450, 800);
        EXPECT_EQ(opening.centred, c.centred) << c.what;
        EXPECT_EQ(opening.rect, c.opens) << c.what << ": " << opening.rect.x << "," << opening.rect.y << " " << opening.rect.width << "x" << opening.rect.height;
    }
}

TEST(WindowPlacementTest, OnlyANormalPlacementIsRememberedAndNeverBelowTheMinimum)
{
    EXPECT_EQ(WindowPlacement::ToRemember(std::nullopt), std::nullopt);
    // A width of zero discards the whole placement, whereas a small positive width is raised to
    // the minimum, each side on its own.
    EXPECT_EQ(WindowPlacement::ToRemember(WindowRect { 5, 6, 0, 700 }), std::nullopt);
    EXPECT_EQ(WindowPlacement::ToRemember(WindowRect { 5, 6, 300, 700 }), (WindowRect { 5, 6, 360, 700 }));
    EXPECT_EQ(WindowPlacement::ToRemember(WindowRect { -20, 6, 800, 600 }), (WindowRect { -20, 6, 800, 640 }));
}

TEST(WindowPlacementTest, AScaledWindowOpensAsMuchLargerAndASizeRememberedAtAnotherScaleFollows)
{
    const std::vector<WindowRect> one { { 0, 0, 1920, 1050 } };
    struct Case {
        const char* what;
        std::optional<WindowRect> remembered;
        float rememberedAt;
        float scale;
        // At 1.5 the default becomes 675 by 1200, the height is cut to 1050, and x is 1245 / 2 =
        // 622 in whole pixels. Going from scale 2 to 1 halves 900 by 1000 to 450 by 500, and the
        // minimum then lifts the height to 640.
        WindowRect opens;
    } cases[] = {
        { "the default at 1.5", std::nullopt, 1, 1.5f, { 622, 0, 675, 1050 } },
        { "the default at 2, cut to the display", std::nullopt, 1, 2, { 510, 0, 900, 1050 } },
        { "remembered at 1, opened at 1.2", WindowRect { 100, 50, 500, 800 }, 1, 1.2f, { 100, 50, 600, 960 } },
        { "remembered at 2, opened at 1", WindowRect { 100, 50, 900, 1000 }, 2, 1, { 100, 50, 450, 640 } },
        { "the minimum grows with the scale", WindowRect { 100, 50, 360, 640 }, 1.5f, 1.5f, { 100, 50, 540, 960 } },
    };
    for (auto& c : cases) {
        std::optional<WindowRect> remembered = c.remembered;
        if (remembered)
            remembered = WindowPlacement::Rescaled(*remembered, c.rememberedAt, c.scale);
        // The default size is passed already scaled and rounded to the nearest pixel; the last
        // argument scales the minimum.
        auto opening = WindowPlacement::Restore(remembered, one, int(450 * c.scale + 0.5f), int(800 * c.scale + 0.5f), c.scale);
        EXPECT_EQ(opening.rect, c.opens) << c.what << ": " << opening.rect.x << "," << opening.rect.y << " " << opening.rect.width << "x" << opening.rect.height;
    }
    EXPECT_EQ(WindowPlacement::ToRemember(WindowRect { 0, 0, 400, 700 }, 2), (WindowRect { 0, 0, 720, 1280 }));
}
