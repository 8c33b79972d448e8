// The metrics file of a bitmap font: where each of the 256 byte codes lies in the font's picture.
// Exactly 256 glyph rectangles, byte code 0 first, each four little-endian float32 (Left, Top,
// Right, Bottom) in texture units, s across and t down from the picture's top row: 4,096 bytes
// with no header. `kx font` writes it; FONTLOAD reads it.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace kx::host {

struct TGlyphRect {
    float Left = 0, Top = 0, Right = 0, Bottom = 0;
    bool operator==(const TGlyphRect&) const = default;
};

using GlyphTable = std::array<TGlyphRect, 256>;

inline constexpr std::size_t kFontMetricsSize = 256 * 16;

// Reads the glyph table from the bytes of a metrics file. A file shorter than 4,096 bytes is
// refused (throws core::StreamError naming `source` and its size); bytes after the
// table are ignored.
GlyphTable readFontMetrics(std::string_view bytes, const std::string& source = "metrics file");
std::string writeFontMetrics(const GlyphTable& glyphs);

}  // namespace kx::host
