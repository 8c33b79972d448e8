/*
 * Renders the 256 byte codes of an outline font into one RGBA picture and records each cell's
 * texture coordinates. The work takes two passes over the glyphs: the first measures widths, from
 * which the picture size is chosen, and the second renders each glyph again and blends it into its
 * cell. Both passes share the face's pixel size and its single glyph slot, so the size must be set
 * before measuring, and each rendered glyph must be used before the next is loaded. Failures on
 * the way are thrown as std::runtime_error.
 */
#include "host/font_atlas.h"

#include "scene/font_face.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <stb_image_write.h>

#include <algorithm>
#include <stdexcept>

namespace kx::host {
namespace {

constexpr int kLargestPicture = 8192;

// One byte code's cell before it is placed: its width (the advance) and the glyph to draw.
struct Cell {
    int width = 0;
    std::uint32_t glyphIndex = 0;
    // Stays false for control codes, which keep width 0 and are never rendered.
    bool drawn = false;
};

// C0 and C1 controls, DEL, and the bytes the code page leaves undefined (they map to C1 codes).
bool isControlCode(std::uint8_t byte) {
    const char32_t character = scene::ansiToUnicode(byte);
    return character < 0x20 || (character >= 0x7F && character <= 0x9F);
}

// Gives the smallest power of two not below the value: 100 becomes 128, 128 stays 128.
int nextPowerOfTwo(int value) {
    int power = 1;
    while (power < value) power *= 2;
    return power;
}

// Shelf packing: cells left to right, a new shelf when the row is full. The height in pixels the
// cells need in a picture `width` wide, or -1 when a cell is wider than the picture.
int packedHeight(const std::vector<Cell>& cells, int width, int lineHeight, int padding) {
    // With width 64, padding 1, line height 10 and three cells 30 wide, two fit the first shelf (x
    // goes 1, 32, 63), the third wraps to y = 12, and the result is 12 + 10 + 1 = 23.
    int x = padding, y = padding;
    for (const Cell& cell : cells) {
        // This guarantees that a cell fits once it has wrapped to an empty shelf.
        if (cell.width + 2 * padding > width) return -1;
        if (x + cell.width + padding > width) {
            x = padding;
            y += lineHeight + padding;
        }
        x += cell.width + padding;
    }
    return y + lineHeight + padding;
}

void choosePictureSize(const std::vector<Cell>& cells, int lineHeight, const AtlasOptions& options, FontAtlas& atlas) {
    if (options.width > 0 && options.height > 0) {
        const int needed = packedHeight(cells, options.width, lineHeight, options.padding);
        if (needed < 0 || needed > options.height) {
            throw std::runtime_error("the glyphs do not fit a picture of " + std::to_string(options.width) + " x " +
                                     std::to_string(options.height) + " pixels");
        }
        atlas.width = options.width;
        atlas.height = options.height;
        return;
    }
    // Each candidate is tested as a square, then its height is cut to what is needed: if side 256
    // needs 100 rows, the picture becomes 256 x 128.
    for (int side = 16; side <= kLargestPicture; side *= 2) {
        const int needed = packedHeight(cells, side, lineHeight, options.padding);
        if (needed > 0 && needed <= side) {
            atlas.width = side;
            atlas.height = nextPowerOfTwo(needed);
            return;
        }
    }
    throw std::runtime_error("the glyphs do not fit a picture of 8192 x 8192 pixels; use a smaller size");
}

// The result lands in face->glyph and replaces the glyph loaded before it.
void loadGlyph(FT_Face face, std::uint32_t glyphIndex, bool antialias) {
    const FT_Int32 flags = FT_LOAD_RENDER | (antialias ? FT_LOAD_TARGET_NORMAL : FT_LOAD_TARGET_MONO);
    if (FT_Load_Glyph(face, glyphIndex, flags) != 0) throw std::runtime_error("FreeType cannot render a glyph");
}

std::vector<Cell> measureCells(const scene::FontFace& font, const AtlasOptions& options) {
    std::vector<Cell> cells(256);
    for (int code = 0; code < 256; ++code) {
        const auto byte = static_cast<std::uint8_t>(code);
        if (isControlCode(byte)) continue;
        Cell& cell = cells[code];
        cell.glyphIndex = font.glyphIndexOfByte(byte);
        // Loaded with the same flags as for drawing, since hinting can change the advance.
        loadGlyph(font.face(), cell.glyphIndex, options.antialias);
        // The advance is in 1/64 pixel; adding 32 rounds to the nearest pixel, so 672 (10.5
        // pixels) gives 11.
        cell.width = static_cast<int>((font.face()->glyph->advance.x + 32) >> 6);
        cell.drawn = true;
    }
    return cells;
}

std::uint8_t coverageAt(const FT_Bitmap& bitmap, int column, int row) {
    const unsigned char* line = bitmap.buffer + static_cast<std::ptrdiff_t>(row) * bitmap.pitch;
    // Monochrome rows pack eight pixels to a byte, highest bit first: column 10 is in byte 1,
    // shifted right by 5.
    if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO) return (line[column / 8] >> (7 - column % 8)) & 1 ? 255 : 0;
    return line[column];
}

// Coverage 0 gives exactly `from` and 255 exactly `to`; adding 127 rounds the division. From 100
// to 200 at coverage 128 gives 38427 / 255 = 150.
std::uint8_t blend(std::uint8_t from, std::uint8_t to, std::uint8_t coverage) {
    return static_cast<std::uint8_t>((from * (255 - coverage) + to * coverage + 127) / 255);
}

// Draws the rendered glyph into its cell at (cellX, cellY), the pen on the cell's left edge at
// the base line `ascent` pixels down; ink outside the cell is cut off.
void drawGlyph(FT_Face face, int cellX, int cellY, int cellWidth, int lineHeight, int ascent,
               const AtlasOptions& options, FontAtlas& atlas) {
    const FT_GlyphSlot slot = face->glyph;
    const FT_Bitmap& bitmap = slot->bitmap;
    for (int row = 0; row < static_cast<int>(bitmap.rows); ++row) {
        // bitmap_top counts upwards from the base line, so with ascent 20 and bitmap_top 15 the
        // first row lands at y = 5.
        const int y = ascent - slot->bitmap_top + row;
        if (y < 0 || y >= lineHeight) continue;
        for (int column = 0; column < static_cast<int>(bitmap.width); ++column) {
            const int x = slot->bitmap_left + column;
            if (x < 0 || x >= cellWidth) continue;
            const std::uint8_t coverage = coverageAt(bitmap, column, row);
            std::uint8_t* pixel = &atlas.rgba[(static_cast<std::size_t>(cellY + y) * atlas.width + cellX + x) * 4];
            // Alpha is left at the 255 that fillBackground wrote, so the fill has to come first.
            pixel[0] = blend(options.background.r, options.foreground.r, coverage);
            pixel[1] = blend(options.background.g, options.foreground.g, coverage);
            pixel[2] = blend(options.background.b, options.foreground.b, coverage);
        }
    }
}

void fillBackground(const AtlasOptions& options, FontAtlas& atlas) {
    atlas.rgba.resize(static_cast<std::size_t>(atlas.width) * atlas.height * 4);
    for (std::size_t i = 0; i < atlas.rgba.size(); i += 4) {
        atlas.rgba[i] = options.background.r;
        atlas.rgba[i + 1] = options.background.g;
        atlas.rgba[i + 2] = options.background.b;
        atlas.rgba[i + 3] = 255;
    }
}

void checkOptions(const AtlasOptions& options) {
    if (options.pixelSize < 4 || options.pixelSize > 1024) throw std::runtime_error("the size must be 4 to 1024 pixels");
    if (options.padding < 0 || options.padding > 64) throw std::runtime_error("the padding must be 0 to 64 pixels");
    // Zero passes for a side on its own, but the next test accepts it only when both sides are
    // zero, which selects the automatic size.
    const auto sizeOk = [](int v) { return v == 0 || (v >= 1 && v <= kLargestPicture); };
    if (!sizeOk(options.width) || !sizeOk(options.height) || (options.width == 0) != (options.height == 0))
        throw std::runtime_error("the picture size must be both width and height, 1 to 8192 pixels each");
}

}  // namespace

