#pragma once

#include "engine/scene/Math.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace Engine {

// A colour of 8-bit channels, not premultiplied, as drawing commands carry it.
struct Rgba {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    std::uint8_t a = 0;

    bool operator==(const Rgba&) const = default;

    static std::uint8_t ToByte(float value) { return std::uint8_t(std::lround(std::clamp(value, 0.0f, 1.0f) * 255)); }
    // A widget's colour with the alpha of the canvas groups above it.
    static Rgba From(const Color& color, float alpha) { return { ToByte(color.r), ToByte(color.g), ToByte(color.b), ToByte(color.a * alpha) }; }

    Rgba Faded(float alpha) const { return { r, g, b, std::uint8_t(std::lround(float(a) * std::clamp(alpha, 0.0f, 1.0f))) }; }
    std::uint32_t Packed() const { return std::uint32_t(r) | std::uint32_t(g) << 8 | std::uint32_t(b) << 16 | std::uint32_t(a) << 24; }
};

}
