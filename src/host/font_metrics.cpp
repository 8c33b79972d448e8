/*
 * Converts a glyph table to and from its file bytes, with reader and writer handling the four
 * floats of a glyph in the same order.
 */
#include "host/font_metrics.h"

#include "core/byte_stream.h"

#include <string>

namespace kx::host {

GlyphTable readFontMetrics(std::string_view bytes, const std::string& source) {
    // Checked before the loop, which takes 256 * 16 = 4096 bytes: a file of 4095 bytes is refused
    // here, while one of 5000 passes and its last 904 bytes stay unread.
    if (bytes.size() < kFontMetricsSize) {
        throw core::StreamError(source + ": " + std::to_string(bytes.size()) +
                                " bytes, but a font metrics file holds 4096 (256 glyphs of 16 bytes)");
    }
    core::ByteReader reader(bytes, source);
    GlyphTable glyphs;
    for (TGlyphRect& glyph : glyphs) {
        glyph.Left = reader.read<float>("glyph Left");
        glyph.Top = reader.read<float>("glyph Top");
        glyph.Right = reader.read<float>("glyph Right");
        glyph.Bottom = reader.read<float>("glyph Bottom");
    }
    return glyphs;
}

std::string writeFontMetrics(const GlyphTable& glyphs) {
    core::ByteWriter writer;
    for (const TGlyphRect& glyph : glyphs) {
        writer.write(glyph.Left);
        writer.write(glyph.Top);
        writer.write(glyph.Right);
        writer.write(glyph.Bottom);
    }
    return writer.take();
}

}  // namespace kx::host
