/*
 * Draws a scene into memory with SDL's software renderer, and saves or samples the pixels. Create
 * builds the parts in order of need: libraries, surface, a renderer on that surface, fonts, then
 * the scene renderer. Render draws through the scene renderer, and SavePng and PixelAt read the
 * surface as the last Render left it.
 */
#include "engine/backend/sdl/SoftwareCanvas.h"

#include "engine/scene/Scene.h"

#include <SDL_image.h>

#include <string>
#include <system_error>

namespace Engine::Sdl {

// A failed step returns while `canvas` is only partly built. Its destructor then frees just what
// exists, because both raw pointers start as null.
Result<std::unique_ptr<SoftwareCanvas>> SoftwareCanvas::Create(int width, int height)
{
    if (width <= 0 || height <= 0 || width > 16384 || height > 16384)
        return MakeError("a canvas of " + std::to_string(width) + "x" + std::to_string(height) + " pixels cannot be drawn");
    auto libraries = KELVARA_TRY(SdlLibraries::Open(0));
    std::unique_ptr<SoftwareCanvas> canvas(new SoftwareCanvas(std::move(libraries)));
    canvas->surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!canvas->surface)
        return MakeError(std::string("cannot create a drawing surface: ") + SDL_GetError());
    canvas->renderer = SDL_CreateSoftwareRenderer(canvas->surface);
    if (!canvas->renderer)
        return MakeError(std::string("cannot create the software renderer: ") + SDL_GetError());
    canvas->fonts = std::make_unique<FontLibrary>();
    canvas->sceneRenderer = std::make_unique<SceneRenderer>(canvas->renderer, *canvas->fonts);
    return canvas;
}

SoftwareCanvas::~SoftwareCanvas()
{
    // Users go before what they use: the scene renderer was given the renderer and the fonts, and
    // the SDL renderer draws into the surface. `libraries` is a member, so it outlives this body
    // and the SDL calls in it.
    sceneRenderer.reset();
    fonts.reset();
    if (renderer)
        SDL_DestroyRenderer(renderer);
    if (surface)
        SDL_FreeSurface(surface);
}

void SoftwareCanvas::Render(const Scene& scene, SceneRenderer::Redraw redraw)
{
    Viewport viewport = Viewport::Fit(scene.canvasSize, { float(surface->w), float(surface->h) });
    if (sceneRenderer->Draw(scene, viewport, redraw))
        SDL_RenderPresent(renderer);
}

Result<void> SoftwareCanvas::SavePng(const std::filesystem::path& file) const
{
    // With `error` passed, create_directories does not throw; a folder that is still missing shows
    // up as a failed write below.
    std::error_code error;
    if (file.has_parent_path())
        std::filesystem::create_directories(file.parent_path(), error);
    // The canvas is opaque: an RGB image is smaller and reads the same everywhere.
    SDL_Surface* rgb = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_RGB24, 0);
    if (!rgb)
        return MakeError(std::string("cannot convert the frame for saving: ") + SDL_GetError());
    int saved = IMG_SavePNG(rgb, file.string().c_str());
    SDL_FreeSurface(rgb);
    if (saved != 0)
        return MakeError("cannot write " + file.string() + ": " + IMG_GetError());
    return {};
}

SDL_Color SoftwareCanvas::PixelAt(int x, int y) const
{
    // Positions outside the surface give this transparent black.
    SDL_Color color { 0, 0, 0, 0 };
    if (x < 0 || y < 0 || x >= surface->w || y >= surface->h)
        return color;
    // `pitch` counts bytes and may exceed width * 4, so the row is found in bytes first and then
    // indexed as the 32-bit pixels Create asked for.
    auto* row = static_cast<const Uint8*>(surface->pixels) + std::size_t(y) * std::size_t(surface->pitch);
    Uint32 pixel = reinterpret_cast<const Uint32*>(row)[x];
    SDL_GetRGBA(pixel, surface->format, &color.r, &color.g, &color.b, &color.a);
    return color;
}

}
