// Bitmap fonts rendered from a pinned outline font: the cells WRITE depends on, the picture size,
// the colours, and the picture and metrics files as `kx font` writes them.
#include "font_fixture.h"
#include "host/font_atlas.h"
#include "scene/font_face.h"
#include "support/image.h"
#include "support/tool_run.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

namespace kx::host {
namespace {

using testing::kDejaVuSans;

class FontAtlasTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // GTEST_SKIP returns from SetUp, so font_ stays null; the test body, which dereferences
        // it, is then not run.
        if (!std::filesystem::exists(kDejaVuSans)) GTEST_SKIP() << "fonts-dejavu-core is not installed";
        font_ = std::make_unique<scene::FontFace>(scene::FontFile{kDejaVuSans, 0});
    }
    std::unique_ptr<scene::FontFace> font_;
};

// Glyph rectangles are fractions of the picture, so a cell spanning 0.0625 of a 256 pixel picture
// is 16 pixels wide. Rounding absorbs float error in the product.
int pixelsWide(const FontAtlas& atlas, int code) {
    return static_cast<int>(std::lround((atlas.glyphs[code].Right - atlas.glyphs[code].Left) * static_cast<float>(atlas.width)));
}
int pixelsTall(const FontAtlas& atlas, int code) {
    return static_cast<int>(std::lround((atlas.glyphs[code].Bottom - atlas.glyphs[code].Top) * static_cast<float>(atlas.height)));
}

TEST_F(FontAtlasTest, CellsAreAdvanceWideAndLineHighAndControlCodesAreEmpty) {
    const FontAtlas atlas = buildFontAtlas(*font_, {.pixelSize = 16});
    // At 16 px that is 14.8 above and 3.8 below the base line, 18.6 together, hence 19 whole rows.
    EXPECT_EQ(atlas.lineHeight, 19);  // DejaVu Sans: ascender 0.928 em, descender 0.236 em
    EXPECT_EQ(atlas.width, 256);
    EXPECT_EQ(atlas.height, 256);
    struct Case {
        int code;
        int width;
    };
    // DejaVu Sans advances at 16 px: 'i' 4.4, 'W' 15.8, ' ' 5.1, the euro sign (0x80) 10.2.
    for (const Case& c : {Case{13, 0}, Case{10, 0}, Case{0, 0}, Case{0x7F, 0}, Case{0x81, 0}, Case{'i', 4},
                          Case{'W', 16}, Case{' ', 5}, Case{0x80, 10}}) {
        // Widths are the advances rounded to the nearest pixel: 4.4 gives 4, 15.8 gives 16, 10.2
        // gives 10.
        EXPECT_EQ(pixelsWide(atlas, c.code), c.width) << "code " << c.code;
        // Empty cells must be line high too: a line break drops the pen by the cell height of the
        // carriage character, code 13, which has no width.
        EXPECT_EQ(pixelsTall(atlas, c.code), atlas.lineHeight) << "code " << c.code;
    }
}

TEST_F(FontAtlasTest, CellsDoNotOverlapAndStayInsideThePicture) {
    const FontAtlas atlas = buildFontAtlas(*font_, {.pixelSize = 40, .padding = 2});
    for (int a = 0; a < 256; ++a) {
        const TGlyphRect& g = atlas.glyphs[a];
        EXPECT_TRUE(g.Left >= 0 && g.Top >= 0 && g.Right <= 1 && g.Bottom <= 1) << a;
        // Starting b past a compares a pair once. A cell without width is skipped as g but still
        // tested as h, so it may not lie strictly inside a cell that has width.
        for (int b = a + 1; b < 256 && g.Right > g.Left; ++b) {
            const TGlyphRect& h = atlas.glyphs[b];
            // Equality counts as apart: a cell ending at 0.25 and another starting there share an
            // edge, not a pixel.
            const bool apart = h.Right <= g.Left || h.Left >= g.Right || h.Bottom <= g.Top || h.Top >= g.Bottom;
            EXPECT_TRUE(apart) << a << " and " << b;
        }
    }
}

