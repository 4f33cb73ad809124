#pragma once

#include <functional>
#include <string_view>

namespace Engine {

class Text;

// How tall a label's text is once laid out at a given width, in the label's own units. The front
// end that draws text installs the real measure (its fonts and line breaking); without one, or
// before it is installed, an estimate from the character count stands in, on the generous side
// so that a rectangle sized by it still holds the whole text.
class TextMeasure {
public:
    using Measurer = std::function<float(const Text& text, float wrapWidth)>;

    static void Install(Measurer measurer);
    static void Remove();
    // Changes whenever the measure is installed or removed, so that sized rectangles can redo it.
    static unsigned Generation();

    static float Height(const Text& text, float wrapWidth);
    static float Estimate(std::string_view plainText, float fontSize, bool bold, float wrapWidth);
};

}
