/*
 * Opens an SDL window, picks its renderer, and runs the loop that takes events, steps the scene
 * and draws it. Events are gathered into a Pending record, and a frame follows when they, the last
 * drawing or a timer call for one and FRAME_SECONDS have passed since the last step. In between,
 * the loop sleeps in SDL's event wait or on a condition variable, and WakeUp can rouse it from
 * either. UpdateViewport ties window size, output size and canvas together for both drawing and
 * input.
 */
#include "engine/backend/sdl/SdlWindow.h"

#include "engine/core/Log.h"
#include "engine/core/MainThread.h"
#include "engine/scene/Scene.h"
#include "engine/services/Device.h"
#include "engine/services/Preferences.h"

#include <SDL_image.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

namespace Engine::Sdl {

// Leaves window and renderer null for Open to fill in. The destructor checks both, so an Open that
// fails partway still releases what it had made.
SdlWindow::SdlWindow(Scene& scene, SdlLibraries libraries)
    : scene(scene)
    , libraries(std::move(libraries))
    , translator(scene)
    , loop(scene)
{
}

Result<std::unique_ptr<SdlWindow>> SdlWindow::Open(Scene& scene, const std::string& title, RendererPreference preference, const std::filesystem::path& iconFile, float scale)
{
    auto libraries = KELVARA_TRY(SdlLibraries::Open(SDL_INIT_VIDEO | SDL_INIT_EVENTS));
    std::unique_ptr<SdlWindow> self(new SdlWindow(scene, std::move(libraries)));
    self->scale = scale;
    // This view points at SDL's own string, which lasts while the video subsystem runs; the
    // libraries held by self see to that.
    std::string_view driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
    // Given a software renderer, SDL shows its frames through an OpenGL texture where it can
    // make one. Without a GPU, and always with the offscreen driver, that loads a software
    // OpenGL (llvmpipe, with LLVM: some 90 MB) and costs more than it saves; X11 and the
    // offscreen driver take the frame as it is. SDL_FRAMEBUFFER_ACCELERATION still decides.
    if (driver == "x11" || driver == "offscreen")
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // With any other driver, WaitForEvent looks at the queue at intervals instead of sleeping in
    // SDL.
    self->waitsForEvents = driver == "x11" || driver == "wayland" || driver == "windows" || driver == "cocoa";
    // SDL returns Uint32(-1) when it has no event numbers left, and WakeUp checks for that before
    // pushing.
    self->wakeUpEvent = SDL_RegisterEvents(1);
    std::vector<WindowRect> displays;
    for (int index = 0; index < SDL_GetNumVideoDisplays(); ++index) {
        SDL_Rect bounds;
        if (SDL_GetDisplayUsableBounds(index, &bounds) == 0)
            displays.push_back({ bounds.x, bounds.y, bounds.w, bounds.h });
    }
    std::optional<WindowRect> remembered;
    // A remembered placement counts only if both width and height were stored; a missing scale is
    // read as 1.
    if (Preferences::HasKey(WindowPlacement::KEY_WIDTH) && Preferences::HasKey(WindowPlacement::KEY_HEIGHT)) {
        remembered = WindowRect { Preferences::GetInt(WindowPlacement::KEY_X), Preferences::GetInt(WindowPlacement::KEY_Y),
            Preferences::GetInt(WindowPlacement::KEY_WIDTH), Preferences::GetInt(WindowPlacement::KEY_HEIGHT) };
        remembered = WindowPlacement::Rescaled(*remembered, Preferences::GetFloat(WindowPlacement::KEY_SCALE, 1), scale);
    }
    // The default size grows with the scale: at 1.5, 450x800 becomes 675x1200.
    auto opening = WindowPlacement::Restore(remembered, displays, int(std::lround(float(DEFAULT_WIDTH) * scale)), int(std::lround(float(DEFAULT_HEIGHT) * scale)), scale);
    int x = opening.centred ? int(SDL_WINDOWPOS_CENTERED) : opening.rect.x;
    int y = opening.centred ? int(SDL_WINDOWPOS_CENTERED) : opening.rect.y;
    self->window = SDL_CreateWindow(title.c_str(), x, y, opening.rect.width, opening.rect.height, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!self->window)
        return MakeError(std::string("cannot open a window: ") + SDL_GetError());
    WindowRect least = WindowPlacement::ClampSize({}, scale);
    // SDL enlarges a window that is below its minimum, so the minimum is lowered to the opening
    // size where that is smaller.
    SDL_SetWindowMinimumSize(self->window, std::min(least.width, opening.rect.width), std::min(least.height, opening.rect.height));
    self->SetIcon(iconFile);
    // Noted at once, so that there is a placement to remember even if the window is never moved or
    // resized.
    self->NotePlacement();
    KELVARA_TRY_VOID(self->MakeRenderer(preference, driver));

    auto audio = MixerAudio::Open();
    if (audio)
        self->audio = std::move(*audio);
    else
        Log::Warning("playing without sound: " + audio.GetError().message);

    // The order matters from here: the scene renderer takes the fonts and the SDL renderer, and
    // UpdateViewport asks that renderer for its output size.
    self->fonts = std::make_unique<FontLibrary>();
    self->sceneRenderer = std::make_unique<SceneRenderer>(self->renderer, *self->fonts);
    self->UpdateViewport();
    // The bare pointer stays good when the unique_ptr is moved to the caller, since the object
    // itself does not move. The destructor removes the waker.
    SdlWindow* raw = self.get();
    MainThread::SetWaker([raw] { raw->WakeUp(); });
    return self;
}

namespace {

// GL_RENDERER of the OpenGL context an accelerated SDL renderer made current; empty for others.
std::string GlRendererName(const SDL_RendererInfo& info)
{
    // Comparing the first six letters accepts "opengl" as well as "opengles2".
    if (!info.name || std::string_view(info.name).substr(0, 6) != "opengl")
        return {};
    using GetString = const unsigned char* (*)(unsigned int);
    // The function is looked up at run time, so nothing here has to link to an OpenGL library.
    auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    constexpr unsigned int GL_RENDERER_NAME = 0x1F01;
    const unsigned char* name = getString ? getString(GL_RENDERER_NAME) : nullptr;
    return name ? reinterpret_cast<const char*>(name) : "";
}

}

// Collects the facts, makes an accelerated renderer only if the choice depends on one, then keeps
// it or replaces it by the software renderer. On an error the window is left for the destructor.
Result<void> SdlWindow::MakeRenderer(RendererPreference preference, std::string_view driver)
{
    // A renderer named through SDL_RENDER_DRIVER is what SDL makes whatever is asked: it is taken.
    if (const char* forced = SDL_GetHint(SDL_HINT_RENDER_DRIVER); forced && *forced) {
        renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_PRESENTVSYNC);
        if (!renderer)
            return MakeError(std::string("cannot draw in the window with SDL_RENDER_DRIVER=") + forced + ": " + SDL_GetError());
        SDL_RendererInfo info {};
        if (SDL_GetRendererInfo(renderer, &info) == 0)
            vsync = (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
        Log::Info(std::string("drawing with SDL's ") + (info.name ? info.name : "unknown") + " renderer: SDL_RENDER_DRIVER=" + forced + " asks for it");
        return {};
    }
    RendererFacts facts;
    facts.videoDriver = std::string(driver);
    std::error_code error;
    // A /dev/dri that is missing or cannot be opened sets the error code and gives an empty loop,
    // so the answer stays false.
    facts.gpuDevice = false;
    for (auto& entry : std::filesystem::directory_iterator("/dev/dri", error)) {
        auto name = entry.path().filename().string();
        facts.gpuDevice = facts.gpuDevice || name.starts_with("card") || name.starts_with("renderD");
    }
    if (NeedsAcceleratedLook(facts, preference)) {
        renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
        SDL_RendererInfo info {};
        if (!renderer)
            Log::Info(std::string("no accelerated renderer: ") + SDL_GetError());
        else if (SDL_GetRendererInfo(renderer, &info) == 0) {
            facts.acceleratedName = info.name ? info.name : "unknown";
            facts.acceleratedIsSoftware = (info.flags & SDL_RENDERER_SOFTWARE) != 0;
            facts.glRenderer = GlRendererName(info);
        }
    }
    auto decision = ChooseRenderer(facts, preference);
    // The accelerated renderer has to go first, because SDL allows a window only one renderer at a
    // time.
    if (decision.software && renderer) {
        SDL_DestroyRenderer(renderer);
        renderer = nullptr;
    }
    // Also reached when the decision was for the GPU but no accelerated renderer could be made.
    if (!renderer)
        renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    if (!renderer)
        return MakeError(std::string("cannot draw in the window: ") + SDL_GetError());
    SDL_RendererInfo info {};
    // Vsync was only a request, so the flag is read back from the renderer that was actually made.
    if (SDL_GetRendererInfo(renderer, &info) == 0)
        vsync = (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
    std::string name = info.name ? info.name : "unknown";
    Log::Info("drawing with SDL's " + name + " renderer" + (vsync ? ", in step with the display" : "") + ": " + decision.why);
    return {};
}

void SdlWindow::SetIcon(const std::filesystem::path& file)
{
    if (file.empty())
        return;
    SDL_Surface* icon = IMG_Load(file.string().c_str());
    if (!icon) {
        Log::Info("the window keeps SDL's icon: " + std::string(IMG_GetError()));
        return;
    }
    SDL_SetWindowIcon(window, icon);
    // SDL keeps its own copy of the icon, so the surface can be freed here.
    SDL_FreeSurface(icon);
}

void SdlWindow::NotePlacement()
{
    // Keeps the last ordinary placement: a 450x800 window that is then maximised is still noted as
    // 450x800, and closes with that size to remember.
    if (SDL_GetWindowFlags(window) & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_MAXIMIZED))
        return;
    WindowRect rect;
    SDL_GetWindowPosition(window, &rect.x, &rect.y);
    SDL_GetWindowSize(window, &rect.width, &rect.height);
    normalPlacement = rect;
}

void SdlWindow::RememberPlacement()
{
    // When there is nothing fit to remember, the stored preferences stay as they were.
    auto rect = WindowPlacement::ToRemember(normalPlacement, scale);
    if (!rect)
        return;
    // The scale is stored with the size, because Open needs it to convert the size for a different
    // scale.
    Preferences::SetFloat(WindowPlacement::KEY_SCALE, scale);
    Preferences::SetInt(WindowPlacement::KEY_X, rect->x);
    Preferences::SetInt(WindowPlacement::KEY_Y, rect->y);
    Preferences::SetInt(WindowPlacement::KEY_WIDTH, rect->width);
    Preferences::SetInt(WindowPlacement::KEY_HEIGHT, rect->height);
}

void SdlWindow::ToggleFullScreen()
{
    // Either kind of full screen counts as full. The state is read before the switch, so the
    // message below describes the change just made.
    bool full = (SDL_GetWindowFlags(window) & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_FULLSCREEN_DESKTOP)) != 0;
    if (SDL_SetWindowFullscreen(window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP) != 0)
        Log::Info(std::string("cannot toggle full screen: ") + SDL_GetError());
    else
        Log::Info(full ? "the window leaves full screen" : "the window fills the screen");
}

