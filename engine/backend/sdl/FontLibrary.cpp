/*
 * Opens fonts of the fallback chain on demand and answers the text layout's questions: which font
 * has a character, and how wide a run is. Both answers go through Get at the current layout size,
 * so that size must be set before a layout starts. Opened fonts are shared by all callers, which
 * is why direction and script are set only for the life of a Shaping object.
 */
#include "engine/backend/sdl/FontLibrary.h"

#include "engine/core/Log.h"

#include <algorithm>

namespace Engine::Sdl {

FontLibrary::FontLibrary() = default;

FontLibrary::~FontLibrary()
{
    // Closes from this list and not from the cache, where one font can stand under several styles
    // after a fallback.
    for (TTF_Font* font : opened)
        TTF_CloseFont(font);
}

TTF_Font* FontLibrary::Get(int pixelSize, FontStyle style, int place)
{
    pixelSize = std::clamp(pixelSize, 1, 512);
    auto key = std::make_tuple(pixelSize, style, place);
    if (auto found = fonts.find(key); found != fonts.end())
        return found->second;
    FontChain::Face face = FontChain::FaceOf(place, style);
    TTF_Font* font = TTF_OpenFontIndex(face.file.string().c_str(), pixelSize, face.index);
    if (font)
        opened.push_back(font);
    // Falls back one style at a time: bold italic tries bold, which in turn tries regular.
    if (!font && style != FontStyle::Regular)
        font = Get(pixelSize, style == FontStyle::BoldItalic ? FontStyle::Bold : FontStyle::Regular, place);
    if (!font && !reported[std::size_t(place)][std::size_t(style)]) {
        reported[std::size_t(place)][std::size_t(style)] = true;
        std::string why = "cannot open the font " + face.file.string() + ": " + TTF_GetError();
        if (place > 0)
            Log::Warning(why + " (" + FontChain::PackageOf(place) + "): its characters are drawn as the first font's boxes");
        else
            Log::Error(why);
    }
    // A failure is stored too, as null, so the file is not tried again for the same key.
    fonts[key] = font;
    return font;
}

int FontLibrary::FaceOf(char32_t c, FontStyle style)
{
    auto& known = faces[std::size_t(style)];
    if (auto found = known.find(c); found != known.end())
        return found->second;
    // When no font has the character, the first font stays the answer.
    int place = 0;
    for (int candidate = 0; candidate < FontChain::SIZE; ++candidate) {
        TTF_Font* font = Get(layoutSize, style, candidate);
        if (font && TTF_GlyphIsProvided32(font, Uint32(c))) {
            place = candidate;
            break;
        }
    }
    known.emplace(c, place);
    return place;
}

int FontLibrary::Measure(const Engine::TextLayout::Run& run)
{
    TTF_Font* font = Get(layoutSize, run.style, run.face);
    if (!font)
        return 0;
    Shaping shaping(font, run);
    int width = 0, height = 0;
    return TTF_SizeUTF8(font, run.text.c_str(), &width, &height) == 0 ? width : 0;
}

FontLibrary::Shaping::Shaping(TTF_Font* font, const Engine::TextLayout::Run& run)
    : font(font)
    , changed(run.rightToLeft)
{
    if (!changed)
        return;
    TTF_SetFontDirection(font, TTF_DIRECTION_RTL);
    // The copy guarantees the terminating null that the C call needs.
    std::string script(run.script);
    TTF_SetFontScriptName(font, script.c_str());
}

FontLibrary::Shaping::~Shaping()
{
    if (!changed)
        return;
    TTF_SetFontDirection(font, TTF_DIRECTION_LTR);
    // The script SDL2_ttf starts with: none.
    TTF_SetFontScriptName(font, "Zzzz");
}

}
