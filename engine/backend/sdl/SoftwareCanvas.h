#pragma once

#include "engine/backend/sdl/FontLibrary.h"
#include "engine/backend/sdl/SceneRenderer.h"
#include "engine/backend/sdl/SdlLibraries.h"
#include "engine/core/Result.h"

#include <SDL.h>

#include <filesystem>
#include <memory>

namespace Engine {
class Scene;
}

namespace Engine::Sdl {

// A scene drawn by SDL's software renderer into a surface of a fixed size, with no window and no
// display: screenshots, tests and benchmarks. The same scene state gives the same pixels.
class SoftwareCanvas {
public:
    static Result<std::unique_ptr<SoftwareCanvas>> Create(int width, int height);
    SoftwareCanvas(const SoftwareCanvas&) = delete;
    SoftwareCanvas& operator=(const SoftwareCanvas&) = delete;
    ~SoftwareCanvas();

    // Draws the scene's canvas fitted into the surface: what changed since the last Render, or
    // everything. Either way the surface then holds the whole frame.
    void Render(const Scene& scene, SceneRenderer::Redraw redraw = SceneRenderer::Redraw::Changes);
    Result<void> SavePng(const std::filesystem::path& file) const;

    SDL_Color PixelAt(int x, int y) const;
    int Width() const { return surface->w; }
    int Height() const { return surface->h; }
    SceneRenderer& Renderer() { return *sceneRenderer; }

private:
    SoftwareCanvas(SdlLibraries libraries)
        : libraries(std::move(libraries)) { }

    SdlLibraries libraries;
    SDL_Surface* surface = nullptr;
    SDL_Renderer* renderer = nullptr;
    std::unique_ptr<FontLibrary> fonts;
    std::unique_ptr<SceneRenderer> sceneRenderer;
};

}
