#pragma once

#include "engine/render/DrawList.h"
#include "engine/render/ShapeBatch.h"
#include "engine/render/Viewport.h"

#include <cstdint>

namespace Engine {

class InputField;
class SceneObject;

// What a component's Draw hooks get: the frame's list to emit into, and the object being drawn,
// placed on the output.
class DrawContext {
public:
    // Shapes cover the pixels their edges touch, and a GPU renderer adds a fringe: the room an
    // item's bounds leave around every outline.
    static constexpr float EDGE_MARGIN = ShapeBatch::FRINGE + 1;
    // How much a widget that takes no input fades.
    static constexpr float DISABLED_ALPHA = 0.5f;

    DrawContext(DrawList& list, const Viewport& viewport, TextShaper& texts, const InputField* focused)
        : list(list), viewport(viewport), texts(texts), focused(focused)
    {
    }

    DrawList& list;
    const Viewport& viewport;
    TextShaper& texts;
    // The input field that has the text focus, if any.
    const InputField* focused;

    // The object being drawn: its rectangle on the output, the output pixels of one canvas unit
    // at its scale, the alpha of the canvas groups above it (`widgetAlpha` also fades a widget
    // that takes no input), and the clip of the scroll views above it.
    const SceneObject* object = nullptr;
    Rect area;
    float unitScale = 1;
    float alpha = 1;
    float widgetAlpha = 1;
    PixelRect clip;
    // Whether the rectangle meets the clip; what draws inside its rectangle draws nothing else.
    bool onScreen = false;

    // Starts an item of `source` (see DrawList::Begin) within the object's clip.
    DrawItem& Begin(const Component& source, std::uint8_t part, const Rect& bounds, std::uint64_t state)
    {
        return list.Begin(source, part, clip, PixelRect::Covering(bounds), state);
    }

    static Rect Inflated(const Rect& rect, float margin) { return { rect.x - margin, rect.y - margin, rect.width + 2 * margin, rect.height + 2 * margin }; }
};

}