TEST_F(FontAtlasTest, MonoPicturesHoldOnlyTheTwoColoursAndGlyphInkLiesInItsCell) {
    const AtlasColor ink{255, 255, 0}, paper{0, 0, 255};
    const FontAtlas atlas =
        buildFontAtlas(*font_, {.pixelSize = 20, .antialias = false, .foreground = ink, .background = paper});
    std::set<std::uint32_t> colours;
    for (std::size_t i = 0; i < atlas.rgba.size(); i += 4) {
        EXPECT_EQ(atlas.rgba[i + 3], 255);
        // Packs the bytes as 0xRRGGBB, so the ink 255, 255, 0 becomes 0xFFFF00.
        colours.insert(atlas.rgba[i] << 16 | atlas.rgba[i + 1] << 8 | atlas.rgba[i + 2]);
    }
    // Comparing whole sets fails on a blended tone from smoothing as well as on a missing ink or
    // paper colour.
    EXPECT_EQ(colours, (std::set<std::uint32_t>{0xFFFF00, 0x0000FF}));
    // The bar of 'l' is ink at the middle of its cell; a space cell is all paper.
    const auto pixel = [&](int code, float s, float t) {
        const TGlyphRect& g = atlas.glyphs[code];
        // s and t run from 0 to 1 across the cell, and the cast picks the pixel that contains the
        // point.
        const int x = static_cast<int>((g.Left + (g.Right - g.Left) * s) * static_cast<float>(atlas.width));
        const int y = static_cast<int>((g.Top + (g.Bottom - g.Top) * t) * static_cast<float>(atlas.height));
        // The red byte alone tells the two apart: ink has red 255, paper has red 0.
        return atlas.rgba[(static_cast<std::size_t>(y) * atlas.width + x) * 4];
    };
    EXPECT_EQ(pixel('l', 0.5f, 0.5f), 255);
    EXPECT_EQ(pixel(' ', 0.5f, 0.5f), 0);
}

TEST_F(FontAtlasTest, OptionsOutOfRangeOrAPictureTooSmallAreRefused) {
    // The last entry fails on the combination, not on one value: at 32 px a line is about 37 rows
    // high, so 64 rows hold a single line of cells.
    const AtlasOptions refused[] = {{.pixelSize = 2}, {.width = 64, .height = 0}, {.padding = -1},
                                    {.pixelSize = 32, .width = 64, .height = 64}};
    for (const AtlasOptions& options : refused)
        EXPECT_THROW(buildFontAtlas(*font_, options), std::runtime_error);
}

// --- kx font, as a user runs it ---

using kx::testing::runKx;
using kx::testing::ToolResult;

TEST_F(FontAtlasTest, KxFontWritesThePictureAndTheMetricsOfTheSameFont) {
    const std::string base = kx::testing::testOutputPath("hud");
    const ToolResult made =
        runKx(std::string("font --face ") + kDejaVuSans + " --size 16 --mono --color FF0000 -o '" + base + "'");
    ASSERT_EQ(made.status, 0) << made.output;
    EXPECT_THAT(made.output, ::testing::HasSubstr("picture: " + base + ".png (256 x 256)"));
    // These options must mirror the command line above, with --mono as antialias off and FF0000 as
    // the foreground, or the comparisons below fail.
    const FontAtlas expected = buildFontAtlas(*font_, {.pixelSize = 16, .antialias = false, .foreground = {255, 0, 0}});
    std::ifstream metrics(base + ".fnt", std::ios::binary);
    std::stringstream bytes;
    bytes << metrics.rdbuf();
    // Exact equality works because the metrics file stores the floats bit for bit.
    EXPECT_EQ(readFontMetrics(bytes.str()), expected.glyphs);
    const kx::testing::Image picture = kx::testing::readPng(base + ".png");
    ASSERT_EQ(picture.width, expected.width);
    EXPECT_EQ(picture.rgba, expected.rgba);
}

TEST(KxFontTest, BadCommandLinesAndMissingFontsFailWithAReason) {
    struct Case {
        const char* arguments;
        int status;
        const char* text;
    };
    // Status 2 marks a command line that is refused, status 1 a well-formed one that fails on the
    // files it names.
    for (const Case& c : {Case{"font --size 16", 2, "-o BASE is missing"},
                          Case{"font --size big -o x", 2, "--size needs a whole number"},
                          Case{"font --color red -o x", 2, "--color needs a colour RRGGBB"},
                          Case{"font --picture 64 -o x", 2, "--picture needs WIDTHxHEIGHT"},
                          Case{"font --frobnicate -o x", 2, "unknown option"},
                          Case{"font --face /nonexistent/dir/none.ttf -o /nonexistent/x", 1, "kx font:"}}) {
        const ToolResult result = runKx(c.arguments);
        EXPECT_EQ(result.status, c.status) << c.arguments;
        EXPECT_THAT(result.output, ::testing::HasSubstr(c.text)) << c.arguments;
    }
}

}  // namespace
}  // namespace kx::host
