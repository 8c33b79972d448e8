// The outline of one glyph as closed polygons in em units (the em square is 1 unit), read from
// FreeType without hinting, its curves flattened so that no point of a curve lies farther than the
// deviation from the chords that replace it. The style adds what the face itself lacks: a
// slanted or emboldened outline when italic or bold was asked of a face that is neither, and the
// underline and strike-out bars across the glyph's advance.
#pragma once

#include "scene/font_face.h"

#include <cstdint>
#include <vector>

namespace kx::scene {

struct OutlinePoint {
    double x = 0, y = 0;
};

using Contour = std::vector<OutlinePoint>;  // closed: the last point joins the first

struct OutlineStyle {
    double deviation = 0.05;  // em units; values below kSmallestDeviation are raised to it
    bool embolden = false;
    bool slant = false;
    bool underline = false;
    bool strikeout = false;
};

// A deviation of 0 would ask for endless chords; this keeps even huge glyphs to a bounded count.
inline constexpr double kSmallestDeviation = 1.0 / 4096;

struct GlyphShape {
    std::vector<Contour> contours;  // at least three distinct points each
    // The filled area lies to the right of each contour's direction (clockwise outer contours, as
    // TrueType draws them); false when it lies to the left (PostScript outlines).
    bool fillsRight = true;
    double advance = 0;  // em units along the base line
};

// Throws std::runtime_error when FreeType cannot load the glyph.
GlyphShape glyphShape(const FontFace& font, std::uint32_t glyphIndex, const OutlineStyle& style);

}  // namespace kx::scene
