/*
 * Starts the SDL libraries together and stops them when the last owner in a chain of moves is
 * destroyed.
 */
#include "engine/backend/sdl/SdlLibraries.h"

#include <SDL_image.h>
#include <SDL_ttf.h>

#include <string>

namespace Engine::Sdl {

Result<SdlLibraries> SdlLibraries::Open(Uint32 subsystems)
{
    if (SDL_InitSubSystem(subsystems) != 0)
        return MakeError(std::string("cannot start SDL: ") + SDL_GetError());
    if (TTF_Init() != 0) {
        // A failed start leaves no holder whose destructor could release the subsystems, so they
        // are given back here.
        SDL_QuitSubSystem(subsystems);
        return MakeError(std::string("cannot start SDL2_ttf: ") + TTF_GetError());
    }
    // SDL2_image's PNG support stays loaded until the process ends: IMG_Quit counts no users.
    IMG_Init(IMG_INIT_PNG);
    return SdlLibraries(subsystems);
}

SdlLibraries::SdlLibraries(SdlLibraries&& other) noexcept
    : subsystems(other.subsystems)
{
    // The new holder has taken over the release; without this both destructors would count down.
    other.owns = false;
}

SdlLibraries::~SdlLibraries()
{
    if (!owns)
        return;
    TTF_Quit();
    SDL_QuitSubSystem(subsystems);
}

}
