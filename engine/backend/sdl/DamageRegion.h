#pragma once

#include <SDL.h>

#include <vector>

namespace Engine::Sdl {

// The part of the output that must be drawn again, as a few rectangles that do not overlap.
// Overlapping rectangles, and neighbours whose union is no larger than the two, are joined; beyond
// MAX_RECTANGLES the two whose union adds the least area are, so that drawing visits each damaged
// pixel once and the list stays short.
class DamageRegion {
public:
    static constexpr std::size_t MAX_RECTANGLES = 8;

    explicit DamageRegion(SDL_Rect output = { 0, 0, 0, 0 }) : output(output) { }

    // Adds a rectangle, cut to the output.
    void Add(const SDL_Rect& rect);
    // The whole output.
    void AddAll() { Add(output); }
    void Clear() { rects.clear(); }

    bool Empty() const { return rects.empty(); }
    const std::vector<SDL_Rect>& Rectangles() const { return rects; }
    // Pixels covered; the rectangles do not overlap.
    long long Area() const;
    bool CoversAll() const;
    // The union's bounding box.
    SDL_Rect Bounds() const;

private:
    SDL_Rect output;
    std::vector<SDL_Rect> rects;
};

}
