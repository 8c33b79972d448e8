/*
 * Turns a string into textured quad corners in one pass, moving an unscaled pen and looking up
 * each byte's cell in the glyph table.
 */
#include "host/font_layout.h"

namespace kx::host {

std::vector<TextVertex> layoutText(const GlyphTable& glyphs, const FontLayout& layout, std::string_view text) {
    std::vector<TextVertex> corners;
    corners.reserve(text.size() * 4);
    float x = 0, y = 0;
    for (const char character : text) {
        const auto code = static_cast<std::uint8_t>(character);
        const TGlyphRect& g = glyphs[code];
        const float w = g.Right - g.Left;
        const float h = g.Bottom - g.Top;
        // The carriage character uses only its cell's height; y falls because up is positive.
        if (code == layout.carriageChar) {
            x = 0;
            y -= h;
            continue;
        }
        // With x = 0.5, w = 0.25 and scaleX = 2 the quad spans 1.0 to 1.5.
        const float left = x * layout.scaleX, right = (x + w) * layout.scaleX;
        const float bottom = y * layout.scaleY, top = (y + h) * layout.scaleY;
        corners.push_back({g.Left, g.Bottom, left, bottom});
        corners.push_back({g.Right, g.Bottom, right, bottom});
        corners.push_back({g.Right, g.Top, right, top});
        corners.push_back({g.Left, g.Top, left, top});
        x += w;
    }
    return corners;
}

}  // namespace kx::host
