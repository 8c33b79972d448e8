// Reads arbitrary bytes as a bitmap font's metrics file followed by a text, and lays the text out
// with the glyphs read: short files must be refused cleanly, and any glyph values (infinities,
// NaN, huge cells) must lay out without a crash.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/byte_stream.h"
#include "host/font_layout.h"
#include "host/font_metrics.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    try {
        const kx::host::GlyphTable glyphs = kx::host::readFontMetrics(bytes, "fuzz");
        const std::string_view text = bytes.substr(kx::host::kFontMetricsSize);
        const std::uint8_t carriage = text.empty() ? 13 : static_cast<std::uint8_t>(text.front());
        kx::host::layoutText(glyphs, {carriage, 2.0f, 0.5f}, text);
    } catch (const kx::core::StreamError&) {
    }
    return 0;
}
