#include "engine/render/GlyphTextMeasure.h"

#include "engine/render/FontSet.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextMeasure.h"

#include <cmath>

namespace Engine {

std::unique_ptr<GlyphTextMeasure> GlyphTextMeasure::Install()
{
    std::unique_ptr<GlyphTextMeasure> measure(new GlyphTextMeasure());
    measure->fonts = std::make_unique<FontSet>();
    FontSet* fonts = measure->fonts.get();
    TextMeasure::Install([fonts](const Text& text, float wrapWidth) {
        TextLayout::Options options;
        options.rich = text.richText;
        options.bold = text.bold;
        options.pixelSize = int(std::lround(text.fontSize));
        options.wrapWidth = text.wrap ? int(std::floor(wrapWidth)) : 0;
        float height = float(fonts->Layout(text.text, options).Height());
        // Without the font files nothing is drawn either; the estimate keeps the size sensible.
        if (height <= 0 && !text.text.empty())
            return TextMeasure::Estimate(text.PlainText(), text.fontSize, text.bold, float(options.wrapWidth));
        return height;
    });
    return measure;
}

GlyphTextMeasure::~GlyphTextMeasure()
{
    TextMeasure::Remove();
    fonts.reset();
}

}
