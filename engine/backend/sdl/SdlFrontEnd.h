#pragma once

#include "engine/core/Result.h"

#include <filesystem>

namespace Engine {
class Scene;
}

// The SDL2 front end as the executable sees it. No SDL header is needed to call it.
namespace Engine::Sdl {

// True when a desktop session can show a window (DISPLAY or WAYLAND_DISPLAY is set).
bool DisplayAvailable();

// Shows the scene in a resizable portrait window until it is closed, with input, sound and real
// time. Returns the process exit code (1 when no window can be opened).
int RunWindow(Scene& scene);

// Renders the scene's current frame at its canvas size with the software renderer (no window, no
// display) and writes it as a PNG, creating missing folders. The same scene state gives the same
// file.
Result<void> SaveScreenshot(Scene& scene, const std::filesystem::path& file);

}
