/*
 * Turns SDL events into EventSystem calls on the scene and tells the caller, through a
 * WindowAction, what kind of event it was. Mouse and finger positions pass through ToCanvas, which
 * depends on the viewport and window size last given to SetViewport. The last mouse position and
 * the one tracked finger are kept between events, as later events need them. SyncTextInput is
 * separate from Translate and has to be called again once the focus has changed.
 */
#include "engine/backend/sdl/EventTranslator.h"

#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Input.h"

namespace Engine::Sdl {

EventTranslator::EventTranslator(Scene& scene)
    : scene(scene)
{
    // Until SetViewport is called, window, output and canvas count as the same size.
    viewport = Viewport::Fit(scene.canvasSize, scene.canvasSize);
    windowSize = scene.canvasSize;
}

void EventTranslator::SetViewport(const Viewport& newViewport, Vector2 newWindowSize)
{
    viewport = newViewport;
    windowSize = newWindowSize;
}

Vector2 EventTranslator::ToCanvas(Vector2 windowPoint) const
{
    // Events come in window units while the viewport works in output pixels. With a window 800
    // wide and an output 1600 wide the density is 2, so x = 100 becomes 200 before the viewport
    // maps it to the canvas. A window without a size keeps density 1, which avoids dividing by
    // zero.
    Vector2 density { 1, 1 };
    if (windowSize.x > 0 && windowSize.y > 0)
        density = { viewport.outputSize.x / windowSize.x, viewport.outputSize.y / windowSize.y };
    return viewport.ToCanvas(windowPoint * density);
}

WindowAction EventTranslator::Translate(const SDL_Event& event)
{
    switch (event.type) {
    case SDL_QUIT:
        return WindowAction::Quit;
    case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || event.window.event == SDL_WINDOWEVENT_RESIZED)
            return WindowAction::Resized;
        if (event.window.event == SDL_WINDOWEVENT_EXPOSED || event.window.event == SDL_WINDOWEVENT_SHOWN || event.window.event == SDL_WINDOWEVENT_RESTORED)
            return WindowAction::Exposed;
        return WindowAction::None;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        // Touches arrive as finger events too; their copies as mouse events are ignored.
        if (event.button.which == SDL_TOUCH_MOUSEID || event.button.button != SDL_BUTTON_LEFT)
            return WindowAction::None;
        pointer = ToCanvas({ float(event.button.x), float(event.button.y) });
        if (event.type == SDL_MOUSEBUTTONDOWN)
            EventSystem::PointerDown(scene, pointer);
        else
            EventSystem::PointerUp(scene, pointer);
        return WindowAction::Input;
    case SDL_MOUSEMOTION:
        if (event.motion.which == SDL_TOUCH_MOUSEID)
            return WindowAction::None;
        // Stored even when no button is held, because a wheel event is sent to the scene at this
        // position.
        pointer = ToCanvas({ float(event.motion.x), float(event.motion.y) });
        // Only a drag changes anything; a pointer that merely moves leaves the scene as it is.
        if (!(event.motion.state & SDL_BUTTON_LMASK))
            return WindowAction::None;
        EventSystem::PointerMove(scene, pointer);
        return WindowAction::Input;
    case SDL_MOUSEWHEEL: {
        if (event.wheel.which == SDL_TOUCH_MOUSEID)
            return WindowAction::None;
        // A flipped direction means SDL reports the opposite signs, so both axes are turned back.
        // An unflipped preciseY of 1 gives a vertical delta of -WHEEL_STEP; a flipped -1 gives the
        // same.
        float flip = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
        // Rolling the wheel away from the user shows what is above: the offset shrinks.
        Vector2 delta { event.wheel.preciseX * flip * WHEEL_STEP, -event.wheel.preciseY * flip * WHEEL_STEP };
        EventSystem::Wheel(scene, pointer, delta);
        return WindowAction::Input;
    }
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
        if (event.type == SDL_FINGERDOWN) {
            // One finger acts as the pointer at a time. A second finger is dropped here, and its
            // motion and release fail the id test below, so it cannot end the first finger's drag.
            if (fingerDown)
                return WindowAction::None;
            fingerDown = true;
            finger = event.tfinger.fingerId;
        } else if (!fingerDown || event.tfinger.fingerId != finger) {
            return WindowAction::None;
        }
        // Finger coordinates are fractions of the window: 0.5 in a window 800 wide is 400, which
        // ToCanvas then treats like a mouse position.
        Vector2 point = ToCanvas({ event.tfinger.x * windowSize.x, event.tfinger.y * windowSize.y });
        if (event.type == SDL_FINGERDOWN) {
            EventSystem::PointerDown(scene, point);
        } else if (event.type == SDL_FINGERMOTION) {
            EventSystem::PointerMove(scene, point);
        } else {
            fingerDown = false;
            EventSystem::PointerUp(scene, point);
        }
        return WindowAction::Input;
    }
    case SDL_KEYDOWN:
        // Input is reported for every key press, including keys that OnKey ignores.
        OnKey(event.key);
        return WindowAction::Input;
    case SDL_TEXTINPUT:
        EventSystem::TypeText(event.text.text);
        return WindowAction::Input;
    default:
        return WindowAction::None;
    }
}

void EventTranslator::OnKey(const SDL_KeyboardEvent& key)
{
    // Holding a key makes SDL send repeats. Escape, Space and Enter act once per press, while
    // Backspace, Tab and the arrows go on acting as long as they are held.
    bool repeat = key.repeat != 0;
    switch (key.keysym.sym) {
    case SDLK_ESCAPE:
    case SDLK_AC_BACK:
        if (!repeat)
            EventSystem::KeyDown(scene, Key::Escape);
        return;
    case SDLK_SPACE:
        // While a field is being edited, a space is text (it arrives as text input).
        if (!repeat)
            EventSystem::KeyDown(scene, Key::Space);
        return;
    case SDLK_BACKSPACE:
        EventSystem::KeyDown(scene, Key::Backspace);
        return;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
        if (!repeat)
            EventSystem::KeyDown(scene, Key::Enter);
        return;
    case SDLK_TAB:
        EventSystem::KeyDown(scene, (key.keysym.mod & KMOD_SHIFT) ? Key::BackTab : Key::Tab);
        return;
    case SDLK_LEFT:
        EventSystem::KeyDown(scene, Key::Left);
        return;
    case SDLK_RIGHT:
        EventSystem::KeyDown(scene, Key::Right);
        return;
    case SDLK_UP:
        EventSystem::KeyDown(scene, Key::Up);
        return;
    case SDLK_DOWN:
        EventSystem::KeyDown(scene, Key::Down);
        return;
    default:
        return;
    }
}

void EventTranslator::SyncTextInput()
{
    // Text input follows whether anything has the focus. SDL is called only when its state
    // differs, so calling this repeatedly without a focus change does nothing.
    bool wanted = EventSystem::Focused() != nullptr;
    if (wanted && !SDL_IsTextInputActive())
        SDL_StartTextInput();
    else if (!wanted && SDL_IsTextInputActive())
        SDL_StopTextInput();
}


}
