/*
 * Turns a line of UTF-8 text into placed glyphs, a size and an 8-bit coverage bitmap. Open loads a
 * face, picks its charmap, builds a HarfBuzz shaper on it and sizes both. Measure and Render then
 * both go through Shape, so a measured size equals that of the rendered bitmap. Shape takes glyph
 * boxes from a per-font cache, while Render loads each glyph again for its pixels. Both paths
 * overwrite the face's single glyph slot, so calls on one font must not overlap between threads.
 */
#include "engine/render/Font.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb-ft.h>
#include <hb.h>

#include <algorithm>
#include <mutex>
#include <unordered_map>

namespace Engine {

namespace {

// 26.6 fixed point to whole pixels, as SDL2_ttf rounds them.
int Floor26(long value) { return int((value & -64) / 64); }
// The mask in Floor26 rounds towards minus infinity, so adding 63 first rounds up: 64 becomes 127
// and gives 1, 65 becomes 128 and gives 2.
int Ceil26(long value) { return Floor26(value + 63); }

// Shared by the shaper, Metrics and Render; different flags in one of them would make boxes,
// advances and pixels disagree.
constexpr FT_Int32 LOAD_FLAGS = FT_LOAD_DEFAULT | FT_LOAD_TARGET_NORMAL;

}

struct Font::Library {
    FT_Library handle = nullptr;
    ~Library()
    {
        if (handle)
            FT_Done_FreeType(handle);
    }
    // One FreeType library for every font of the process, made on first use.
    static Result<std::shared_ptr<Library>> Shared()
    {
        // Covers the check and the creation together, so that two threads opening their first
        // fonts cannot each make a library.
        static std::mutex mutex;
        // Weak, so that the library closes with the last font holding it; a later call then starts
        // a new one.
        static std::weak_ptr<Library> shared;
        std::lock_guard lock(mutex);
        if (auto existing = shared.lock())
            return existing;
        auto made = std::make_shared<Library>();
        if (FT_Init_FreeType(&made->handle) != 0)
            return MakeError("cannot start FreeType");
        // Stored only after a successful start, so the next call after a failure tries again.
        shared = made;
        return made;
    }
};

// A glyph's box in whole pixels around its pen position: `top` counts upwards from the baseline to
// the box's upper edge.
struct Font::Glyph {
    int left = 0;
    int top = 0;
    int width = 0;
    int rows = 0;
};

// The position is in 26.6 fixed point, with y running down from the line's top, before xStart and
// yStart are added.
struct Font::Placed {
    unsigned index = 0;
    int x = 0;
    int y = 0;
};

struct Font::Faces {
    FT_Face face = nullptr;
    hb_font_t* shaper = nullptr;
    std::unordered_map<unsigned, Glyph> metrics;
    ~Faces()
    {
        // The shaper uses the face without owning it, so it goes first. Font declares `library`
        // before `faces`, which keeps FreeType alive until both are gone.
        if (shaper)
            hb_font_destroy(shaper);
        if (face)
            FT_Done_Face(face);
    }
};

Result<std::unique_ptr<Font>> Font::Open(const std::filesystem::path& file, int pixelSize, int faceIndex)
{
    std::unique_ptr<Font> font(new Font());
    font->library = KELVARA_TRY(Library::Shared());
    font->faces = std::make_unique<Faces>();
    FT_Face face = nullptr;
    if (FT_New_Face(font->library->handle, file.string().c_str(), faceIndex, &face) != 0 || !face)
        return MakeError("cannot open the font " + file.string());
    // Handed over at once, so that the early returns below free the face through ~Faces.
    font->faces->face = face;
    // The charmap SDL2_ttf picks: UCS-4 first, then the other Unicode ones.
    FT_CharMap found = nullptr;
    for (int i = 0; i < face->num_charmaps && !found; ++i) {
        if (face->charmaps[i]->platform_id == 3 && face->charmaps[i]->encoding_id == 10)
            found = face->charmaps[i];
    }
    for (int i = 0; i < face->num_charmaps && !found; ++i) {
        FT_CharMap map = face->charmaps[i];
        if ((map->platform_id == 3 && (map->encoding_id == 1 || map->encoding_id == 0)) || (map->platform_id == 2 && map->encoding_id == 1) || map->platform_id == 0)
            found = map;
    }
    // Without a match the face keeps whatever charmap FreeType selected when opening it.
    if (found)
        FT_Set_Charmap(face, found);
    font->faces->shaper = hb_ft_font_create(face, nullptr);
    if (!font->faces->shaper)
        return MakeError("cannot shape with the font " + file.string());
    // Advances hinted as the glyphs are, or the line's raster and its advances disagree.
    hb_ft_font_set_load_flags(font->faces->shaper, LOAD_FLAGS);
    // The size is passed as points in 26.6. With both resolutions 0 FreeType assumes 72 dpi, where
    // a point is a pixel: 40 becomes 2560 and gives 40 pixels per em.
    if (!FT_IS_SCALABLE(face) || FT_Set_Char_Size(face, 0, FT_F26Dot6(pixelSize) * 64, 0, 0) != 0)
        return MakeError("cannot size the font " + file.string());
    FT_Fixed scale = face->size->metrics.y_scale;
    font->ascent = Ceil26(FT_MulFix(face->ascender, scale));
    // The descender is negative below the baseline, so subtracting it adds its depth. The sum is
    // rounded once: 37.2 and 9.3 pixels give 47, not 38 + 10.
    font->height = Ceil26(FT_MulFix(face->ascender - face->descender, scale));
    font->lineSkip = Ceil26(FT_MulFix(face->height, scale));
    // The shaper was made before the face had its size, so it must read the new scale or its
    // advances would not fit the glyphs.
    hb_ft_font_changed(font->faces->shaper);
    return font;
}

// Defined here because the smart pointer to Faces needs the complete type to delete it.
Font::~Font() = default;

// Index 0 is the missing-glyph box, so it means the charmap has no entry for the character.
bool Font::Provides(char32_t c) const { return FT_Get_Char_Index(faces->face, FT_ULong(c)) != 0; }

// Loads a glyph's box on first use. One that fails to load is kept as an empty box and not tried
// again.
const Font::Glyph& Font::Metrics(unsigned index)
{
    auto found = faces->metrics.find(index);
    if (found != faces->metrics.end())
        return found->second;
    Glyph glyph;
    if (FT_Load_Glyph(faces->face, index, LOAD_FLAGS) == 0) {
        FT_GlyphSlot slot = faces->face->glyph;
        glyph = { slot->bitmap_left, slot->bitmap_top, int(slot->bitmap.width), int(slot->bitmap.rows) };
        // If loading left the bitmap fields at zero, the box comes from the 26.6 metrics instead.
        // A bearing of 70 and a width of 500 give minX 1, maxX 9 and so a width of 8.
        if (glyph.left == 0 && glyph.top == 0 && glyph.width == 0 && glyph.rows == 0) {
            const FT_Glyph_Metrics& m = slot->metrics;
            int minX = Floor26(m.horiBearingX), maxX = Ceil26(m.horiBearingX + m.width);
            int maxY = Floor26(m.horiBearingY), minY = maxY - Ceil26(m.height);
            glyph = { minX, maxY, maxX - minX, maxY - minY };
        }
    }
    return faces->metrics.emplace(index, glyph).first->second;
}

// Walks the shaped glyphs with a 26.6 pen and grows a box around them. The box starts at zero
// width and the font's full height, which is what empty text returns.
std::vector<Font::Placed> Font::Shape(std::string_view text, FontShaping shaping, Size& size, int& xStart, int& yStart)
{
    hb_buffer_t* buffer = hb_buffer_create();
    hb_buffer_set_direction(buffer, shaping.rightToLeft ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
    hb_buffer_set_script(buffer, shaping.script.empty() ? HB_SCRIPT_UNKNOWN : hb_script_from_string(shaping.script.data(), int(shaping.script.size())));
    hb_buffer_add_utf8(buffer, text.data(), int(text.size()), 0, int(text.size()));
    hb_shape(faces->shaper, buffer, nullptr, 0);
    unsigned count = 0;
    hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer, &count);
    hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, &count);

