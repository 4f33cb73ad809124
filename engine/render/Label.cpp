/*
 * Places a block of text in a rectangle and lists it as one item, with a caret bar when it is
 * being edited. The alignment is split into a horizontal and a vertical part, the text is measured
 * through the context's shaper, and both together give a whole-pixel target. What shapes the
 * picture goes into a fingerprint that accompanies the item. The item is begun first, with bounds
 * holding text and caret, and its commands are added after that.
 */
#include "engine/render/Label.h"

#include "engine/render/Fingerprint.h"
#include "engine/scene/Time.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Text.h"

#include <algorithm>
#include <cmath>

namespace Engine {

namespace {

HorizontalAlign HorizontalOf(TextAlignment alignment)
{
    switch (alignment) {
    case TextAlignment::TopLeft:
    case TextAlignment::Left:
    case TextAlignment::BottomLeft:
        return HorizontalAlign::Left;
    case TextAlignment::TopRight:
    case TextAlignment::Right:
    case TextAlignment::BottomRight:
        return HorizontalAlign::Right;
    default:
        return HorizontalAlign::Center;
    }
}

// 0 top, 1 middle, 2 bottom.
int VerticalOf(TextAlignment alignment)
{
    switch (alignment) {
    case TextAlignment::TopLeft:
    case TextAlignment::Top:
    case TextAlignment::TopRight:
        return 0;
    case TextAlignment::BottomLeft:
    case TextAlignment::Bottom:
    case TextAlignment::BottomRight:
        return 2;
    default:
        return 1;
    }
}

}

void Label::Draw(DrawContext& context, const Component& source, std::uint8_t part, const Rect& area, float alpha, bool caret) const
{
    Rgba shown = Rgba::From(color, alpha);
    // An empty text goes on when a caret is wanted, so that an empty field being edited still
    // shows one.
    if ((text.empty() && !caret) || shown.a == 0)
        return;
    // A font size of 40 at a unit scale of 0.5 gives 20 pixels; a size that rounds to 0 draws
    // nothing.
    int pixelSize = int(std::lround(fontSize * context.unitScale));
    if (pixelSize < 1)
        return;
    HorizontalAlign horizontal = HorizontalOf(alignment);
    // Zero stands for no wrapping, which is also the answer for an area narrower than a pixel.
    int wrapWidth = wrap && area.width >= 1 ? int(area.width) : 0;
    TextKey key { text, rich, bold, pixelSize, wrapWidth, horizontal };
    TextBlockSize block = context.texts.Measure(key);

    float x = area.x;
    if (horizontal == HorizontalAlign::Center)
        x = area.x + (area.width - float(block.width)) / 2;
    else if (horizontal == HorizontalAlign::Right)
        x = area.x + area.width - float(block.width);
    int vertical = VerticalOf(alignment);
    float y = vertical == 0 ? area.y : vertical == 1 ? area.y + (area.height - float(block.height)) / 2
                                                     : area.y + area.height - float(block.height);
    // At 20 pixels the 7% would be 1.4, so the caret is 2 wide; at 40 pixels it is 2.8.
    float caretWidth = std::max(2.0f, float(pixelSize) * 0.07f);
    // Text being edited that no longer fits shows its end, where the caret is.
    if (caret && float(block.width) + caretWidth > area.width)
        x = area.x + area.width - float(block.width) - 2 * caretWidth;
    PixelRect target { int(std::lround(x)), int(std::lround(y)), block.width, block.height };

    bool caretShown = caret && InputField::CaretShown(Time::time);
    Rect caretRect;
    if (caretShown) {
        float caretX = float(target.x) + float(block.lastLineEnd);
        // Without a drawable block there is no line end to follow, so the caret stands where the
        // alignment would put an empty line.
        if (!block.drawable)
            caretX = horizontal == HorizontalAlign::Left ? area.x : horizontal == HorizontalAlign::Right ? area.x + area.width - caretWidth
                                                                                                         : area.Center().x;
        // The top of the last line: three lines with a skip of 24 put it 48 below the block's top.
        // The maximum guards a block of no lines.
        float caretY = float(target.y) + float(std::max(0, block.lineCount - 1) * block.lineSkip);
        if (!block.drawable)
            caretY = vertical == 0 ? area.y : vertical == 1 ? area.y + (area.height - float(block.lineHeight)) / 2
                                                            : area.y + area.height - float(block.lineHeight);
        caretRect = { caretX + 1, caretY, caretWidth, float(block.lineHeight) };
    }

    // Starts empty when there is no drawable text; Union ignores an empty box, so the caret alone
    // then sets the bounds.
    PixelRect bounds = block.drawable ? target : PixelRect {};
    if (caretShown)
        bounds = Union(bounds, PixelRect::Covering(DrawContext::Inflated(caretRect, DrawContext::EDGE_MARGIN)));
    Fingerprint state;
    // The caret's blink state is part of the value, so a blink changes the fingerprint although
    // the text stays the same.
    state.Add(text).Add(rich).Add(bold).Add(pixelSize).Add(wrapWidth).Add(horizontal).Add(shown).Add(target).Add(caretShown).Add(caretRect);
    context.list.Begin(source, part, context.clip, bounds, state.Value());
    if (block.drawable)
        context.list.AddText({ key, target }, shown);
    if (caretShown)
        context.list.AddRect(caretRect, shown);
}

}
