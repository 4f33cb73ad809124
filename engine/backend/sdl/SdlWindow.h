#pragma once

#include "engine/backend/sdl/EventTranslator.h"
#include "engine/backend/sdl/FontLibrary.h"
#include "engine/backend/sdl/MixerAudio.h"
#include "engine/backend/sdl/RendererChoice.h"
#include "engine/backend/sdl/SceneRenderer.h"
#include "engine/backend/sdl/SdlLibraries.h"
#include "engine/backend/sdl/WindowPlacement.h"
#include "engine/core/Result.h"
#include "engine/ui/FrameLoop.h"

#include <SDL.h>

#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace Engine::Sdl {

// The desktop window: a resizable portrait window, at least 360x640 times the scale, reopened where it was, showing the canvas fitted and centred
// at the display's pixel density (the drawable's pixels, not the window's units, so that text is rendered at the size it shows), fed
// with the user's input and stepping the scene by the real elapsed time. It steps and draws only
// when something can have changed: input, a playing tween or running clock (at most 60 frames a
// second), a timer falling due, work posted to the frame thread. Otherwise it sleeps waiting for
// events, and a frame draws only what changed in it.
class SdlWindow {
public:
    static constexpr int DEFAULT_WIDTH = 450;
    static constexpr int DEFAULT_HEIGHT = 800;
    static constexpr double FRAME_SECONDS = 1.0 / 60;
    // A frame never advances the scene by more than this, so that a stall (a window drag, a
    // debugger) does not skip a whole phase; a sleep until a timer is due counts whole.
    static constexpr float MAX_FRAME_SECONDS = 0.25f;
    // Video drivers that cannot sleep until an event (offscreen, dummy) are asked this often.
    static constexpr double EVENT_POLL_SECONDS = 0.1;

    // `scale` (1 to 2) makes the default and the least size larger; a size remembered at another
    // scale is changed by as much.
    static Result<std::unique_ptr<SdlWindow>> Open(Scene& scene, const std::string& title, RendererPreference preference = RendererPreference::Auto, const std::filesystem::path& iconFile = {}, float scale = 1);
    SdlWindow(const SdlWindow&) = delete;
    SdlWindow& operator=(const SdlWindow&) = delete;
    ~SdlWindow();

    // Runs until the window is closed; returns the exit code.
    int Run();
    // Restores the window if minimised and brings it forward.
    void Raise();

private:
    // What the events taken before a frame asked for.
    struct Pending {
        bool quit = false;
        bool frame = false;
        bool everything = false;
    };

    SdlWindow(Scene& scene, SdlLibraries libraries);
    // Makes the renderer that ChooseRenderer picks and logs which and why.
    Result<void> MakeRenderer(RendererPreference preference, std::string_view driver);
    void UpdateViewport();
    // Notes the window's placement while it is neither full screen nor maximised.
    void NotePlacement();
    void RememberPlacement();
    void ToggleFullScreen();
    void SetIcon(const std::filesystem::path& file);
    void ApplyDeviceSettings();
    // Waits up to `seconds` for an event (none: only takes those queued), then takes every
    // queued one.
    void TakeEvents(double seconds, Pending& pending);
    bool WaitForEvent(SDL_Event& event, double seconds);
    void Handle(const SDL_Event& event, Pending& pending);
    void WakeUp();

    Scene& scene;
    SdlLibraries libraries;
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    bool vsync = false;
    float scale = 1;
    // Output pixels per window unit: above 1 on a high-density display.
    float density = 0;
    std::optional<WindowRect> normalPlacement;
    std::unique_ptr<MixerAudio> audio;
    std::unique_ptr<FontLibrary> fonts;
    std::unique_ptr<SceneRenderer> sceneRenderer;
    EventTranslator translator;
    FrameLoop loop;
    Viewport viewport;
    // SDL's offscreen and dummy drivers only poll when asked to wait; the window then sleeps on
    // its own wake-up signal between looks at the queue.
    bool waitsForEvents = true;
    Uint32 wakeUpEvent = 0;
    std::mutex wakeUpMutex;
    std::condition_variable wakeUpSignal;
    bool wokenUp = false;
};

}