SdlWindow::~SdlWindow()
{
    // The waker goes first, so that posted work no longer calls into a window being torn down. The
    // scene renderer then goes before the fonts and SDL renderer it uses, and the SDL renderer
    // before its window. SDL itself stays up throughout, as the libraries member is destroyed only
    // after this body.
    MainThread::SetWaker({});
    if (SDL_IsTextInputActive())
        SDL_StopTextInput();
    sceneRenderer.reset();
    fonts.reset();
    audio.reset();
    if (renderer)
        SDL_DestroyRenderer(renderer);
    if (window)
        SDL_DestroyWindow(window);
}

void SdlWindow::UpdateViewport()
{
    // The two sizes are in different units: the output in pixels, the window in the desktop's
    // units. FitWindow comes before Viewport::Fit because a change of layout can change the canvas
    // size that Fit reads.
    int outputWidth = 0, outputHeight = 0, windowWidth = 0, windowHeight = 0;
    SDL_GetRendererOutputSize(renderer, &outputWidth, &outputHeight);
    SDL_GetWindowSize(window, &windowWidth, &windowHeight);
    // A wide window shows the scene's desktop layout, on its own canvas.
    if (scene.FitWindow({ float(windowWidth), float(windowHeight) }))
        Log::Info(std::string("the window shows the ") + (scene.Shape() == CanvasShape::Wide ? "desktop" : "phone") + " layout");
    // The output's pixels, which a high-density display has more of than the window has units: the
    // canvas is fitted to them, so text is rendered at the size it is shown.
    viewport = Viewport::Fit(scene.canvasSize, { float(outputWidth), float(outputHeight) });
    // A window 450 units wide with 900 pixels of output has a density of 2; a width of zero counts
    // as 1. The member starts at 0, so the first call logs the size too.
    float shownDensity = windowWidth > 0 ? float(outputWidth) / float(windowWidth) : 1;
    if (shownDensity != density) {
        density = shownDensity;
        Log::Info("drawing at " + std::to_string(outputWidth) + "x" + std::to_string(outputHeight) + " pixels for a window of " + std::to_string(windowWidth) + "x" + std::to_string(windowHeight));
    }
    // SDL reports pointer positions in window units while the viewport is in output pixels, so the
    // translator needs both.
    translator.SetViewport(viewport, { float(windowWidth), float(windowHeight) });
    Device::SetScreenWidth(outputWidth);
}

