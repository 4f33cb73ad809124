/*
 * Opens fonts on demand and decides which font of the chain draws a character. Layout records the
 * pixel size in `layoutSize` and passes this object to TextLayout::Build as its source of fonts;
 * FaceOf and Measure take no size and read that field. Both fetch fonts through Get, which caches
 * by size, style and place.
 */
#include "engine/render/FontSet.h"

#include "engine/core/Log.h"

#include <algorithm>
#include <cstdlib>

#ifndef KELVARA_FONT_DIR
#define KELVARA_FONT_DIR "/usr/share/fonts/truetype/dejavu"
#endif

namespace Engine {

std::filesystem::path FontSet::FileOf(FontStyle style)
{
    switch (style) {
    case FontStyle::Bold:
        return Folder() / "DejaVuSans-Bold.ttf";
    case FontStyle::Italic:
        return Folder() / "DejaVuSans-Oblique.ttf";
    case FontStyle::BoldItalic:
        return Folder() / "DejaVuSans-BoldOblique.ttf";
    case FontStyle::Regular:
        break;
    }
    return Folder() / "DejaVuSans.ttf";
}

std::filesystem::path FontSet::Folder()
{
    if (const char* folder = std::getenv("KELVARA_FONT_DIR"); folder && *folder)
        return folder;
    return KELVARA_FONT_DIR;
}

Font* FontSet::Get(int pixelSize, FontStyle style, int place)
{
    // Clamped before the key is made, so that sizes 0 and 1 share one entry.
    pixelSize = std::clamp(pixelSize, 1, 512);
    auto key = std::make_tuple(pixelSize, style, place);
    if (auto found = fonts.find(key); found != fonts.end())
        return found->second;
    FontChain::Face face = FontChain::FaceOf(place, style);
    auto font = Font::Open(face.file, pixelSize, face.index);
    Font* chosen = nullptr;
    if (font) {
        chosen = font->get();
        // `opened` owns the font, while `fonts` holds plain pointers, so several styles can share
        // one.
        opened[key] = std::move(*font);
    } else if (style != FontStyle::Regular) {
        // BoldItalic tries Bold, and Bold and Italic try Regular, so the recursion ends there.
        chosen = Get(pixelSize, style == FontStyle::BoldItalic ? FontStyle::Bold : FontStyle::Regular, place);
    }
    // The flags leave out the size, so a missing file is not logged again at another size.
    if (!chosen && !reported[std::size_t(place)][std::size_t(style)]) {
        reported[std::size_t(place)][std::size_t(style)] = true;
        std::string why = font ? "cannot open the font " + face.file.string() : font.GetError().message;
        if (place > 0)
            Log::Warning(why + " (" + FontChain::PackageOf(place) + "): its characters are drawn as the first font's boxes");
        else
            Log::Error(why);
    }
    // A null is kept too, so a failed font is not tried again at this size.
    fonts[key] = chosen;
    return chosen;
}

int FontSet::FaceOf(char32_t c, FontStyle style)
{
    auto& known = faces[std::size_t(style)];
    if (auto found = known.find(c); found != known.end())
        return found->second;
    // Stays 0 when no font has the glyph, so the first font draws its box.
    int place = 0;
    for (int candidate = 0; candidate < FontChain::SIZE; ++candidate) {
        Font* font = Get(layoutSize, style, candidate);
        if (font && font->Provides(c)) {
            place = candidate;
            break;
        }
    }
    known.emplace(c, place);
    return place;
}

int FontSet::Measure(const TextLayout::Run& run)
{
    Font* font = Get(layoutSize, run.style, run.face);
    return font ? font->Measure(run.text, { run.rightToLeft, run.script }).width : 0;
}

TextLayout FontSet::Layout(std::string_view text, const TextLayout::Options& options)
{
    int lineSkip = 0, lineHeight = 0;
    if (Font* font = Get(options.pixelSize, StyleOf(options.bold, false))) {
        lineSkip = font->LineSkip();
        lineHeight = font->Height();
    }
    // Must be set before Build, or runs would be measured at the previous layout's size.
    layoutSize = options.pixelSize;
    return TextLayout::Build(*this, lineSkip, lineHeight, text, options);
}

}
