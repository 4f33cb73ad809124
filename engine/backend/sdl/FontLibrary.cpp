#include "engine/backend/sdl/FontLibrary.h"

#include "engine/core/Log.h"
#include "engine/render/FontSet.h"

#include <algorithm>

namespace Engine::Sdl {

FontLibrary::FontLibrary() = default;

FontLibrary::~FontLibrary()
{
    for (TTF_Font* font : opened)
        TTF_CloseFont(font);
}

TTF_Font* FontLibrary::Get(int pixelSize, FontStyle style)
{
    pixelSize = std::clamp(pixelSize, 1, 512);
    auto key = std::make_pair(pixelSize, style);
    if (auto found = fonts.find(key); found != fonts.end())
        return found->second;
    auto file = FontSet::FileOf(style);
    TTF_Font* font = TTF_OpenFont(file.string().c_str(), pixelSize);
    if (font)
        opened.push_back(font);
    if (!font && style != FontStyle::Regular)
        font = Get(pixelSize, style == FontStyle::BoldItalic ? FontStyle::Bold : FontStyle::Regular);
    if (!font && !reported[int(style)]) {
        reported[int(style)] = true;
        Log::Error("cannot open the font " + file.string() + ": " + TTF_GetError());
    }
    fonts[key] = font;
    return font;
}

}
