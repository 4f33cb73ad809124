#pragma once

#include "engine/backend/sdl/Viewport.h"

#include <SDL.h>

namespace Engine {
class Scene;
}

namespace Engine::Sdl {

// What an event means for the window: nothing, input the scene took (a frame follows), a request
// to close, a new size, or pixels of the window that were lost and must be drawn again.
enum class WindowAction { None,
    Input,
    Quit,
    Resized,
    Exposed };

// Turns SDL events into the runtime's input for one scene: mouse and touch presses, drags and
// releases, the wheel, keys (Escape and the Android back key as the back key, Space as the
// visible page's play control) and text for the focused input field. Window points are mapped
// onto the canvas through the viewport.
class EventTranslator {
public:
    // Canvas pixels scrolled by one step of the wheel.
    static constexpr float WHEEL_STEP = 120;

    explicit EventTranslator(Scene& scene);

    // The viewport in output pixels and the window's size in window points (they differ on
    // high-density displays).
    void SetViewport(const Viewport& viewport, Vector2 windowSize);
    WindowAction Translate(const SDL_Event& event);
    // Keeps SDL's text input on exactly while an input field has the focus.
    static void SyncTextInput();

    Vector2 ToCanvas(Vector2 windowPoint) const;

private:
    void OnKey(const SDL_KeyboardEvent& key);

    Scene& scene;
    Viewport viewport;
    Vector2 windowSize { 1080, 1920 };
    Vector2 pointer { 0, 0 };
    bool fingerDown = false;
    SDL_FingerID finger = 0;
};

}
