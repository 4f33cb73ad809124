#pragma once

#include "engine/core/Result.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string_view>
#include <vector>

namespace Engine {

// One font file at one pixel size, shaped with HarfBuzz and rasterised with FreeType as SDL2_ttf
// 2.20 does (hinted outlines, 26.6 positions, its metrics and bounds), so that a build without
// SDL measures and draws text pixel for pixel as the window does.
class Font {
public:
    static Result<std::unique_ptr<Font>> Open(const std::filesystem::path& file, int pixelSize);
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;
    ~Font();

    // Distance between the tops of two lines, and the height of one line.
    int LineSkip() const { return lineSkip; }
    int Height() const { return height; }

    // The rendered size of a line of text (UTF-8); zero width for an empty one.
    struct Size {
        int width = 0;
        int height = 0;
    };
    Size Measure(std::string_view text);

    // The line's coverage, `size.width` x `size.height` bytes, each glyph's coverage joined in
    // with a bitwise or as SDL2_ttf's blended rendering does.
    struct Coverage {
        Size size;
        std::vector<std::uint8_t> alpha;
    };
    Coverage Render(std::string_view text);

private:
    struct Placed;
    struct Glyph;
    Font() = default;
    std::vector<Placed> Shape(std::string_view text, Size& size, int& xStart, int& yStart);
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
