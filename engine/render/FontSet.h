#pragma once

#include "engine/render/Font.h"
#include "engine/render/FontChain.h"
#include "engine/render/TextLayout.h"

#include <array>
#include <filesystem>
#include <map>
#include <memory>
#include <tuple>
#include <unordered_map>

namespace Engine {

// The fonts of the fallback chain (FontChain) for the runtime's own text, opened on demand at each
// pixel size and kept while the set lives; the same files as the SDL front end's.
class FontSet : public TextLayout::Fonts {
public:
    // The chain's font at `place` in `pixelSize` (clamped to 1..512), or none when no file of the
    // style, nor of the plainer styles, can be opened; the failure is logged once per file.
    Font* Get(int pixelSize, FontStyle style, int place = 0);

    // The folder with the DejaVu Sans files: $KELVARA_FONT_DIR, else the Debian fonts-dejavu-core one.
    static std::filesystem::path Folder();
    // The file of a style's DejaVu Sans face in Folder() (the SDL front end opens the same files).
    static std::filesystem::path FileOf(FontStyle style);
    // Lays out text with these fonts.
    TextLayout Layout(std::string_view text, const TextLayout::Options& options);

    int Measure(const TextLayout::Run& run) override;
    int FaceOf(char32_t c, FontStyle style) override;

private:
    std::map<std::tuple<int, FontStyle, int>, std::unique_ptr<Font>> opened;
    std::map<std::tuple<int, FontStyle, int>, Font*> fonts;
    // Which place of the chain has each character's glyph, per style.
    std::array<std::unordered_map<char32_t, int>, 4> faces;
    std::array<std::array<bool, 4>, FontChain::SIZE> reported {};
    // The pixel size of the layout being built.
    int layoutSize = 40;
};

}
