#pragma once

#include "engine/render/TextLayout.h"

#include <filesystem>

namespace Engine {

// The fonts text is drawn with, in the order each character looks for its glyph: DejaVu Sans
// (Latin, Cyrillic, Greek, Arabic, Hebrew), Noto Sans CJK (Chinese, Japanese, Korean) and Symbola
// (emoji and other symbols, in one colour: the window tints text, and SDL2_ttf draws a colour emoji
// font only at its one bitmap size). The first comes from FontSet::Folder(), the others from their
// Debian packages' folders ($KELVARA_FALLBACK_FONT_DIR names another folder with the same files);
// both backends open the same files. A missing fallback font is logged once per style and its
// characters are drawn by the first font, as boxes.
namespace FontChain {

// The number of fonts in the chain.
constexpr int SIZE = 3;

struct Face {
    std::filesystem::path file;
    // The face's index in a font collection (.ttc).
    int index = 0;
};

// The file of the chain's font at `place` (0 .. SIZE-1) for a style; a font without the style
// gives its plainer face.
Face FaceOf(int place, FontStyle style);

// The package a missing fallback font comes from, for the log line that says so.
const char* PackageOf(int place);

}

}
