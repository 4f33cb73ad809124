#pragma once

#include "engine/backend/sdl/FontLibrary.h"

#include <string>
#include <string_view>
#include <vector>

namespace Engine::Sdl {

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

    static TextLayout Build(FontLibrary& fonts, std::string_view text, const Options& options);

    std::vector<Line> lines;
    // Distance between the tops of two lines, and the height of one line.
    int lineSkip = 0;
    int lineHeight = 0;

    int Width() const;
    int Height() const;
    bool Empty() const;
};

}
