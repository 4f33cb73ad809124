#pragma once

#include "engine/render/Rgba.h"

namespace Engine::WidgetColors {

// The colours the built-in widgets draw with where a scene gives none.
inline constexpr Rgba ACCENT { 79, 179, 191, 255 };
inline constexpr Rgba DARK { 15, 26, 46, 255 };
inline constexpr Rgba LIGHT { 244, 247, 251, 255 };

}
