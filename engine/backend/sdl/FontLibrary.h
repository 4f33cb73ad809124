#pragma once

#include "engine/render/FontChain.h"
#include "engine/render/TextLayout.h"

#include <SDL_ttf.h>

#include <array>
#include <map>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

namespace Engine::Sdl {

using Engine::FontStyle;

// The fonts of the fallback chain (Engine::FontChain), opened on demand at each pixel size and kept
// until the library goes. Needs TTF_Init.
class FontLibrary : public Engine::TextLayout::Fonts {
public:
    FontLibrary();
    FontLibrary(const FontLibrary&) = delete;
    FontLibrary& operator=(const FontLibrary&) = delete;
    ~FontLibrary() override;

    // The chain's font at `place` in `pixelSize` (clamped to 1..512), or none when the font file
    // cannot be opened; the failure is logged once per file.
    TTF_Font* Get(int pixelSize, FontStyle style, int place = 0);

    static FontStyle StyleOf(bool bold, bool italic) { return Engine::StyleOf(bold, italic); }

    // The pixel size that Measure and FaceOf work at, set for each layout.
    void SetLayoutSize(int pixelSize) { layoutSize = pixelSize; }
    int Measure(const Engine::TextLayout::Run& run) override;
    int FaceOf(char32_t c, FontStyle style) override;

    // Sets the font's direction and script for shaping `run` while it lives; the font shapes
    // left to right again afterwards.
    class Shaping {
    public:
        Shaping(TTF_Font* font, const Engine::TextLayout::Run& run);
        Shaping(const Shaping&) = delete;
        Shaping& operator=(const Shaping&) = delete;
        ~Shaping();

    private:
        TTF_Font* font;
        bool changed;
    };

private:
    std::map<std::tuple<int, FontStyle, int>, TTF_Font*> fonts;
    std::vector<TTF_Font*> opened;
    std::array<std::unordered_map<char32_t, int>, 4> faces;
    std::array<std::array<bool, 4>, Engine::FontChain::SIZE> reported {};
    int layoutSize = 40;
};

}