void SdlWindow::ApplyDeviceSettings()
{
    bool keepAwake = Device::SleepTimeout() == Device::NEVER_SLEEP;
    // The two flags are opposites when all is well, so being equal means a change is due: both
    // true turns the screen saver off, both false turns it on. SDL is left alone otherwise.
    if (keepAwake == bool(SDL_IsScreenSaverEnabled()))
        keepAwake ? SDL_DisableScreenSaver() : SDL_EnableScreenSaver();
}

// Can be called from another thread. The flag merges a burst of calls into one queued event, until
// Handle takes that event and clears it.
void SdlWindow::WakeUp()
{
    {
        std::lock_guard lock(wakeUpMutex);
        if (wokenUp)
            return;
        wokenUp = true;
    }
    // The signal ends the sleep of the polling path in WaitForEvent, and the event ends a sleep
    // inside SDL. The lock is released before either.
    wakeUpSignal.notify_one();
    if (wakeUpEvent != Uint32(-1)) {
        SDL_Event event {};
        event.type = wakeUpEvent;
        SDL_PushEvent(&event);
    }
}

bool SdlWindow::WaitForEvent(SDL_Event& event, double seconds)
{
    if (seconds <= 0)
        return SDL_PollEvent(&event) == 1;
    if (waitsForEvents) {
        // Rounding up keeps the wait from ending early and spinning through waits of zero: 0.0101
        // s becomes 11 ms. An infinite wait, or one beyond a day, becomes -1, which SDL takes as
        // no time limit and which keeps the conversion within an int.
        int milliseconds = !std::isfinite(seconds) || seconds > 24 * 3600 ? -1 : int(std::ceil(seconds * 1000));
        return SDL_WaitEventTimeout(&event, milliseconds) == 1;
    }
    double frequency = double(SDL_GetPerformanceFrequency());
    double deadline = double(SDL_GetPerformanceCounter()) / frequency + seconds;
    for (;;) {
        if (SDL_PollEvent(&event) == 1)
            return true;
        double left = deadline - double(SDL_GetPerformanceCounter()) / frequency;
        if (left <= 0)
            return false;
        std::unique_lock lock(wakeUpMutex);
        // Ordinary input does not raise this signal, so each sleep is at most EVENT_POLL_SECONDS:
        // a wait of 0.35 s looks at the queue about every 0.1 s. Testing wokenUp under the lock
        // catches a wake-up that came just before the sleep.
        wakeUpSignal.wait_for(lock, std::chrono::duration<double>(std::min(left, EVENT_POLL_SECONDS)), [this] { return wokenUp; });
    }
}