    std::vector<Placed> placed;
    placed.reserve(count);
    int x = 0, y = 0, minX = 0, maxX = 0, minY = 0, maxY = height;
    for (unsigned g = 0; g < count; ++g) {
        // After shaping this field holds a glyph index, no longer a character.
        unsigned index = infos[g].codepoint;
        const Glyph& glyph = Metrics(index);
        int posX = x + positions[g].x_offset;
        // HarfBuzz offsets point up while y here runs down, hence the subtraction; the ascent puts
        // the pen on the baseline.
        int posY = y + ascent * 64 - positions[g].y_offset;
        x += positions[g].x_advance;
        y += positions[g].y_advance;
        placed.push_back({ index, posX, posY });
        int left = Floor26(posX) + glyph.left, top = Floor26(posY) - glyph.top;
        minX = std::min(minX, left);
        maxX = std::max(maxX, left + glyph.width);
        minY = std::min(minY, top);
        maxY = std::max(maxY, top + glyph.rows);
    }
    hb_buffer_destroy(buffer);
    // A line of spaces is as wide as its advance.
    maxX = std::max(maxX, Floor26(x));
    // Shifts glyphs that stick out on the left or above back into the bitmap: minX -2 and maxX 50
    // give xStart 2 and width 52.
    xStart = minX < 0 ? -minX : 0;
    yStart = minY < 0 ? -minY : 0;
    size = { maxX - minX, maxY - minY };
    return placed;
}

