#pragma once

#include "engine/render/PixelRect.h"
#include "engine/render/Rgba.h"
#include "engine/scene/Math.h"

#include <bit>
#include <cstdint>
#include <functional>
#include <string_view>
#include <type_traits>

namespace Engine {

// A 64-bit hash of the values that decide a draw item's pixels. Two frames whose items hash alike
// are taken to look alike, so a widget adds every value its drawing reads.
class Fingerprint {
public:
    Fingerprint& Add(std::uint64_t value)
    {
        hash ^= value + 0x9e3779b97f4a7c15ull + (hash << 6) + (hash >> 2);
        hash *= 0xff51afd7ed558ccdull;
        return *this;
    }
    Fingerprint& Add(float value) { return Add(std::uint64_t(std::bit_cast<std::uint32_t>(value))); }
    Fingerprint& Add(int value) { return Add(std::uint64_t(std::uint32_t(value))); }
    Fingerprint& Add(bool value) { return Add(std::uint64_t(value)); }
    Fingerprint& Add(std::string_view text) { return Add(std::uint64_t(std::hash<std::string_view>()(text))).Add(std::uint64_t(text.size())); }
    Fingerprint& Add(Vector2 value) { return Add(value.x).Add(value.y); }
    Fingerprint& Add(const Rect& rect) { return Add(rect.x).Add(rect.y).Add(rect.width).Add(rect.height); }
    Fingerprint& Add(const PixelRect& rect) { return Add(rect.x).Add(rect.y).Add(rect.w).Add(rect.h); }
    Fingerprint& Add(Rgba color) { return Add(std::uint64_t(color.Packed())); }
    template<typename Enum>
    requires std::is_enum_v<Enum>
        Fingerprint& Add(Enum value) { return Add(std::uint64_t(value)); }

    std::uint64_t Value() const { return hash; }

private:
    std::uint64_t hash = 0xcbf29ce484222325ull;
};

}
