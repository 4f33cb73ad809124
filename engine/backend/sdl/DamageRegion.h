/*
 * Wraps the engine's damage region and keeps a converted copy of its rectangles, so that SDL code
 * can read them as a ready array. All region logic stays in the wrapped object; each change goes
 * there first and the copy is then rebuilt.
 */
#pragma once

#include "engine/render/DamageRegion.h"

#include <SDL.h>

#include <vector>

namespace Engine::Sdl {

// The runtime's DamageRegion in SDL's rectangles, for the code that hands it to SDL.
class DamageRegion {
public:
    static constexpr std::size_t MAX_RECTANGLES = Engine::DamageRegion::MAX_RECTANGLES;

    explicit DamageRegion(SDL_Rect output = { 0, 0, 0, 0 })
        : region(FromSdl(output)) { }
    explicit DamageRegion(const Engine::DamageRegion& region)
        : region(region) { Refresh(); }

    void Add(const SDL_Rect& rect)
    {
        region.Add(FromSdl(rect));
        Refresh();
    }
    void AddAll()
    {
        region.AddAll();
        Refresh();
    }

    bool Empty() const { return region.Empty(); }
    // The reference stays valid as long as this object, but its contents change with the next Add
    // or AddAll.
    const std::vector<SDL_Rect>& Rectangles() const { return rects; }
    long long Area() const { return region.Area(); }
    bool CoversAll() const { return region.CoversAll(); }
    SDL_Rect Bounds() const { return ToSdl(region.Bounds()); }

    static PixelRect FromSdl(const SDL_Rect& rect) { return { rect.x, rect.y, rect.w, rect.h }; }
    static SDL_Rect ToSdl(const PixelRect& rect) { return { rect.x, rect.y, rect.w, rect.h }; }

private:
    // Rebuilt whole, since an added rectangle need not simply be appended to the region's list.
    void Refresh()
    {
        rects.clear();
        for (const PixelRect& rect : region.Rectangles())
            rects.push_back(ToSdl(rect));
    }

    Engine::DamageRegion region;
    std::vector<SDL_Rect> rects;
};

}
