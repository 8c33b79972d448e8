// The fixture itself: a display comes up, a window draws, pixels and PNG files round-trip.
#include "support/display.h"
#include "support/gl_test_window.h"
#include "support/image.h"

#include <GL/gl.h>

#include <cstdio>

namespace kx::testing {
namespace {

class SupportTest : public DisplayTest {};

// Window, context and pixel reading are tested as one path, so a failure here can come from either
// half of the fixture: the drawing or the read-back.
TEST_F(SupportTest, ClearedWindowReadsBackItsColourTopRowFirst) {
    GLTestWindow window(64, 48);
    ASSERT_TRUE(window.ok()) << window.error();
    window.makeCurrent();
    glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    // A green band over the top quarter shows the rows are flipped to screen order.
    glEnable(GL_SCISSOR_TEST);
    // OpenGL counts y from the bottom, so y 36 to 47 is image rows 0 to 11. That is why row 2 must
    // be green and row 40 red.
    glScissor(0, 36, 64, 12);
    glClearColor(0.0f, 1.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
    Image image = window.readBack();
    saveIfFailed(image, "cleared");
    EXPECT_EQ(image.width, 64);
    EXPECT_EQ(image.height, 48);
    EXPECT_TRUE(pixelNear(image, 10, 2, {0, 255, 0}));
    EXPECT_TRUE(pixelNear(image, 10, 40, {255, 0, 0}));
}

TEST(ImageTest, PngRoundTripKeepsPixels) {
    Image image{3, 2, {}};
    for (int i = 0; i < 6; ++i) {
        // Red and green differ from pixel to pixel (i = 5 gives 200, 250), so a swapped or flipped
        // pixel would show.
        image.rgba.insert(image.rgba.end(), {std::uint8_t(i * 40), std::uint8_t(255 - i), 7, 255});
    }
    std::string path = testOutputPath("roundtrip");
    ASSERT_TRUE(writePng(path, image));
    Image back = readPng(path);
    std::remove(path.c_str());
    EXPECT_EQ(back.width, 3);
    EXPECT_EQ(back.height, 2);
    EXPECT_EQ(back.rgba, image.rgba);
}

TEST(ImageTest, PixelNearReportsOutsideAndMismatch) {
    Image image{1, 1, {10, 20, 30, 255}};
    EXPECT_TRUE(pixelNear(image, 0, 0, {11, 19, 30}));
    EXPECT_FALSE(pixelNear(image, 0, 0, {20, 20, 30}));
    // The colour matches here, so only x = 1, one past the single column, can make it fail.
    EXPECT_FALSE(pixelNear(image, 1, 0, {10, 20, 30}));
    EXPECT_FALSE(writePng(testOutputPath("empty"), Image{}));
}

}  // namespace
}  // namespace kx::testing
