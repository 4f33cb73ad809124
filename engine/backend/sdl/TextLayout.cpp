/*
 * Takes the line metrics from the font of the requested size and weight, or zeros without one, and
 * lets the shared line breaker fill the base part of the result.
 */
#include "engine/backend/sdl/TextLayout.h"

namespace Engine::Sdl {

TextLayout TextLayout::Build(FontLibrary& fonts, std::string_view text, const Options& options)
{
    int lineSkip = 0, lineHeight = 0;
    if (TTF_Font* font = fonts.Get(options.pixelSize, StyleOf(options.bold, false))) {
        lineSkip = TTF_FontLineSkip(font);
        lineHeight = TTF_FontHeight(font);
    }
    fonts.SetLayoutSize(options.pixelSize);
    TextLayout layout;
    static_cast<Engine::TextLayout&>(layout) = Engine::TextLayout::Build(fonts, lineSkip, lineHeight, text, options);
    return layout;
}

}
