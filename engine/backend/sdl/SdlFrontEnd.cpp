#include "engine/backend/sdl/SdlFrontEnd.h"

#include "engine/backend/sdl/SdlWindow.h"
#include "engine/backend/sdl/SoftwareCanvas.h"
#include "engine/scene/Scene.h"

#include <cmath>
#include <cstdlib>
#include <iostream>

namespace Engine::Sdl {

namespace {

bool IsSet(const char* name)
{
    const char* value = std::getenv(name);
    return value && *value;
}

}

bool DisplayAvailable() { return IsSet("DISPLAY") || IsSet("WAYLAND_DISPLAY"); }

int RunWindow(Scene& scene)
{
    auto window = SdlWindow::Open(scene);
    if (!window) {
        std::cerr << "kelvara: " << window.GetError().message << '\n';
        return 1;
    }
    return (*window)->Run();
}

Result<void> SaveScreenshot(Scene& scene, const std::filesystem::path& file)
{
    int width = int(std::lround(scene.canvasSize.x)), height = int(std::lround(scene.canvasSize.y));
    auto canvas = KELVARA_TRY(SoftwareCanvas::Create(width, height));
    canvas->Render(scene);
    return canvas->SavePng(file);
}

}
