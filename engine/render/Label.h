#pragma once

#include "engine/render/DrawContext.h"
#include "engine/scene/Math.h"

#include <cstdint>
#include <string_view>

namespace Engine {

enum class TextAlignment;

// A block of text placed in a rectangle by its alignment, with a caret at its end while it is
// edited: what labels and input fields draw.
struct Label {
    std::string_view text;
    float fontSize = 40;
    bool bold = false;
    bool rich = false;
    bool wrap = true;
    TextAlignment alignment {};
    Color color;

    // Emits the label as an item of `source` (nothing when it shows nothing).
    void Draw(DrawContext& context, const Component& source, std::uint8_t part, const Rect& area, float alpha, bool caret) const;
};

}
