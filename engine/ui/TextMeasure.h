#pragma once

#include "engine/render/TextLayout.h"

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
    // Installs the measure of a label laid out with a front end's fonts: `height` is the height
    // in pixels of a text laid out under the label's options. Where nothing could be laid out (no
    // font files) the estimate stands in, as nothing is drawn either.
    static void InstallLayout(std::function<int(std::string_view text, const TextLayout::Options& options)> height);
    static void Remove();
    // Changes whenever the measure is installed or removed, so that sized rectangles can redo it.
    static unsigned Generation();

    static float Height(const Text& text, float wrapWidth);
    static float Estimate(std::string_view plainText, float fontSize, bool bold, float wrapWidth);
};

}
