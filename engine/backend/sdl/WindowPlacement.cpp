/*
 * Decides the window's opening rectangle and the one to store, by plain arithmetic on rectangles.
 * Restore picks a display first, then settles the size, and centres last, because the centre
 * depends on the final size.
 */
#include "engine/backend/sdl/WindowPlacement.h"

#include <algorithm>
#include <cmath>

namespace Engine::Sdl {

namespace {

bool Overlaps(const WindowRect& a, const WindowRect& b, int width, int height)
{
    // Without an overlap the difference is zero or negative, which fails against a positive
    // extent.
    int left = std::max(a.x, b.x), right = std::min(a.x + a.width, b.x + b.width);
    int top = std::max(a.y, b.y), bottom = std::min(a.y + a.height, b.y + b.height);
    return right - left >= width && bottom - top >= height;
}

}

WindowRect WindowPlacement::ClampSize(WindowRect rect, float scale)
{
    rect.width = std::max(rect.width, int(std::lround(float(MIN_WIDTH) * scale)));
    rect.height = std::max(rect.height, int(std::lround(float(MIN_HEIGHT) * scale)));
    return rect;
}

WindowRect WindowPlacement::Rescaled(WindowRect rect, float from, float to)
{
    // Written as negated comparisons so that a NaN scale also returns the rectangle unchanged.
    if (!(from > 0) || !(to > 0) || from == to)
        return rect;
    rect.width = int(std::lround(float(rect.width) * to / from));
    rect.height = int(std::lround(float(rect.height) * to / from));
    return rect;
}

WindowPlacement::Opening WindowPlacement::Restore(std::optional<WindowRect> remembered, const std::vector<WindowRect>& displays, int defaultWidth, int defaultHeight, float scale)
{
    Opening opening;
    WindowRect rect = remembered.value_or(WindowRect { 0, 0, defaultWidth, defaultHeight });
    if (rect.width <= 0 || rect.height <= 0) {
        rect.width = defaultWidth;
        rect.height = defaultHeight;
        // An unusable size discards the remembered position too, so the window opens centred.
        remembered.reset();
    }
    const WindowRect* display = displays.empty() ? nullptr : &displays.front();
    if (remembered) {
        // The window's top strip, where it is grabbed to move it.
        WindowRect top { rect.x, rect.y, rect.width, VISIBLE_HEIGHT };
        for (auto& shown : displays) {
            // The strip has to be on one display in its full height: at y = -10 only 22 of its 32
            // pixels lie on a display that starts at 0, so that position is dropped.
            if (Overlaps(top, shown, std::min(VISIBLE_WIDTH, rect.width), VISIBLE_HEIGHT)) {
                display = &shown;
                opening.centred = false;
                break;
            }
        }
    }
    // The scaled minimum gives way to the display, the readable one does not.
    rect = ClampSize(rect, scale);
    // At scale 2 the minimum height is 1280; a display 1000 high cuts it to 1000, and the unscaled
    // clamp below leaves that alone since it is above 640.
    if (display) {
        rect.width = std::min(rect.width, display->width);
        rect.height = std::min(rect.height, display->height);
    }
    rect = ClampSize(rect);
    if (opening.centred && display) {
        rect.x = display->x + (display->width - rect.width) / 2;
        rect.y = display->y + (display->height - rect.height) / 2;
    }
    opening.rect = rect;
    return opening;
}

std::optional<WindowRect> WindowPlacement::ToRemember(std::optional<WindowRect> lastNormal, float scale)
{
    if (!lastNormal || lastNormal->width <= 0 || lastNormal->height <= 0)
        return std::nullopt;
    return ClampSize(*lastNormal, scale);
}

}
