/*
 * Renders a scene into an array of ARGB pixels, repainting what changed since the frame before.
 * Render lists the scene into `items`, compares that with `previous` to collect the damage, and
 * has the player replay the list through the private drawing methods, which cut their work to
 * `clip`. Pixels and both lists live on between calls, so each partial frame builds on the last
 * one.
 */
#include "engine/render/PixelCanvas.h"

#include "engine/render/DamageRegion.h"
#include "engine/render/DrawDamage.h"
#include "engine/render/PixelBlend.h"
#include "engine/render/PngFile.h"
#include "engine/render/SceneDrawer.h"
#include "engine/scene/Scene.h"

#include <string>

namespace Engine {

Result<std::unique_ptr<PixelCanvas>> PixelCanvas::Create(int width, int height)
{
    if (width <= 0 || height <= 0 || width > 16384 || height > 16384)
        return MakeError("a canvas of " + std::to_string(width) + "x" + std::to_string(height) + " pixels cannot be drawn");
    // The constructor is private, which rules out std::make_unique here.
    return std::unique_ptr<PixelCanvas>(new PixelCanvas(width, height));
}

PixelCanvas::PixelCanvas(int width, int height)
    : width(width)
    , height(height)
    , pixels(std::size_t(width) * std::size_t(height), 0)
    , clip { 0, 0, width, height }
{
}

void PixelCanvas::Render(const Scene& scene, bool everything)
{
    Viewport viewport = Viewport::Fit(scene.canvasSize, { float(width), float(height) });
    // The first frame has no earlier list to compare with, so it is drawn whole.
    everything = everything || !hasDrawn;
    hasDrawn = true;
    // Keeps the last frame's list for the comparison without copying it; `items` then holds an
    // older list and is cleared before it is filled.
    previous.swap(items);
    items.Clear();
    SceneDrawer::List(scene, viewport, texts, items);
    DamageRegion damage({ 0, 0, width, height });
    if (everything)
        damage.AddAll();
    else
        FindDamage(items, previous, damage);
    player.Play(items, damage, BARS, *this);
}

Result<void> PixelCanvas::SavePng(const std::filesystem::path& file) const
{
    std::vector<std::uint8_t> rgb(std::size_t(width) * std::size_t(height) * 3);
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        // The alpha byte is dropped: 0xFF102030 becomes the bytes 10, 20, 30 in hexadecimal.
        rgb[3 * i] = std::uint8_t(pixels[i] >> 16);
        rgb[3 * i + 1] = std::uint8_t(pixels[i] >> 8);
        rgb[3 * i + 2] = std::uint8_t(pixels[i]);
    }
    return PngFile::WriteRgb(file, width, height, rgb);
}

std::uint32_t PixelCanvas::PixelAt(int x, int y) const
{
    if (x < 0 || y < 0 || x >= width || y >= height)
        return 0;
    return pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)];
}

// Cutting to the canvas here lets the drawing loops index rows without bounds checks of their own.
void PixelCanvas::SetClip(const PixelRect& newClip) { clip = Intersect(newClip, { 0, 0, width, height }); }

void PixelCanvas::ResetClip() { clip = { 0, 0, width, height }; }

void PixelCanvas::FillOpaque(const PixelRect& rect, Rgba color)
{
    // Where nothing is shared the cut has zero height, so no row is visited.
    PixelRect cut = Intersect(rect, clip);
    std::uint32_t packed = PixelBlend::Pack(color);
    for (int y = cut.y; y < cut.y + cut.h; ++y)
        std::fill_n(pixels.begin() + std::ptrdiff_t(y) * width + cut.x, std::max(0, cut.w), packed);
}

void PixelCanvas::DrawShapes(const ShapeBatch& batch)
{
    // A software batch holds covered rectangles only.
    for (const ShapeBatch::Segment& segment : batch.Segments()) {
        if (!segment.spans)
            continue;
        Rgba color = segment.color;
        for (std::size_t i = segment.begin; i < segment.end; ++i) {
            PixelRect cut = Intersect(batch.Spans()[i], clip);
            // At full alpha the blend would give the colour itself, so the pixels are simply
            // overwritten.
            if (color.a == 255) {
                FillOpaque(cut, color);
                continue;
            }
            for (int y = cut.y; y < cut.y + cut.h; ++y) {
                std::uint32_t* row = pixels.data() + std::ptrdiff_t(y) * width;
                for (int x = cut.x; x < cut.x + cut.w; ++x)
                    row[x] = PixelBlend::Fill(row[x], color);
            }
        }
    }
}

void PixelCanvas::DrawText(const TextRun& run, Rgba color)
{
    const GlyphTexts::Block& block = texts.Get(run.key);
    if (!block.size.drawable)
        return;
    // Takes the bitmap's own size rather than the run's, so that reads stay within the block's
    // rows and columns.
    PixelRect target { run.target.x, run.target.y, block.pixelWidth, block.pixelHeight };
    PixelRect cut = Intersect(target, clip);
    // The three channels and together to 255 only when each is 255. The choice affects the bytes:
    // Over weighs in 256ths, TintedOver divides by 255.
    bool tinted = (color.r & color.g & color.b) != 255 || color.a != 255;
    for (int y = cut.y; y < cut.y + cut.h; ++y) {
        std::uint32_t* row = pixels.data() + std::ptrdiff_t(y) * width;
        // Shifted back by target.x so that one x indexes both rows: with the target at 100, x =
        // 103 reads column 3 of the bitmap.
        const std::uint32_t* source = block.pixels.data() + std::ptrdiff_t(y - target.y) * block.pixelWidth - target.x;
        for (int x = cut.x; x < cut.x + cut.w; ++x)
            row[x] = tinted ? PixelBlend::TintedOver(row[x], source[x], color) : PixelBlend::Over(row[x], source[x]);
    }
}

}
