#pragma once

#include "engine/render/Viewport.h"

namespace Engine::Sdl {

using Engine::Viewport;

}
