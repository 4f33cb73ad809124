#pragma once

#include "engine/core/Result.h"

#include <filesystem>

namespace Engine {

class Scene;

// Renders the scene's current frame with the runtime's own rasteriser (PixelCanvas: no SDL, no
// display) and writes it as a PNG, creating missing folders: at the canvas size, or fitted into
// width x height as a window of that size shows it. The same scene state gives the same file, and
// the same pixels as the SDL front end's screenshot.
Result<void> SaveScreenshot(Scene& scene, const std::filesystem::path& file, int width = 0, int height = 0);

}
