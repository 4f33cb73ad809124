#pragma once

#include "engine/core/Result.h"

#include <cstdint>
#include <filesystem>
#include <span>

namespace Engine::PngFile {

// Writes 8-bit RGB rows (width * 3 bytes each, top first) as a PNG, with libpng's defaults as
// SDL2_image uses them, creating missing folders.
Result<void> WriteRgb(const std::filesystem::path& file, int width, int height, std::span<const std::uint8_t> rgb);

}
