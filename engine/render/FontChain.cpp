#include "engine/render/FontChain.h"

#include "engine/render/FontSet.h"

#include <cstdlib>

namespace Engine::FontChain {

namespace {

constexpr const char* CJK_FOLDER = "/usr/share/fonts/opentype/noto";
constexpr const char* SYMBOLS_FOLDER = "/usr/share/fonts/truetype/ancient-scripts";

// $KELVARA_FALLBACK_FONT_DIR holds the fallback fonts' files in place of their packages' folders.
std::filesystem::path FolderOr(const char* packaged)
{
    if (const char* folder = std::getenv("KELVARA_FALLBACK_FONT_DIR"); folder && *folder)
        return folder;
    return packaged;
}

bool IsBold(FontStyle style) { return style == FontStyle::Bold || style == FontStyle::BoldItalic; }

}

Face FaceOf(int place, FontStyle style)
{
    switch (place) {
    case 0:
        return { FontSet::FileOf(style), 0 };
    case 1:
        // The collection's first face (the Japanese forms of the shared ideographs) has every
        // glyph of the four; the CJK faces have no italics.
        return { FolderOr(CJK_FOLDER) / (IsBold(style) ? "NotoSansCJK-Bold.ttc" : "NotoSansCJK-Regular.ttc"), 0 };
    default:
        return { FolderOr(SYMBOLS_FOLDER) / "Symbola_hint.ttf", 0 };
    }
}

const char* PackageOf(int place)
{
    switch (place) {
    case 0:
        return "fonts-dejavu-core";
    case 1:
        return "fonts-noto-cjk";
    default:
        return "fonts-symbola";
    }
}

}
