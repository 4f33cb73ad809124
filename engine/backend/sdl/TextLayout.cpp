#include "engine/backend/sdl/TextLayout.h"

namespace Engine::Sdl {

TextLayout TextLayout::Build(FontLibrary& fonts, std::string_view text, const Options& options)
{
    int lineSkip = 0, lineHeight = 0;
    if (TTF_Font* font = fonts.Get(options.pixelSize, StyleOf(options.bold, false))) {
        lineSkip = TTF_FontLineSkip(font);
        lineHeight = TTF_FontHeight(font);
    }
    auto measure = [&](const std::string& run, FontStyle style) {
        TTF_Font* font = fonts.Get(options.pixelSize, style);
        int width = 0, height = 0;
        if (!font || TTF_SizeUTF8(font, run.c_str(), &width, &height) != 0)
            return 0;
        return width;
    };
    TextLayout layout;
    static_cast<Engine::TextLayout&>(layout) = Engine::TextLayout::Build(measure, lineSkip, lineHeight, text, options);
    return layout;
}

}