FontAtlas buildFontAtlas(const scene::FontFace& font, const AtlasOptions& options) {
    checkOptions(options);
    FT_Face face = font.face();
    if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(options.pixelSize)) != 0)
        throw std::runtime_error("FreeType cannot scale the face to " + std::to_string(options.pixelSize) + " pixels");
    // Both metrics are in 1/64 pixel and rounded up so that no part row is lost; the descender is
    // normally negative, hence the sign change. 1185 and -300 give 19 and 5, a line height of 24.
    const int ascent = static_cast<int>((face->size->metrics.ascender + 63) >> 6);
    const int descent = static_cast<int>((-face->size->metrics.descender + 63) >> 6);
    FontAtlas atlas;
    atlas.lineHeight = std::max(1, ascent + descent);
    const std::vector<Cell> cells = measureCells(font, options);
    choosePictureSize(cells, atlas.lineHeight, options, atlas);
    fillBackground(options, atlas);
    const auto u = [&](int px) { return static_cast<float>(px) / static_cast<float>(atlas.width); };
    const auto v = [&](int px) { return static_cast<float>(px) / static_cast<float>(atlas.height); };
    int x = options.padding, y = options.padding;
    // This walk must wrap and advance exactly as packedHeight does, because the picture was sized
    // from that result; a difference could place cells outside the pixel buffer.
    for (int code = 0; code < 256; ++code) {
        const Cell& cell = cells[code];
        if (x + cell.width + options.padding > atlas.width) {
            x = options.padding;
            y += atlas.lineHeight + options.padding;
        }
        if (cell.drawn) {
            // The glyph is rendered again because the slot still holds only the last one measured.
            loadGlyph(face, cell.glyphIndex, options.antialias);
            drawGlyph(face, x, y, cell.width, atlas.lineHeight, ascent, options, atlas);
        }
        atlas.glyphs[code] = {u(x), v(y), u(x + cell.width), v(y + atlas.lineHeight)};
        x += cell.width + options.padding;
    }
    return atlas;
}

bool writeAtlasPicture(const FontAtlas& atlas, const std::string& path) {
    return stbi_write_png(path.c_str(), atlas.width, atlas.height, 4, atlas.rgba.data(), atlas.width * 4) != 0;
}

}  // namespace kx::host
