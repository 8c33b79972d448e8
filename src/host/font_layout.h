// Where WRITE puts the glyphs of a text: one quad per byte, its four corners each with a texture
// coordinate of the glyph's cell, from the font's glyph table, carriage character and scales.
//
// The pen starts at (0, 0); it advances by the cell width and a line drops by the carriage
// character's cell height, both in unscaled texture units; only the emitted corners are scaled,
// so the layout scales as a whole. Each line's glyphs extend upwards from its base line.
#pragma once

#include "host/font_metrics.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace kx::host {

struct FontLayout {
    std::uint8_t carriageChar = 13;
    float scaleX = 1.0f;
    float scaleY = 1.0f;
};

struct TextVertex {
    float s = 0, t = 0;  // texture coordinate
    float x = 0, y = 0;  // position
    bool operator==(const TextVertex&) const = default;
};

// Four corners per drawn byte, in the order (Left, Bottom), (Right, Bottom), (Right, Top),
// (Left, Top) of the glyph's cell; the carriage character draws nothing.
std::vector<TextVertex> layoutText(const GlyphTable& glyphs, const FontLayout& layout, std::string_view text);

}  // namespace kx::host