Font::Size Font::Measure(std::string_view text, FontShaping shaping)
{
    Size size;
    int xStart = 0, yStart = 0;
    Shape(text, shaping, size, xStart, yStart);
    return size;
}

Font::Coverage Font::Render(std::string_view text, FontShaping shaping)
{
    Coverage out;
    int xStart = 0, yStart = 0;
    std::vector<Placed> placed = Shape(text, shaping, out.size, xStart, yStart);
    if (out.size.width <= 0 || out.size.height <= 0)
        return out;
    int width = out.size.width, rows = out.size.height;
    out.alpha.assign(std::size_t(width) * std::size_t(rows), 0);
    for (const Placed& glyph : placed) {
        if (FT_Load_Glyph(faces->face, glyph.index, LOAD_FLAGS | FT_LOAD_COLOR) != 0)
            continue;
        FT_GlyphSlot slot = faces->face->glyph;
        if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0)
            continue;
        const FT_Bitmap& bitmap = slot->bitmap;
        // Only 8-bit grey coverage is joined in; a glyph in another format leaves its advance
        // blank.
        if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY || bitmap.width == 0)
            continue;
        int left = xStart + Floor26(glyph.x) + slot->bitmap_left;
        int top = yStart + Floor26(glyph.y) - slot->bitmap_top;
        for (int row = 0; row < int(bitmap.rows); ++row) {
            int y = top + row;
            // Rendered pixels may reach past the box Shape worked out, so rows and columns outside
            // it are dropped to stay within the buffer.
            if (y < 0 || y >= rows)
                continue;
            // The pitch is a signed byte distance between rows and can differ from the width, so
            // the offset is computed as signed.
            const unsigned char* source = bitmap.buffer + std::ptrdiff_t(row) * bitmap.pitch;
            std::uint8_t* target = out.alpha.data() + std::size_t(y) * std::size_t(width);
            for (int column = 0; column < int(bitmap.width); ++column) {
                int x = left + column;
                if (x >= 0 && x < width)
                    target[x] |= source[column];
            }
        }
    }
    return out;
}

}
