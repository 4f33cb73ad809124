#pragma once

#include <optional>
#include <vector>

namespace Engine::Sdl {

// Where and how large the window opens, and what of it is remembered for the next start. Pure:
// the window hands in the displays' usable areas and the stored values, in logical pixels.
struct WindowRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool operator==(const WindowRect&) const = default;
};

struct WindowPlacement {
    // Below this every text of the pages stays readable.
    static constexpr int MIN_WIDTH = 360;
    static constexpr int MIN_HEIGHT = 640;
    // A remembered position counts as shown when this much of the window's top (its title bar)
    // lies on a display; otherwise the window opens centred.
    static constexpr int VISIBLE_WIDTH = 64;
    static constexpr int VISIBLE_HEIGHT = 32;
    // The preference keys.
    static constexpr const char* KEY_X = "window.x";
    static constexpr const char* KEY_Y = "window.y";
    static constexpr const char* KEY_WIDTH = "window.width";
    static constexpr const char* KEY_HEIGHT = "window.height";
    // The scale the remembered size was made at.
    static constexpr const char* KEY_SCALE = "window.scale";

    // The size, at least the minimum (MIN_WIDTH x MIN_HEIGHT times `scale`).
    static WindowRect ClampSize(WindowRect rect, float scale = 1);
    // A size made at scale `from` as large at scale `to`, in the same place.
    static WindowRect Rescaled(WindowRect rect, float from, float to);

    // What the window opens as: the remembered size (or `defaultWidth` x `defaultHeight`), at
    // least the minimum at `scale` where the display holds it and no larger than the display it lands on (never below the minimum);
    // the remembered position when enough of the window's top lies on a display, else centred on
    // the first display (`centred` true; x and y then are that display's centre position).
    struct Opening {
        WindowRect rect;
        bool centred = true;
    };
    static Opening Restore(std::optional<WindowRect> remembered, const std::vector<WindowRect>& displays, int defaultWidth, int defaultHeight, float scale = 1);

    // What to store when the window closes: its last placement while neither full screen nor
    // maximised (those are states, not sizes to open at next time).
    static std::optional<WindowRect> ToRemember(std::optional<WindowRect> lastNormal, float scale = 1);
};

}
