#include "engine/backend/sdl/FontLibrary.h"

#include "engine/core/Log.h"

#include <algorithm>
#include <cstdlib>

#ifndef KELVARA_FONT_DIR
#define KELVARA_FONT_DIR "/usr/share/fonts/truetype/dejavu"
#endif

namespace Engine::Sdl {

namespace {

const char* FileOf(FontStyle style)
{
    switch (style) {
    case FontStyle::Bold:
        return "DejaVuSans-Bold.ttf";
    case FontStyle::Italic:
        return "DejaVuSans-Oblique.ttf";
    case FontStyle::BoldItalic:
        return "DejaVuSans-BoldOblique.ttf";
    case FontStyle::Regular:
        break;
    }
    return "DejaVuSans.ttf";
}

}

FontLibrary::FontLibrary() = default;

FontLibrary::~FontLibrary()
{
    for (TTF_Font* font : opened)
        TTF_CloseFont(font);
}

std::filesystem::path FontLibrary::Folder()
{
    if (const char* folder = std::getenv("KELVARA_FONT_DIR"); folder && *folder)
        return folder;
    return KELVARA_FONT_DIR;
}

TTF_Font* FontLibrary::Get(int pixelSize, FontStyle style)
{
    pixelSize = std::clamp(pixelSize, 1, 512);
    auto key = std::make_pair(pixelSize, style);
    if (auto found = fonts.find(key); found != fonts.end())
        return found->second;
    auto file = Folder() / FileOf(style);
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
