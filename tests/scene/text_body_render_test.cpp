// A TGLText body drawn from its display list with lighting: its front faces carry the light, the
// hole of the Q stays clear, and a turned body shows its darker walls.
#include "scene/text_body.h"

#include "gl_scene_fixture.h"
#include "support/image.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

namespace kx::scene {
namespace {

using kx::testing::Image;
using kx::testing::Rgba;

const char* const kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

class TextBodyRenderTest : public testing::GLSceneTest {
  protected:
    Image draw(TBody& body) {
        clear();
        gl::glMatrixMode(GL_MODELVIEW);
        gl::glLoadIdentity();
        const float towardsTheViewer[] = {0, 0, 1, 0};
        gl::glLightfv(GL_LIGHT0, GL_POSITION, towardsTheViewer);
        gl::glEnable(GL_LIGHT0);
        gl::glEnable(GL_LIGHTING);
        gl::glEnable(GL_COLOR_MATERIAL);
        gl::glColor3f(1, 0.8f, 0.2f);
        body.PrepareModelMatrix();
        body.DrawObj();
        return window->readBack();
    }
};

TEST_F(TextBodyRenderTest, FrontFacesTakeTheLightAndTheTurnedBodyShowsItsWalls) {
    if (!std::filesystem::exists(kDejaVuSans)) GTEST_SKIP() << "fonts-dejavu-core is not installed";
    // "Qu" 1.42 em wide, 3 units away: about 51 pixels per em.
    TGLText text(kDejaVuSans, 0.01f, 0.4f, 0, 0, 0, 0, 0, 0, "Qu", false);
    text.Position = {-0.71f, -0.35f, -3};
    const Image front = draw(text);
    kx::testing::writePng(kx::testing::testOutputPath("front"), front);
    const auto px = [](float x) { return static_cast<int>(kSize / 2 + (x - 0.71f) * 51.5f); };
    const auto py = [](float y) { return static_cast<int>(kSize / 2 - (y - 0.35f) * 51.5f); };
    const Rgba lit = front.at(px(0.08f), py(0.36f));  // the left of Q's bowl faces the light
    EXPECT_GE(lit.r, 200);
    EXPECT_GT(lit.r, lit.b + 100);
    EXPECT_EQ(front.at(px(0.39f), py(0.36f)), (Rgba{0, 0, 0, 255}));  // the hole of Q
    EXPECT_EQ(front.at(px(1.0f), py(-0.15f)), (Rgba{0, 0, 0, 255}));  // below u
    text.RotateCoord(0, 50, 0);
    const Image turned = draw(text);
    kx::testing::writePng(kx::testing::testOutputPath("turned"), turned);
    // Faces and walls meet the light at different angles: the turned body shows more shades.
    const auto shades = [](const Image& image) {
        std::map<int, int> counts;
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x)
                if (image.at(x, y).r > 0) ++counts[image.at(x, y).r / 16];
        int many = 0;
        for (const auto& [shade, count] : counts) many += count >= 30;
        return many;
    };
    EXPECT_LE(shades(front), 2);  // the faces, and a glimpse of walls in the perspective
    EXPECT_GE(shades(turned), shades(front) + 2);
}

}  // namespace
}  // namespace kx::scene
