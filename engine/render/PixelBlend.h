#pragma once

#include "engine/render/Rgba.h"

#include <cstdint>

// The arithmetic of SDL2's software renderer (2.26) on 32-bit ARGB pixels, so that the runtime's
// canvas and SDL's give the same bytes: tests compare them pixel for pixel.
namespace Engine::PixelBlend {

inline std::uint32_t Pack(unsigned a, unsigned r, unsigned g, unsigned b) { return a << 24 | r << 16 | g << 8 | b; }
inline std::uint32_t Pack(Rgba color) { return Pack(color.a, color.r, color.g, color.b); }

// A blended fill (SDL_BlendFillRect): the colour premultiplied, then over the pixel.
inline std::uint32_t Fill(std::uint32_t pixel, Rgba color)
{
    unsigned a = color.a, keep = 255 - a;
    auto channel = [&](int shift, unsigned value) { return keep * ((pixel >> shift) & 0xff) / 255 + value * a / 255; };
    return Pack(keep * (pixel >> 24) / 255 + a, channel(16, color.r), channel(8, color.g), channel(0, color.b));
}

// A copy with per-pixel alpha and no tint: SDL's vectorised blitter, which weighs in 256ths and
// takes the source's alpha channel as opaque.
inline std::uint32_t Over(std::uint32_t pixel, std::uint32_t source)
{
    unsigned sa = source >> 24;
    if (sa == 0)
        return pixel;
    if (sa == 255)
        return source;
    auto channel = [&](int shift, unsigned value) { return ((value * sa) >> 8) + ((((pixel >> shift) & 0xff) * (255 - sa)) >> 8); };
    return Pack(channel(24, 255), channel(16, (source >> 16) & 0xff), channel(8, (source >> 8) & 0xff), channel(0, source & 0xff));
}

// A copy with per-pixel alpha tinted by a colour and an alpha (SDL's generic blitter): the
// tint applies only where it is not white, the alpha only where it is not opaque.
inline std::uint32_t TintedOver(std::uint32_t pixel, std::uint32_t source, Rgba tint)
{
    unsigned sa = source >> 24, sr = (source >> 16) & 0xff, sg = (source >> 8) & 0xff, sb = source & 0xff;
    if ((tint.r & tint.g & tint.b) != 255) {
        sr = sr * tint.r / 255;
        sg = sg * tint.g / 255;
        sb = sb * tint.b / 255;
    }
    if (tint.a != 255)
        sa = sa * tint.a / 255;
    if (sa < 255) {
        sr = sr * sa / 255;
        sg = sg * sa / 255;
        sb = sb * sa / 255;
    }
    unsigned keep = 255 - sa;
    return Pack(sa + keep * (pixel >> 24) / 255, sr + keep * ((pixel >> 16) & 0xff) / 255, sg + keep * ((pixel >> 8) & 0xff) / 255, sb + keep * (pixel & 0xff) / 255);
}

}
