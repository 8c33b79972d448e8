// WRITE's layout: pen advance, line breaks at the carriage character, scales from the pen origin.
#include "host/font_layout.h"

#include <gtest/gtest.h>

namespace kx::host {
namespace {

// 'A' is a 0.25 x 0.5 cell at (0, 0); 'B' 0.125 wide; CR and LF carry the line height 0.5 and
// width 0, as `kx font` makes them.
GlyphTable smallFont() {
    GlyphTable glyphs;
    glyphs['A'] = {0.0f, 0.0f, 0.25f, 0.5f};
    glyphs['B'] = {0.25f, 0.0f, 0.375f, 0.5f};
    glyphs['\r'] = glyphs['\n'] = {0.5f, 0.0f, 0.5f, 0.5f};
    return glyphs;
}

TEST(FontLayoutTest, QuadCornersFollowThePenAndTheCarriageCharacterBreaksTheLine) {
    const auto corners = layoutText(smallFont(), {}, "AB\r\nA");
    ASSERT_EQ(corners.size(), 4u * 4u);  // A, B, LF (degenerate), A; CR draws nothing
    const std::vector<TextVertex> firstA = {{0, 0.5f, 0, 0}, {0.25f, 0.5f, 0.25f, 0}, {0.25f, 0, 0.25f, 0.5f},
                                            {0, 0, 0, 0.5f}};
    EXPECT_EQ(std::vector<TextVertex>(corners.begin(), corners.begin() + 4), firstA);
    EXPECT_EQ(corners[4].x, 0.25f);  // B starts where A ends
    EXPECT_EQ(corners[8].x, 0.0f);   // LF is an ordinary, empty glyph at the start of line two
    EXPECT_EQ(corners[8].y, -0.5f);
    EXPECT_EQ(corners[9].x, 0.0f);
    EXPECT_EQ(corners[12].x, 0.0f);  // LF did not advance
    EXPECT_EQ(corners[12].y, -0.5f);
    EXPECT_TRUE(layoutText(smallFont(), {}, "").empty());
}

TEST(FontLayoutTest, ScalesApplyToCornersAndLineSpacingFromThePenOrigin) {
    const auto corners = layoutText(smallFont(), {13, 2.0f, 0.5f}, "AB\rB");
    ASSERT_EQ(corners.size(), 12u);
    EXPECT_EQ(corners[2].x, 0.5f);    // A is 0.25 wide, doubled
    EXPECT_EQ(corners[2].y, 0.25f);   // and 0.5 tall, halved
    EXPECT_EQ(corners[5].x, 0.75f);   // B ends at (0.25 + 0.125) * 2
    EXPECT_EQ(corners[8].y, -0.25f);  // the second line's base line: -0.5 * 0.5
    const auto otherCarriage = layoutText(smallFont(), {'B', 1, 1}, "ABA");
    ASSERT_EQ(otherCarriage.size(), 8u);
    EXPECT_EQ(otherCarriage[4].x, 0.0f);
    EXPECT_EQ(otherCarriage[4].y, -0.5f);
}

}  // namespace
}  // namespace kx::host
