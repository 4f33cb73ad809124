#pragma once

#include "engine/render/TextLayout.h"

#include <SDL_ttf.h>

#include <filesystem>
#include <map>
#include <string_view>
#include <utility>
#include <vector>

namespace Engine::Sdl {

using Engine::FontStyle;

// The DejaVu Sans faces (Latin, Cyrillic and Greek), opened on demand at each pixel size and kept
// until the library goes. Needs TTF_Init.
class FontLibrary {
public:
    FontLibrary();
    FontLibrary(const FontLibrary&) = delete;
    FontLibrary& operator=(const FontLibrary&) = delete;
    ~FontLibrary();

    // The face at `pixelSize` (clamped to 1..512), or none when the font file cannot be opened;
    // the failure is logged once per file.
    TTF_Font* Get(int pixelSize, FontStyle style);

    static FontStyle StyleOf(bool bold, bool italic) { return Engine::StyleOf(bold, italic); }

private:
    std::map<std::pair<int, FontStyle>, TTF_Font*> fonts;
    std::vector<TTF_Font*> opened;
    bool reported[4] = {};
};

}
