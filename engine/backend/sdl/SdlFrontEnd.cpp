/*
 * Gives the program its three ways into the SDL front end: a probe for a usable display, a
 * windowed run, and a render to a PNG without a window. The windowed run installs hooks for links
 * and the clipboard, opens the window and gives it control until it closes. The probe starts and
 * stops SDL's video subsystem by itself, so it leaves no use of it behind.
 */
#include "engine/backend/sdl/SdlFrontEnd.h"

#include "engine/backend/sdl/QuietStderr.h"
#include "engine/backend/sdl/SdlWindow.h"
#include "engine/backend/sdl/SoftwareCanvas.h"
#include "engine/scene/Scene.h"
#include "engine/services/Clipboard.h"
#include "engine/services/Device.h"

#include <SDL.h>

#include <cmath>
#include <cstdlib>
#include <iostream>

namespace Engine::Sdl {

namespace {

// A variable set to an empty string counts as unset.
bool IsSet(const char* name)
{
    const char* value = std::getenv(name);
    return value && *value;
}

}

std::string WhyNoWindow()
{
    // A driver the user asked for is used as it is, offscreen included.
    if (IsSet("SDL_VIDEODRIVER"))
        return {};
    if (!IsSet("DISPLAY") && !IsSet("WAYLAND_DISPLAY"))
        return "no display (DISPLAY and WAYLAND_DISPLAY are unset)";
    int started;
    {
        // The inner scope limits the guard's life to SDL's attempt at its drivers.
        QuietStderr quiet;
        started = SDL_InitSubSystem(SDL_INIT_VIDEO);
    }
    if (started != 0)
        return std::string("no display answers (") + SDL_GetError() + ")";
    // The name is copied because SDL's pointer belongs to the running driver, which the next line
    // may shut down.
    std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    if (driver == "offscreen" || driver == "dummy")
        return "the display named by DISPLAY or WAYLAND_DISPLAY does not answer (SDL offers only its " + driver + " driver)";
    return {};
}

int RunWindow(Scene& scene, const std::string& title, const WindowOptions& options)
{
    // In the window, links go to the system's opener through SDL.
    Device::SetURLOpener([](const std::string& url) -> Result<void> {
        if (SDL_OpenURL(url.c_str()) != 0)
            return MakeError(std::string("cannot open ") + url + ": " + SDL_GetError());
        return {};
    });
    // Copy and paste use the desktop's clipboard.
    Clipboard::SetSystem({ [](const std::string& text) { SDL_SetClipboardText(text.c_str()); },
        []() -> std::optional<std::string> {
            if (!SDL_HasClipboardText())
                return std::nullopt;
            // SDL hands over an allocated string, so it is copied and then released with SDL_free.
            char* text = SDL_GetClipboardText();
            std::string copy = text ? text : "";
            SDL_free(text);
            return copy;
        } });
    auto window = SdlWindow::Open(scene, title, options.renderer, options.iconFile, options.scale);
    if (!window) {
        std::cerr << "kelvara: " << window.GetError().message << '\n';
        return 1;
    }
    Device::SetWindowRaiser([raised = window->get()] { raised->Raise(); });
    int code = (*window)->Run();
    // The raiser holds a bare pointer to the window, so it is taken back before the window is
    // destroyed on return.
    Device::SetWindowRaiser({});
    return code;
}

Result<void> SaveScreenshot(Scene& scene, const std::filesystem::path& file, int width, int height)
{
    // One size that is zero or less replaces both: 800 by 0 renders at the canvas size, not at a
    // width of 800.
    if (width <= 0 || height <= 0) {
        width = int(std::lround(scene.canvasSize.x));
        height = int(std::lround(scene.canvasSize.y));
    }
    auto canvas = KELVARA_TRY(SoftwareCanvas::Create(width, height));
    canvas->Render(scene);
    return canvas->SavePng(file);
}

}
