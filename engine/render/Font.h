#pragma once

#include "engine/core/Result.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string_view>
#include <vector>

namespace Engine {

// How a line is shaped: its direction and, for right to left, its script's ISO 15924 tag
// ("Arab"), as SDL2_ttf's TTF_SetFontDirection and TTF_SetFontScriptName set them.
struct FontShaping {
    bool rightToLeft = false;
    std::string_view script;
};

// One font file at one pixel size, shaped with HarfBuzz and rasterised with FreeType as SDL2_ttf
// 2.20 does (hinted outlines, 26.6 positions, its metrics and bounds), so that a build without
// SDL measures and draws text pixel for pixel as the window does.
class Font {
public:
    // `faceIndex` picks a face of a font collection (.ttc).
    static Result<std::unique_ptr<Font>> Open(const std::filesystem::path& file, int pixelSize, int faceIndex = 0);
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;
    ~Font();

    // Distance between the tops of two lines, and the height of one line.
    int LineSkip() const { return lineSkip; }
    int Height() const { return height; }
    // From the top of a line to its baseline.
    int Ascent() const { return ascent; }
    // Whether the font has a glyph for the character.
    bool Provides(char32_t c) const;


    // The rendered size of a line of text (UTF-8); zero width for an empty one.
    struct Size {
        int width = 0;
        int height = 0;
    };
    Size Measure(std::string_view text, FontShaping shaping = {});

    // The line's coverage, `size.width` x `size.height` bytes, each glyph's coverage joined in
    // with a bitwise or as SDL2_ttf's blended rendering does.
    struct Coverage {
        Size size;
        std::vector<std::uint8_t> alpha;
    };
    Coverage Render(std::string_view text, FontShaping shaping = {});

private:
    struct Placed;
    struct Glyph;
    Font() = default;
    std::vector<Placed> Shape(std::string_view text, FontShaping shaping, Size& size, int& xStart, int& yStart);
    const Glyph& Metrics(unsigned index);

    struct Library;
    std::shared_ptr<Library> library;
    struct Faces;
    std::unique_ptr<Faces> faces;
    int ascent = 0;
    int height = 0;
    int lineSkip = 0;
};

}