void SdlWindow::Handle(const SDL_Event& event, Pending& pending)
{
    if (event.type == wakeUpEvent) {
        std::lock_guard lock(wakeUpMutex);
        // Clearing the flag lets the next WakeUp push again. Posted work asks for a frame but not
        // a full redraw, so only its changes are drawn.
        wokenUp = false;
        pending.frame = true;
        return;
    }
    // Key repeats are excluded, or holding F11 would flip the window back and forth.
    if (event.type == SDL_KEYDOWN && event.key.keysym.sym == SDLK_F11 && !event.key.repeat) {
        ToggleFullScreen();
        return;
    }
    // The event still goes on to the translator, which decides whether the viewport has to follow.
    if (event.type == SDL_WINDOWEVENT && (event.window.event == SDL_WINDOWEVENT_MOVED || event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED))
        NotePlacement();
    switch (translator.Translate(event)) {
    case WindowAction::Quit:
        pending.quit = true;
        return;
    case WindowAction::Resized:
        UpdateViewport();
        [[fallthrough]];
    case WindowAction::Exposed:
    case WindowAction::Input:
        // Whatever input does, the next frame draws all of it.
        pending.frame = true;
        pending.everything = true;
        return;
    case WindowAction::None:
        return;
    }
}

void SdlWindow::TakeEvents(double seconds, Pending& pending)
{
    SDL_Event event;
    if (!WaitForEvent(event, seconds))
        return;
    // Only the first event is waited for; the rest are drained without sleeping, so that one frame
    // answers them all. A quit ends the draining.
    Handle(event, pending);
    while (!pending.quit && SDL_PollEvent(&event) == 1)
        Handle(event, pending);
}

