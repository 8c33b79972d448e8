/*
 * Makes a mono glyph picture with its metrics file and tells drawing tests which pixels to look
 * at. Both files are written from the atlas kept in the font, so that atlas describes what a
 * player loads. A test first picks a texel from the atlas, then maps it to a window pixel; both
 * steps measure from the same cell rectangle.
 */
#include "font_fixture.h"

#include "host/font_metrics.h"
#include "scene/font_face.h"
#include "support/image.h"

#include <gtest/gtest.h>

#include <fstream>

namespace kx::host::testing {
namespace {

struct Cell {
    int x0, y0, x1, y1;
};

Cell cellOf(const FontAtlas& atlas, int code) {
    const TGlyphRect& g = atlas.glyphs[code];
    // Adding 0.5 rounds to the nearest pixel; a product of 15.9999 would otherwise be cut to 15.
    const auto px = [](float v, int size) { return static_cast<int>(v * static_cast<float>(size) + 0.5f); };
    return {px(g.Left, atlas.width), px(g.Top, atlas.height), px(g.Right, atlas.width), px(g.Bottom, atlas.height)};
}

}  // namespace

TestFont TestFont::make(int pixelSize) {
    TestFont font;
    const scene::FontFace face(scene::FontFile{kDejaVuSans, 0});
    font.atlas = buildFontAtlas(face, {.pixelSize = pixelSize, .antialias = false});
    font.picture = kx::testing::testOutputPath("font");  // ends in ".png"
    font.metrics = font.picture.substr(0, font.picture.size() - 4) + ".fnt";
    EXPECT_TRUE(writeAtlasPicture(font.atlas, font.picture));
    std::ofstream(font.metrics, std::ios::binary) << writeFontMetrics(font.atlas.glyphs);
    return font;
}

std::pair<int, int> TestFont::texelOf(int code, bool ink) const {
    const Cell c = cellOf(atlas, code);
    const auto inked = [&](int x, int y) { return atlas.rgba[(std::size_t(y) * atlas.width + x) * 4] != 0; };
    // Staying one texel inside the cell keeps the 3 x 3 block from reading a neighbouring glyph.
    for (int y = c.y0 + 1; y < c.y1 - 1; ++y) {
        for (int x = c.x0 + 1; x < c.x1 - 1; ++x) {
            bool uniform = true;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) uniform = uniform && inked(x + dx, y + dy) == ink;
            if (uniform) return {x, y};
        }
    }
    ADD_FAILURE() << "no " << (ink ? "ink" : "background") << " texel in glyph " << code;
    return {c.x0, c.y0};
}

std::pair<int, int> TestFont::screenOf(int code, std::pair<int, int> texel, int originX, int originY, int windowHeight,
                                       int scale) const {
    const Cell c = cellOf(atlas, code);
    // The cell's bottom row lies on the pen's base line; rows above it go up on screen.
    const int x = originX + (texel.first - c.x0) * scale;
    // The cell's last row, y1 - 1, gives up = originY; with originY 300 in a window 384 high, that
    // is row 83 from the top.
    const int up = originY + (c.y1 - 1 - texel.second) * scale;
    return {x, windowHeight - 1 - up};
}

}  // namespace kx::host::testing
