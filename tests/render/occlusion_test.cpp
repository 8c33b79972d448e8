#include "render/occlusion.h"

#include <GL/gl.h>
#include <SDL.h>
#include <gtest/gtest.h>

#include <memory>

#include "support/display.h"
#include "support/gl_test_window.h"

namespace kx::render {
namespace {

// A 300 x 200 window with identity matrices, so a point (x, y, z) lands at pixel
// ((x + 1) * 150, (y + 1) * 100) with depth (z + 1) / 2. The depth buffer is far (1.0) except
// for a near block (depth 0.25) over the left half, pixels 0..149.
class OcclusionTest : public kx::testing::DisplayTest {
  protected:
    static constexpr int kWidth = 300, kHeight = 200;

    void SetUp() override {
        DisplayTest::SetUp();
        // SDL's video stays up for the whole process: shutting it down closes the X display, which
        // unloads the GL driver, and the driver's leftovers would then show up under the leak
        // checker as frames of an unknown module that no suppression can name.
        static const bool videoKept = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
        ASSERT_TRUE(videoKept) << SDL_GetError();
        window_ = std::make_unique<kx::testing::GLTestWindow>(kWidth, kHeight);
        ASSERT_TRUE(window_->ok()) << window_->error();
        window_->makeCurrent();
        glPixelStorei(GL_PACK_ROW_LENGTH, 0);
        glPixelStorei(GL_PACK_SKIP_ROWS, 0);
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        glViewport(0, 0, kWidth, kHeight);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glClearDepth(1.0);
        glClear(GL_DEPTH_BUFFER_BIT);
        glEnable(GL_SCISSOR_TEST);
        glScissor(0, 0, kWidth / 2, kHeight);
        glClearDepth(0.25);
        glClear(GL_DEPTH_BUFFER_BIT);
        glDisable(GL_SCISSOR_TEST);
        ASSERT_EQ(glGetError(), GLenum{GL_NO_ERROR});
    }

    // The point at pixel (px, py) and depth 0.5.
    static TVec3f atPixel(float px, float py) { return {px / 150.0f - 1, py / 100.0f - 1, 0}; }

    std::unique_ptr<kx::testing::GLTestWindow> window_;
};

TEST_F(OcclusionTest, PointBehindTheNearBlockIsOccluded) {
    EXPECT_TRUE(PointIsOccluded(atPixel(40, 100)));
    EXPECT_FALSE(PointIsOccluded(atPixel(260, 100)));
    // Nearest pixel: 149.6 rounds into the free half, 149.4 into the block.
    EXPECT_FALSE(PointIsOccluded(atPixel(150.4f, 50)));
    EXPECT_TRUE(PointIsOccluded(atPixel(149.4f, 50)));
    // In front of the block (depth 0.1 < 0.25) nothing hides it.
    EXPECT_FALSE(PointIsOccluded({-0.5f, 0, -0.8f}));
}

TEST_F(OcclusionTest, PointOutsideTheViewportOrInTheEyePlaneCountsAsOccluded) {
    EXPECT_TRUE(PointIsOccluded(atPixel(400, 100)));
    EXPECT_TRUE(PointIsOccluded(atPixel(260, -30)));
    glMatrixMode(GL_PROJECTION);
    const GLfloat noDepth[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0};  // w = 0 everywhere
    glLoadMatrixf(noDepth);
    EXPECT_TRUE(PointIsOccluded(atPixel(260, 100)));
    EXPECT_EQ(RectIsOccluded(atPixel(260, 100), 5, 5), 1.0f);
}

TEST_F(OcclusionTest, RectCountsTheShareOfNearerDepthValues) {
    struct Case {
        float px, py;
        std::int32_t halfWidth, halfHeight;
        float expected;
    };
    const Case cases[] = {
        {150, 100, 10, 10, 0.5f},      // straddles the edge of the block
        {40, 100, 10, 5, 1.0f},        // inside the block
        {260, 100, 10, 5, 0.0f},       // in the free half
        {140, 100, 20, 5, 0.75f},      // pixels 120..159: 30 of 40 in the block
        {150, 100, 150, 100, 0.5f},    // the whole viewport, read in several tiles
        {150, 100, 1000, 1000, 0.5f},  // larger than the viewport: clipped to it
        {290, 100, 20, 20, 0.0f},      // sticks out on the right
        {5, 100, 20, 20, 1.0f},        // sticks out on the left
        {140, 5, 20, 20, 0.75f},       // sticks out below: only the part inside counts
        {-50, 100, 20, 20, 1.0f},      // completely outside: empty
        {260, 300, 20, 20, 1.0f},      // completely above
        {150, 100, 0, 10, 1.0f},       // zero width
        {150, 100, -5, 10, 1.0f},      // negative half width
        {150, 100, INT32_MAX, INT32_MAX, 0.5f},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(RectIsOccluded(atPixel(c.px, c.py), c.halfWidth, c.halfHeight), c.expected)
            << c.px << "," << c.py << " half " << c.halfWidth << "x" << c.halfHeight;
}

TEST_F(OcclusionTest, RectIgnoresAndKeepsTheCallersPackState) {
    glPixelStorei(GL_PACK_ROW_LENGTH, 1000);
    glPixelStorei(GL_PACK_SKIP_ROWS, 50);
    glPixelStorei(GL_PACK_ALIGNMENT, 8);
    EXPECT_FLOAT_EQ(RectIsOccluded(atPixel(150, 100), 30, 30), 0.5f);
    GLint rowLength = 0, skipRows = 0, alignment = 0;
    glGetIntegerv(GL_PACK_ROW_LENGTH, &rowLength);
    glGetIntegerv(GL_PACK_SKIP_ROWS, &skipRows);
    glGetIntegerv(GL_PACK_ALIGNMENT, &alignment);
    EXPECT_EQ(rowLength, 1000);
    EXPECT_EQ(skipRows, 50);
    EXPECT_EQ(alignment, 8);
}

TEST_F(OcclusionTest, ViewportOffsetMovesTheClipRectangle) {
    // The right half as viewport: the block lies outside it, so only far depths are read.
    glViewport(150, 0, 150, 200);
    const TVec3f centre = {0, 0, 0};  // now pixel (225, 100)
    EXPECT_FALSE(PointIsOccluded(centre));
    EXPECT_FLOAT_EQ(RectIsOccluded(centre, 100, 10), 0.0f);
}

}  // namespace
}  // namespace kx::render
