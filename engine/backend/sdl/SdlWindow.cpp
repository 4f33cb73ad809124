#include "engine/backend/sdl/SdlWindow.h"

#include "engine/core/Log.h"
#include "engine/scene/Scene.h"
#include "engine/services/Device.h"

#include <algorithm>
#include <string>

namespace Engine::Sdl {

SdlWindow::SdlWindow(Scene& scene, SdlLibraries libraries)
    : scene(scene)
    , libraries(std::move(libraries))
    , translator(scene)
    , loop(scene)
{
}

Result<std::unique_ptr<SdlWindow>> SdlWindow::Open(Scene& scene, const std::string& title, int width, int height)
{
    auto libraries = KELVARA_TRY(SdlLibraries::Open(SDL_INIT_VIDEO | SDL_INIT_EVENTS));
    std::unique_ptr<SdlWindow> self(new SdlWindow(scene, std::move(libraries)));
    self->window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!self->window)
        return MakeError(std::string("cannot open a window: ") + SDL_GetError());
    SDL_SetWindowMinimumSize(self->window, 180, 320);
    self->renderer = SDL_CreateRenderer(self->window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    if (!self->renderer) {
        Log::Info(std::string("no accelerated renderer (") + SDL_GetError() + "); drawing in software");
        self->renderer = SDL_CreateRenderer(self->window, -1, SDL_RENDERER_SOFTWARE);
    }
    if (!self->renderer)
        return MakeError(std::string("cannot draw in the window: ") + SDL_GetError());
    SDL_RendererInfo info {};
    if (SDL_GetRendererInfo(self->renderer, &info) == 0) {
        self->vsync = (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
        Log::Info(std::string("drawing with SDL's ") + (info.name ? info.name : "unknown") + " renderer" + (self->vsync ? ", in step with the display" : ""));
    }

    auto audio = MixerAudio::Open();
    if (audio)
        self->audio = std::move(*audio);
    else
        Log::Warning("playing without sound: " + audio.GetError().message);

    self->fonts = std::make_unique<FontLibrary>();
    self->sceneRenderer = std::make_unique<SceneRenderer>(self->renderer, *self->fonts);
    self->UpdateViewport();
    return self;
}

SdlWindow::~SdlWindow()
{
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
    int outputWidth = 0, outputHeight = 0, windowWidth = 0, windowHeight = 0;
    SDL_GetRendererOutputSize(renderer, &outputWidth, &outputHeight);
    SDL_GetWindowSize(window, &windowWidth, &windowHeight);
    viewport = Viewport::Fit(scene.canvasSize, { float(outputWidth), float(outputHeight) });
    translator.SetViewport(viewport, { float(windowWidth), float(windowHeight) });
    Device::SetScreenWidth(outputWidth);
}

void SdlWindow::ApplyDeviceSettings()
{
    bool keepAwake = Device::SleepTimeout() == Device::NEVER_SLEEP;
    if (keepAwake == bool(SDL_IsScreenSaverEnabled()))
        keepAwake ? SDL_DisableScreenSaver() : SDL_EnableScreenSaver();
}

int SdlWindow::Run()
{
    const double frequency = double(SDL_GetPerformanceFrequency());
    Uint64 last = SDL_GetPerformanceCounter();
    float delta = 1.0f / 60;
    for (;;) {
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
            WindowAction action = translator.Translate(event);
            if (action == WindowAction::Quit)
                return 0;
            if (action == WindowAction::Resized)
                UpdateViewport();
        }
        EventTranslator::SyncTextInput();
        loop.Step(delta);
        ApplyDeviceSettings();
        sceneRenderer->Draw(scene, viewport);
        SDL_RenderPresent(renderer);

        Uint64 now = SDL_GetPerformanceCounter();
        double elapsed = double(now - last) / frequency;
        // Some displays (a virtual X server) accept vsync without waiting for it.
        if (elapsed < 1.0 / 60) {
            SDL_Delay(Uint32((1.0 / 60 - elapsed) * 1000));
            now = SDL_GetPerformanceCounter();
            elapsed = double(now - last) / frequency;
        }
        last = now;
        delta = std::min(float(elapsed), MAX_FRAME_SECONDS);
    }
}

}
