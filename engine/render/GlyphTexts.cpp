/*
 * Renders a label into a block of ARGB pixels and keeps it, so that measuring and drawing share
 * one result. Get finds the block by its key text or has Render make it: lay out the text, then
 * blend each run's coverage in, line by line. Blocks are not removed while the object lives, so a
 * reference from Get stays valid as the map grows.
 */
#include "engine/render/GlyphTexts.h"

#include "engine/render/PixelBlend.h"

#include <algorithm>

namespace Engine {

namespace {

// Limits the pixel buffer only: a 10000 pixel wide text keeps that in `size`, while pixelWidth is
// 8192 and the rest is cut off.
constexpr int MAX_SIDE = 8192;

}

const GlyphTexts::Block& GlyphTexts::Get(const TextKey& key)
{
    CacheKeyOf(key, keyText);
    auto found = blocks.find(keyText);
    if (found == blocks.end())
        found = blocks.emplace(keyText, Render(key)).first;
    return found->second;
}

GlyphTexts::Block GlyphTexts::Render(const TextKey& key)
{
    TextLayout layout = fonts.Layout(key.text, { key.rich, key.bold, key.pixelSize, key.wrapWidth });
    Block block;
    TextBlockSize& size = block.size;
    size.lineHeight = layout.lineHeight;
    size.lineSkip = layout.lineSkip;
    size.lineCount = int(layout.lines.size());
    size.width = layout.Width();
    size.height = layout.Height();
    if (!layout.lines.empty())
        size.lastLineEnd = LineOffset(size.width, layout.lines.back().width, key.align) + layout.lines.back().width;
    // Text with nothing to draw still returns its line metrics, but has no pixels and does not get
    // `drawable` set.
    if (layout.Empty() || size.width <= 0 || size.height <= 0)
        return block;

    int width = std::min(size.width, MAX_SIDE), height = std::min(size.height, MAX_SIDE);
    block.pixelWidth = width;
    block.pixelHeight = height;
    // White with no coverage, so that blending glyphs in keeps their edges white, not grey.
    block.pixels.assign(std::size_t(width) * std::size_t(height), 0x00ffffffu);
    for (std::size_t i = 0; i < layout.lines.size(); ++i) {
        const auto& line = layout.lines[i];
        int y = int(i) * layout.lineSkip;
        if (y >= height)
            break;
        // Aligned within the full width, not the cut one, so that a line keeps its place when the
        // block is cropped.
        int x = LineOffset(size.width, line.width, key.align);
        for (const auto& run : line.runs) {
            Font* font = fonts.Get(key.pixelSize, run.style, run.face);
            if (!font || run.text.empty())
                continue;
            Font::Coverage glyphs = font->Render(run.text, { run.rightToLeft, run.script });
            int left = x + run.x;
            // A fallback font's run sits on the first font's baseline.
            Font* first = fonts.Get(key.pixelSize, run.style);
            // With ascents of 38 for the first font and 35 for the fallback, the run starts 3
            // pixels lower and the baselines meet.
            int top = y + (first ? first->Ascent() - font->Ascent() : 0);
            for (int row = 0; row < glyphs.size.height; ++row) {
                int targetY = top + row;
                if (targetY < 0 || targetY >= height)
                    continue;
                for (int column = 0; column < glyphs.size.width; ++column) {
                    int targetX = left + column;
                    if (targetX < 0 || targetX >= width)
                        continue;
                    // Coverage becomes the alpha of a white pixel: 0x80 gives 0x80ffffff.
                    std::uint32_t source = std::uint32_t(glyphs.alpha[std::size_t(row) * std::size_t(glyphs.size.width) + std::size_t(column)]) << 24 | 0x00ffffffu;
                    std::uint32_t& pixel = block.pixels[std::size_t(targetY) * std::size_t(width) + std::size_t(targetX)];
                    pixel = PixelBlend::Over(pixel, source);
                }
            }
        }
    }
    size.drawable = true;
    return block;
}

}
