// Bitmap fonts made from outline fonts: every byte code of the ANSI code page rendered with
// FreeType into one picture, with the glyph table that says where each lies (font_metrics.h).
// `kx font` writes the two as a PNG file and a metrics file, which FONTLOAD reads back.
//
// Every cell is exactly the glyph's advance wide and the face's line height (ascender to
// descender) tall, because WRITE advances the pen by the cell width and drops a line by the
// carriage character's cell height. Control codes get empty cells of full height, so code 13
// (the default carriage character) carries the line height. Cells sit on shelves with a padding
// of background colour around each, so linear filtering never bleeds a neighbour in.
#pragma once

#include "host/font_metrics.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kx::scene {
class FontFace;
}

namespace kx::host {

struct AtlasColor {
    std::uint8_t r = 0, g = 0, b = 0;
    bool operator==(const AtlasColor&) const = default;
};

struct AtlasOptions {
    int pixelSize = 32;  // the em height in pixels
    int width = 0;       // picture size; 0 picks the smallest power-of-two picture that fits
    int height = 0;
    int padding = 1;     // background pixels between cells
    bool antialias = true;  // false: every pixel is exactly glyph or background (clean colour keys)
    AtlasColor foreground{255, 255, 255};
    AtlasColor background{0, 0, 0};
};

struct FontAtlas {
    int width = 0;
    int height = 0;
    int lineHeight = 0;  // pixels
    std::vector<std::uint8_t> rgba;  // top row first, 4 bytes per pixel, alpha 255
    GlyphTable glyphs;
};

// Throws std::runtime_error when the options are out of range or the glyphs do not fit the
// requested picture size.
FontAtlas buildFontAtlas(const scene::FontFace& font, const AtlasOptions& options);

// Writes the picture as PNG; false when the file cannot be written.
bool writeAtlasPicture(const FontAtlas& atlas, const std::string& path);

}  // namespace kx::host
