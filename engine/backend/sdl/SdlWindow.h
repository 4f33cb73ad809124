#pragma once

#include "engine/backend/sdl/EventTranslator.h"
#include "engine/backend/sdl/FontLibrary.h"
#include "engine/backend/sdl/MixerAudio.h"
#include "engine/backend/sdl/SceneRenderer.h"
#include "engine/backend/sdl/SdlLibraries.h"
#include "engine/core/Result.h"
#include "engine/ui/FrameLoop.h"

#include <SDL.h>

#include <memory>
#include <string>

namespace Engine::Sdl {

// The desktop window: a resizable portrait window showing the canvas fitted and centred, fed
// with the user's input, stepping the scene by the real elapsed time and drawing every frame in
// step with the display (about 60 frames a second).
class SdlWindow {
public:
    static constexpr int DEFAULT_WIDTH = 450;
    static constexpr int DEFAULT_HEIGHT = 800;
    // A frame never advances the scene by more than this, so that a stall (a window drag, a
    // debugger) does not skip a whole phase.
    static constexpr float MAX_FRAME_SECONDS = 0.25f;

    static Result<std::unique_ptr<SdlWindow>> Open(Scene& scene, const std::string& title, int width = DEFAULT_WIDTH, int height = DEFAULT_HEIGHT);
    SdlWindow(const SdlWindow&) = delete;
    SdlWindow& operator=(const SdlWindow&) = delete;
    ~SdlWindow();

    // Runs until the window is closed; returns the exit code.
    int Run();

private:
    SdlWindow(Scene& scene, SdlLibraries libraries);
    void UpdateViewport();
    void ApplyDeviceSettings();

    Scene& scene;
    SdlLibraries libraries;
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    bool vsync = false;
    std::unique_ptr<MixerAudio> audio;
    std::unique_ptr<FontLibrary> fonts;
    std::unique_ptr<SceneRenderer> sceneRenderer;
    EventTranslator translator;
    FrameLoop loop;
    Viewport viewport;
};

}