int SdlWindow::Run()
{
    const double frequency = double(SDL_GetPerformanceFrequency());
    auto now = [frequency] { return double(SDL_GetPerformanceCounter()) / frequency; };
    // Set one frame back, so that the first frame is due at once and steps by about a sixtieth of
    // a second.
    double lastStep = now() - FRAME_SECONDS;
    Pending pending { .frame = true, .everything = true };
    bool lastFrameDrew = false;
    for (;;) {
        double timer = loop.SecondsToNextFrame();
        // A frame that changed the picture is followed by another: what it set going (components
        // that start, layouts that follow other layouts) shows there.
        double untilNext = (pending.frame || lastFrameDrew) ? 0 : timer;
        // Counts from the last step and keeps frames at least FRAME_SECONDS apart. With a frame
        // pending 5 ms after a step, about 11.7 ms remain; with a timer of 0.5 s and 0.1 s gone,
        // 0.4 s remain.
        double wait = std::max(untilNext, FRAME_SECONDS) - (now() - lastStep);
        TakeEvents(std::max(wait, 0.0), pending);
        if (pending.quit) {
            RememberPlacement();
            return 0;
        }
        // After a pass that could sleep, the wait is worked out again, since an event may have
        // shortened it. A frame starts only on a pass with no time left, once the queue has been
        // drained.
        if (wait > 0)
            continue;

        double stepTime = now();
        double elapsed = stepTime - lastStep;
        lastStep = stepTime;
        // A sleep until a timer was due counts whole, so that the timer is due in this frame.
        double limit = std::max(double(MAX_FRAME_SECONDS), std::isfinite(timer) ? timer + FRAME_SECONDS : 0.0);
        // Read before pending is reset, which would lose the request for a full redraw.
        auto redraw = pending.everything ? SceneRenderer::Redraw::Everything : SceneRenderer::Redraw::Changes;
        pending = {};
        EventTranslator::SyncTextInput();
        // With a timer of 2 s and 2.01 s gone, the limit is about 2.017 s and the step counts
        // whole. With no timer, a stall of 5 s is cut to 0.25 s.
        loop.Step(float(std::min(elapsed, limit)));
        // Follows the step, so that a sleep timeout the scene has just changed takes effect in the
        // same frame.
        ApplyDeviceSettings();
        lastFrameDrew = sceneRenderer->Draw(scene, viewport, redraw);
        if (lastFrameDrew)
            SDL_RenderPresent(renderer);
    }
}

void SdlWindow::Raise()
{
    // Restoring comes first, because a minimised window has to be back on the desktop before it
    // can be brought forward.
    SDL_RestoreWindow(window);
    SDL_RaiseWindow(window);
}

}
