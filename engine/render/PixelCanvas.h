#pragma once

#include "engine/core/Result.h"
#include "engine/render/DrawList.h"
#include "engine/render/DrawPlayer.h"
#include "engine/render/DrawTarget.h"
#include "engine/render/GlyphTexts.h"
#include "engine/render/Viewport.h"

#include <cstdint>
#include <filesystem>
#include <vector>

namespace Engine {

class Scene;

// A scene drawn by the runtime's own software rasteriser into 32-bit ARGB pixels, with no SDL:
// shapes covered exactly (ShapeBatch), text from glyph bitmaps (GlyphTexts), blended as SDL's
// software renderer blends, so that its pixels equal those of the SDL front end's canvas. Draws
// only what changed since the last Render, as the window does.
class PixelCanvas : private DrawTarget {
public:
    static Result<std::unique_ptr<PixelCanvas>> Create(int width, int height);

    // Draws the scene's canvas fitted into the pixels (with bars beside it): what changed since
    // the last Render, or, with `everything`, the whole frame.
    void Render(const Scene& scene, bool everything = false);
    // Writes the frame as an RGB PNG, creating missing folders.
    Result<void> SavePng(const std::filesystem::path& file) const;

    int Width() const { return width; }
    int Height() const { return height; }
    // The pixel as 0xAARRGGBB; zero outside.
    std::uint32_t PixelAt(int x, int y) const;
    const DrawList& List() const { return items; }
    GlyphTexts& Texts() { return texts; }

    // The colour of the bars beside a canvas that does not fill the pixels.
    static constexpr Rgba BARS { 7, 12, 22, 255 };

private:
    PixelCanvas(int width, int height);

    void SetClip(const PixelRect& clip) override;
    void ResetClip() override;
    void FillOpaque(const PixelRect& rect, Rgba color) override;
    void DrawShapes(const ShapeBatch& batch) override;
    void DrawText(const TextRun& run, Rgba color) override;

    int width;
    int height;
    std::vector<std::uint32_t> pixels;
    PixelRect clip;
    GlyphTexts texts;
    DrawPlayer player { true };
    DrawList items;
    DrawList previous;
    bool hasDrawn = false;
};

}
