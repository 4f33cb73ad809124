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

Font* FontSet::Get(int pixelSize, FontStyle style)
{
    pixelSize = std::clamp(pixelSize, 1, 512);
    auto key = std::make_pair(pixelSize, style);
    if (auto found = fonts.find(key); found != fonts.end())
        return found->second;
    auto file = FileOf(style);
    auto font = Font::Open(file, pixelSize);
    Font* chosen = nullptr;
    if (font) {
        chosen = font->get();
        opened[key] = std::move(*font);
    } else if (style != FontStyle::Regular) {
        chosen = Get(pixelSize, style == FontStyle::BoldItalic ? FontStyle::Bold : FontStyle::Regular);
    }
    if (!chosen && !reported[int(style)]) {
        reported[int(style)] = true;
        Log::Error(font ? "cannot open the font " + file.string() : font.GetError().message);
    }
    fonts[key] = chosen;
    return chosen;
}

TextLayout FontSet::Layout(std::string_view text, const TextLayout::Options& options)
{
    int lineSkip = 0, lineHeight = 0;
    if (Font* font = Get(options.pixelSize, StyleOf(options.bold, false))) {
        lineSkip = font->LineSkip();
        lineHeight = font->Height();
    }
    auto measure = [&](const std::string& run, FontStyle style) {
        Font* font = Get(options.pixelSize, style);
        return font ? font->Measure(run).width : 0;
    };
    return TextLayout::Build(measure, lineSkip, lineHeight, text, options);
}

}
