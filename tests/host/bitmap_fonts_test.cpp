// Bitmap fonts in a test window: loading into the table, the failures that add no font, WRITE's
// pixels with a font made by the font maker, the colour key, and the applied-state cache.
#include "host/bitmap_fonts.h"

#include "font_fixture.h"
#include "scene/applied_state.h"
#include "render/asset_registries.h"
#include "render/gl/gl_api.h"
#include "render/render_context.h"
#include "render/static_textures.h"
#include "support/display.h"
#include "support/files.h"
#include "support/gl_test_window.h"
#include "support/image.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace kx::host {
namespace {

namespace gl = render::gl;
using kx::testing::Rgba;
using kx::testing::writeFile;

class BitmapFontsTest : public kx::testing::DisplayTest {
  protected:
    void SetUp() override {
        DisplayTest::SetUp();
        if (!std::filesystem::exists(testing::kDejaVuSans)) GTEST_SKIP() << "fonts-dejavu-core is not installed";
        ASSERT_TRUE(window_.ok()) << window_.error();
        window_.makeCurrent();
        // The player raises the limit to the driver's at start-up; a 40-pixel font needs 512.
        render::setTextureSizeLimit(1024);
        font_ = testing::TestFont::make(40);
        picture_ = font_.picture;
        metrics_ = font_.metrics;
    }
    void TearDown() override {
        render::clearAllAssets();
        render::setTextureSizeLimit(256);
    }

    // One texture unit is one picture width of pixels across and one picture height up, from the
    // bottom left corner of the window: every texel of a glyph covers one pixel.
    void projectTexturePixels() {
        gl::glMatrixMode(GL_PROJECTION);
        gl::glLoadIdentity();
        gl::glOrtho(0, double(window_.width()) / font_.atlas.width, 0, double(window_.height()) / font_.atlas.height,
                    -1, 1);
        gl::glMatrixMode(GL_MODELVIEW);
        gl::glLoadIdentity();
        gl::glEnable(GL_TEXTURE_2D);
        gl::glClearColor(0, 0, 1, 1);
        gl::glClear(GL_COLOR_BUFFER_BIT);
    }
    void moveTo(int x, int y) {
        gl::glLoadIdentity();
        gl::glTranslatef(float(x) / float(font_.atlas.width), float(y) / float(font_.atlas.height), 0);
    }

