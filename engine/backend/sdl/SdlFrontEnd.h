#pragma once

#include "engine/backend/sdl/RendererChoice.h"
#include "engine/core/Result.h"

#include <filesystem>
#include <string>

namespace Engine {
class Scene;
}

// The SDL2 front end as the executable sees it. No SDL header is needed to call it.
namespace Engine::Sdl {

// Empty when a window can be shown; otherwise why not, in a few words: no display is named, or
// the named one does not answer and SDL could only offer its offscreen or dummy driver. A driver
// chosen through SDL_VIDEODRIVER is taken as it is.
std::string WhyNoWindow();

// Shows the scene in a resizable portrait window titled `title` until it is closed, with input, sound and real
// time. Returns the process exit code (1 when no window can be opened).
struct WindowOptions {
    RendererPreference renderer = RendererPreference::Auto;
    // The window's icon (an SVG or PNG SDL_image reads); none or unreadable: SDL's own.
    std::filesystem::path iconFile;
    // How much larger than its default the window opens (1 to 2), its least size too.
    float scale = 1;
};

// The window opens where and as large as it was when last closed (kept in the preferences),
// at least 360x640; F11 toggles full screen.
int RunWindow(Scene& scene, const std::string& title, const WindowOptions& options = {});

// Renders the scene's current frame with the software renderer (no window, no display) and writes
// it as a PNG, creating missing folders: at the canvas size, or fitted into width x height as a
// window of that size shows it. The same scene state gives the same file.
Result<void> SaveScreenshot(Scene& scene, const std::filesystem::path& file, int width = 0, int height = 0);

}
