// The metrics file of bitmap fonts: the exact byte layout, and refusal of short files.
#include "core/byte_stream.h"
#include "host/font_metrics.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace kx::host {
namespace {

GlyphTable sampleTable() {
    GlyphTable glyphs;
    for (int i = 0; i < 256; ++i) {
        const float f = static_cast<float>(i);
        // These values are exact in binary and differ from glyph to glyph, so a shifted entry
        // shows and the round trip can be compared for equality.
        glyphs[i] = {f / 256.0f, f / 512.0f, (f + 1) / 256.0f, -f};
    }
    return glyphs;
}

TEST(FontMetricsTest, FileIsSixteenLittleEndianBytesPerGlyphFromCodeZero) {
    const std::string bytes = writeFontMetrics(sampleTable());
    ASSERT_EQ(bytes.size(), kFontMetricsSize);
    // Glyph 1: Left 1/256 = 0x3B800000; glyph 255 Bottom -255 = 0xC37F0000.
    EXPECT_EQ(bytes.substr(16, 4), std::string("\x00\x00\x80\x3B", 4));
    // Offset 4092 is 255 * 16 + 12, the fourth float of the last glyph. The explicit length 4 is
    // needed because the literal starts with zero bytes.
    EXPECT_EQ(bytes.substr(4092, 4), std::string("\x00\x00\x7F\xC3", 4));
    EXPECT_EQ(readFontMetrics(bytes), sampleTable());
}

TEST(FontMetricsTest, EveryShortFileIsRefusedAndLongerOnesReadTheirFirst4096Bytes) {
    const std::string bytes = writeFontMetrics(sampleTable());
    // An empty file, part of one glyph, exactly 128 glyphs and one byte short: whole glyphs alone
    // do not make a file acceptable.
    for (std::size_t length : {std::size_t{0}, std::size_t{15}, std::size_t{2048}, kFontMetricsSize - 1}) {
        try {
            readFontMetrics(bytes.substr(0, length), "hud.fnt");
            ADD_FAILURE() << "a file of " << length << " bytes was read";
        } catch (const core::StreamError& error) {
            EXPECT_THAT(error.what(), ::testing::HasSubstr("hud.fnt: " + std::to_string(length) + " bytes"));
        }
    }
    EXPECT_EQ(readFontMetrics(bytes + "trailing"), sampleTable());
}

}  // namespace
}  // namespace kx::host
