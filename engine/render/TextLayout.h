#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace Engine {

enum class FontStyle { Regular,
    Bold,
    Italic,
    BoldItalic };

inline FontStyle StyleOf(bool bold, bool italic)
{
    if (bold)
        return italic ? FontStyle::BoldItalic : FontStyle::Bold;
    return italic ? FontStyle::Italic : FontStyle::Regular;
}

// A label's text broken into lines of styled runs, measured in pixels. Understands "\n" and, in
// rich text, <b>, <i> and <br>; other tags stay as written. With a wrap width, lines break at
// spaces, and a word longer than a line breaks between characters.
class TextLayout {
public:
    struct Run {
        std::string text;
        FontStyle style = FontStyle::Regular;
        int x = 0;
        int width = 0;
    };
    struct Line {
        std::vector<Run> runs;
        int width = 0;
    };

    struct Options {
        bool rich = false;
        bool bold = false;
        int pixelSize = 40;
        // Zero or less: no wrapping.
        int wrapWidth = 0;
    };

    // The width of a run of text in a style, in pixels (zero when it cannot be measured).
    using Measurer = std::function<int(const std::string& text, FontStyle style)>;

    // Lays out `text` with the fonts behind `measure`, whose lines are `lineSkip` apart and
    // `lineHeight` tall.
    static TextLayout Build(const Measurer& measure, int lineSkip, int lineHeight, std::string_view text, const Options& options);

    std::vector<Line> lines;
    // Distance between the tops of two lines, and the height of one line.
    int lineSkip = 0;
    int lineHeight = 0;

    int Width() const;
    int Height() const;
    bool Empty() const;
};

}
