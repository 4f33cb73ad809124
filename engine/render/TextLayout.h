#pragma once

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
// spaces, and a word longer than a line breaks between characters. A run is drawn by one font of
// the fallback chain (FontChain): each character goes to the first font that has its glyph. Runs
// of a right-to-left script (Arabic, Hebrew) are shaped right to left and, with the numbers that
// follow them, placed in reverse order on their line.
class TextLayout {
public:
    struct Run {
        std::string text;
        FontStyle style = FontStyle::Regular;
        int x = 0;
        int width = 0;
        // The place in the fallback chain of the font that draws the run.
        int face = 0;
        // Shaped right to left, in the script `script` names ("Arab", "Hebr"; empty otherwise).
        bool rightToLeft = false;
        std::string_view script;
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

    // What the layout asks of the fonts that will draw it.
    class Fonts {
    public:
        virtual ~Fonts() = default;
        // The width of a run in its font, style and direction, in pixels (zero when it cannot be
        // measured).
        virtual int Measure(const Run& run) = 0;
        // The place in the chain of the first font with a glyph for `c` in `style`; 0 (the first
        // font, which then draws its missing-glyph box) when none has one.
        virtual int FaceOf(char32_t c, FontStyle style) = 0;
    };

    // Lays out `text` with `fonts`, whose lines are `lineSkip` apart and `lineHeight` tall.
    static TextLayout Build(Fonts& fonts, int lineSkip, int lineHeight, std::string_view text, const Options& options);

    std::vector<Line> lines;
    // Distance between the tops of two lines, and the height of one line.
    int lineSkip = 0;
    int lineHeight = 0;

    int Width() const;
    int Height() const;
    bool Empty() const;
};

}
