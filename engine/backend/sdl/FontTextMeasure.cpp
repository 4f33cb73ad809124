/*
 * Gives labels their height by laying the text out with real fonts. Install opens the libraries,
 * then registers a callback that builds a TextLayout and returns its height, or an estimate when
 * that height is zero. The destructor withdraws the callback.
 */
#include "engine/backend/sdl/FontTextMeasure.h"

#include "engine/backend/sdl/FontLibrary.h"
#include "engine/backend/sdl/SdlLibraries.h"
#include "engine/backend/sdl/TextLayout.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextMeasure.h"

#include <cmath>

namespace Engine::Sdl {

Result<std::unique_ptr<FontTextMeasure>> FontTextMeasure::Install()
{
    auto libraries = KELVARA_TRY(SdlLibraries::Open(0));
    std::unique_ptr<FontTextMeasure> measure(new FontTextMeasure());
    measure->libraries = std::make_unique<SdlLibraries>(std::move(libraries));
    measure->fonts = std::make_unique<FontLibrary>();
    // The callback keeps this bare pointer, so it must be removed before the fonts are destroyed.
    FontLibrary* fonts = measure->fonts.get();
    TextMeasure::Install([fonts](const Text& text, float wrapWidth) {
        TextLayout::Options options;
        options.rich = text.richText;
        options.bold = text.bold;
        options.pixelSize = int(std::lround(text.fontSize));
        // Rounded down, so that lines broken at this width fit the real one: 300.7 becomes 300.
        // Zero stands for no wrapping.
        options.wrapWidth = text.wrap ? int(std::floor(wrapWidth)) : 0;
        float height = float(TextLayout::Build(*fonts, text.text, options).Height());
        // Without the font files nothing is drawn either; the estimate keeps the size sensible.
        if (height <= 0 && !text.text.empty())
            return TextMeasure::Estimate(text.PlainText(), text.fontSize, text.bold, float(options.wrapWidth));
        return height;
    });
    return measure;
}

FontTextMeasure::~FontTextMeasure()
{
    // The order matters: the callback uses the fonts, and closing the fonts needs SDL_ttf still
    // running.
    TextMeasure::Remove();
    fonts.reset();
    libraries.reset();
}

}
