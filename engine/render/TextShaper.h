#pragma once

#include <string>
#include <string_view>

namespace Engine {

enum class HorizontalAlign { Left,
    Center,
    Right };

// A label's text as it is laid out: everything that changes its pixels but the colour.
struct TextKey {
    std::string_view text;
    bool rich = false;
    bool bold = false;
    int pixelSize = 40;
    // Zero: no wrapping.
    int wrapWidth = 0;
    HorizontalAlign align = HorizontalAlign::Left;
};

// Where a line of `lineWidth` starts in a block of `blockWidth` under `align`.
inline int LineOffset(int blockWidth, int lineWidth, HorizontalAlign align)
{
    switch (align) {
    case HorizontalAlign::Center:
        return (blockWidth - lineWidth) / 2;
    case HorizontalAlign::Right:
        return blockWidth - lineWidth;
    case HorizontalAlign::Left:
        break;
    }
    return 0;
}

// `key` as one string for a cache of laid-out texts, written into `out` so that a lookup reuses
// its buffer.
inline void CacheKeyOf(const TextKey& key, std::string& out)
{
    out.assign(key.text);
    out += '\x1f';
    out += std::to_string(key.pixelSize) + ',' + std::to_string(key.wrapWidth) + ',' + char('0' + int(key.align)) + (key.rich ? 'r' : 'p') + (key.bold ? 'b' : 'n');
}

// The size of a laid-out block of text in output pixels, and what a caret needs to know of its
// last line.
struct TextBlockSize {
    int width = 0;
    int height = 0;
    int lineHeight = 0;
    int lineSkip = 0;
    int lineCount = 0;
    // Where the last line ends inside the block.
    int lastLineEnd = 0;
    // False when nothing shows (an empty text, or no font).
    bool drawable = false;
};

// Lays text out for the draw list, with the fonts that will draw it: each backend that executes
// the list brings its own (the window's text textures, the software canvas's glyph bitmaps).
class TextShaper {
public:
    virtual ~TextShaper() = default;
    virtual TextBlockSize Measure(const TextKey& key) = 0;
};

}
