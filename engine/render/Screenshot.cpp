/*
 * Draws a scene once on a new canvas and saves it as a PNG, at the scene's own size unless both
 * given dimensions are positive.
 */
#include "engine/render/Screenshot.h"

#include "engine/render/PixelCanvas.h"
#include "engine/scene/Scene.h"

#include <cmath>

namespace Engine {

Result<void> SaveScreenshot(Scene& scene, const std::filesystem::path& file, int width, int height)
{
    if (width <= 0 || height <= 0) {
        width = int(std::lround(scene.canvasSize.x));
        height = int(std::lround(scene.canvasSize.y));
    }
    auto canvas = KELVARA_TRY(PixelCanvas::Create(width, height));
    canvas->Render(scene);
    return canvas->SavePng(file);
}

}