    kx::testing::GLTestWindow window_{256, 128};
    testing::TestFont font_;
    std::string picture_, metrics_;
    std::vector<std::string> log_;
    BitmapFonts fonts_{core::AssetReader(), [this](std::string_view line) { log_.emplace_back(line); }};
};

TEST_F(BitmapFontsTest, LoadsAnswerTheCountBeforeAndFailuresAddNoFont) {
    const std::string shortMetrics = metrics_ + ".short";
    writeFile(shortMetrics, std::string(100, '\0'));
    EXPECT_EQ(fonts_.FONTLOAD(picture_, metrics_), 0);
    EXPECT_EQ(fonts_.FONTLOAD(picture_, metrics_), 1);
    const std::size_t textures = render::assetRegistries().textures.size();
    EXPECT_EQ(fonts_.FONTLOAD("missing.png", "missing.fnt"), 2);
    EXPECT_EQ(fonts_.FONTLOAD(picture_, "missing.fnt"), 2);
    EXPECT_EQ(fonts_.FONTLOAD(picture_, shortMetrics), 2);
    EXPECT_EQ(render::assetRegistries().textures.size(), textures);  // no texture left behind
    EXPECT_EQ(log_, (std::vector<std::string>{
                        "FontLoad: missing.png not found", "FontLoad: missing.fnt not found",
                        "FontLoad: " + shortMetrics + " is not a font metrics file (100 bytes, 4096 expected)"}));
    EXPECT_EQ(fonts_.FONTLOAD(picture_, metrics_), 2);
    EXPECT_EQ(fonts_.count(), 3);
    // An unreadable picture raises its error and adds no font.
    const std::string broken = picture_ + ".broken.png";
    writeFile(broken, "not a picture");
    EXPECT_ANY_THROW(fonts_.FONTLOAD(broken, metrics_));
    EXPECT_EQ(fonts_.count(), 3);
}

TEST_F(BitmapFontsTest, AFullTableRefusesTheNextFont) {
    const testing::TestFont tiny = testing::TestFont::make(4);  // 256 small pictures load fast
    for (int i = 0; i < BitmapFonts::kCapacity; ++i) ASSERT_EQ(fonts_.FONTLOAD(tiny.picture, tiny.metrics), i);
    log_.clear();
    EXPECT_EQ(fonts_.FONTLOAD(tiny.picture, tiny.metrics), 255);
    EXPECT_EQ(fonts_.count(), 256);
    EXPECT_EQ(log_, (std::vector<std::string>{"FontLoad: the font table is full (256 fonts)"}));
}

TEST_F(BitmapFontsTest, WriteDrawsTheGlyphCellsAndTheColourKeyMakesTheBackgroundClear) {
    ASSERT_EQ(fonts_.FONTLOAD(picture_, metrics_), 0);
    projectTexturePixels();
    gl::glEnable(GL_ALPHA_TEST);
    gl::glAlphaFunc(GL_GREATER, 0.5f);
    moveTo(10, 70);
    fonts_.WRITE("H");  // opaque: the cell's black background hides the blue
    fonts_.FONTSETTRANSPARENTCOLOR(0, 0, 0);
    moveTo(10, 20);
    fonts_.WRITE("H");  // keyed: the blue shows between the strokes
    const kx::testing::Image image = window_.readBack();
    kx::testing::writePng(kx::testing::testOutputPath("write"), image);
    const auto ink = font_.texelOf('H', true);
    const auto paper = font_.texelOf('H', false);
    const auto at = [&](std::pair<int, int> texel, int y) {
        const auto [px, py] = font_.screenOf('H', texel, 10, y, window_.height());
        return image.at(px, py);
    };
    EXPECT_EQ(at(ink, 70), (Rgba{255, 255, 255}));
    EXPECT_EQ(at(paper, 70), (Rgba{0, 0, 0}));
    EXPECT_EQ(at(ink, 20), (Rgba{255, 255, 255}));
    EXPECT_EQ(at(paper, 20), (Rgba{0, 0, 255}));
    // A second key makes black opaque again and keys white out instead.
    fonts_.FONTSETTRANSPARENTCOLOR(255, 255, 255);
    const render::TTexImage* pixels = fonts_.FONTGETTEXTURE()->slot(0);
    const auto alphaAt = [&](std::pair<int, int> texel) {
        return pixels->pixels[(std::size_t(texel.second) * font_.atlas.width + texel.first) * 4 + 3];
    };
    EXPECT_EQ(alphaAt(ink), 0);
    EXPECT_EQ(alphaAt(paper), 255);
}

TEST_F(BitmapFontsTest, WriteLeavesNoTextureBoundAndTheCacheBindingAgain) {
    ASSERT_EQ(fonts_.FONTLOAD(picture_, metrics_), 0);
    render::TTexture2D* texture = fonts_.FONTGETTEXTURE();
    ASSERT_NE(texture, nullptr);
    texture->Display();
    fonts_.WRITE("");
    GLint bound = -1;
    gl::glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(bound, 0);
    const scene::AppliedState& applied = scene::appliedState();
    EXPECT_EQ(applied.textures[static_cast<std::size_t>(applied.currentUnit)], 0u);
    texture->Display();  // binds again although it was the last texture displayed
    gl::glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(bound, static_cast<GLint>(texture->texObject()));
}

TEST_F(BitmapFontsTest, AnIndexWithoutAFontOrAFreedPictureDrawsNothing) {
    for (int i = 0; i < 3; ++i) ASSERT_EQ(fonts_.FONTLOAD(picture_, metrics_), i);
    projectTexturePixels();
    fonts_.FONTACTIVATE(7);
    EXPECT_EQ(fonts_.FONTGETTEXTURE(), nullptr);
    fonts_.FONTSETSCALE(4, 4);
    fonts_.FONTSETCARRIAGE(32);
    fonts_.FONTSETTRANSPARENTCOLOR(0, 0, 0);
    fonts_.WRITE("HHHH");
    fonts_.FONTACTIVATE(1);
    ASSERT_TRUE(render::RemoveTexture(fonts_.FONTGETTEXTURE()));
    EXPECT_EQ(fonts_.FONTGETTEXTURE(), nullptr);
    fonts_.WRITE("HHHH");
    const kx::testing::Image image = window_.readBack();
    for (int y = 0; y < image.height; y += 7)
        for (int x = 0; x < image.width; x += 7) ASSERT_TRUE(pixelNear(image, x, y, {0, 0, 255}));
}

}  // namespace
}  // namespace kx::host
