#pragma once

#include "engine/render/Font.h"
#include "engine/render/TextLayout.h"

#include <filesystem>
#include <map>
#include <memory>
#include <utility>

namespace Engine {

// The DejaVu Sans faces (Latin, Cyrillic and Greek) for the runtime's own text, opened on demand
// at each pixel size and kept while the set lives; the same files as the SDL front end's.
class FontSet {
public:
    // The face at `pixelSize` (clamped to 1..512), or none when no file of the style, nor of the
    // plainer styles, can be opened; the failure is logged once per style.
    Font* Get(int pixelSize, FontStyle style);

    // The folder with the font files: $KELVARA_FONT_DIR, else the Debian fonts-dejavu-core one.
    static std::filesystem::path Folder();
    // The file of a style's face in Folder() (the SDL front end opens the same files).
    static std::filesystem::path FileOf(FontStyle style);
    // Lays out text with these fonts.
    TextLayout Layout(std::string_view text, const TextLayout::Options& options);

private:
    std::map<std::pair<int, FontStyle>, std::unique_ptr<Font>> opened;
    std::map<std::pair<int, FontStyle>, Font*> fonts;
    bool reported[4] = {};
};

}
