#pragma once

#include "engine/backend/sdl/FontLibrary.h"
#include "engine/render/TextLayout.h"

#include <string_view>

namespace Engine::Sdl {

// The runtime's line breaking (Engine::TextLayout) with SDL2_ttf's fonts.
class TextLayout : public Engine::TextLayout {
public:
    static TextLayout Build(FontLibrary& fonts, std::string_view text, const Options& options);
};

}
