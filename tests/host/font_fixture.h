// A bitmap font made by the font maker for drawing tests (white mono DejaVu Sans glyphs on black),
// with the texels and window pixels where a test can expect ink or background.
#pragma once

#include "host/font_atlas.h"

#include <string>
#include <utility>

namespace kx::host::testing {

inline const char* const kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

struct TestFont {
    FontAtlas atlas;
    std::string picture;  // PNG file
    std::string metrics;  // metrics file

    // Renders the font at `pixelSize` and writes both files under the test's output names.
    static TestFont make(int pixelSize);

    // A texel of glyph `code` whose 3 x 3 neighbourhood is all ink (or all background), so that
    // filtering cannot blur it.
    std::pair<int, int> texelOf(int code, bool ink) const;

    // The window pixel (x from the left, y from the top) that shows `texel` of glyph `code` drawn
    // by WRITE at the pen origin (originX, originY) in window pixels from the bottom left, with
    // one texel to `scale` pixels.
    std::pair<int, int> screenOf(int code, std::pair<int, int> texel, int originX, int originY, int windowHeight,
                                 int scale = 1) const;
};

}  // namespace kx::host::testing
