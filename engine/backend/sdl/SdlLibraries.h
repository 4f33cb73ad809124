#pragma once

#include "engine/core/Result.h"

#include <SDL.h>

namespace Engine::Sdl {

// Holds SDL (the given subsystems), SDL2_ttf and SDL2_image initialised for as long as it lives.
// Each of them counts its users, so several holders can live at once.
class SdlLibraries {
public:
    static Result<SdlLibraries> Open(Uint32 subsystems);

    SdlLibraries(SdlLibraries&& other) noexcept;
    SdlLibraries& operator=(SdlLibraries&&) = delete;
    SdlLibraries(const SdlLibraries&) = delete;
    ~SdlLibraries();

private:
    explicit SdlLibraries(Uint32 subsystems)
        : subsystems(subsystems) { }
    Uint32 subsystems = 0;
    bool owns = true;
};

}
