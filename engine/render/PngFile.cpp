/*
 * Writes an array of RGB bytes to a PNG file through libpng and returns an error when the file
 * cannot be opened or written.
 */
#include "engine/render/PngFile.h"

#include <png.h>

#include <cstdio>
#include <memory>
#include <system_error>

namespace Engine::PngFile {

Result<void> WriteRgb(const std::filesystem::path& file, int width, int height, std::span<const std::uint8_t> rgb)
{
    std::error_code error;
    // A folder that cannot be created is not reported here; it shows as a failed open below.
    if (file.has_parent_path())
        std::filesystem::create_directories(file.parent_path(), error);
    std::unique_ptr<FILE, int (*)(FILE*)> out(std::fopen(file.string().c_str(), "wb"), std::fclose);
    if (!out)
        return MakeError("cannot write " + file.string());
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return MakeError("cannot start libpng");
    }
    // libpng reports an error by jumping back to this point, so a failure in the calls below
    // continues in this branch. `out` was made before the jump point and closes the file on
    // return.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return MakeError("cannot write " + file.string());
    }
    png_init_io(png, out.get());
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y)
        png_write_row(png, rgb.data() + std::size_t(y) * std::size_t(width) * 3);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // The last bytes may still sit in the stream's buffer, so a full disk can first show here.
    if (std::fflush(out.get()) != 0)
        return MakeError("cannot write " + file.string());
    return {};
}

}
