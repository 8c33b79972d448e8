// 3D text drawn under the test display: the letters' front faces cover their shapes, holes and
// gaps stay clear, and the turned view shows walls and depth.
#include "scene/text_geometry.h"

#include "render/gl/gl_api.h"
#include "support/display.h"
#include "support/gl_test_window.h"
#include "support/image.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace kx::scene {
namespace {

namespace gl = render::gl;
using kx::testing::Rgba;

const char* const kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

class TextRenderTest : public kx::testing::DisplayTest {};

// Each polygon with a flat grey from its own facing, so walls and faces tell apart.
void drawGlyphs(const std::vector<TextGlyph>& glyphs) {
    for (const TextGlyph& glyph : glyphs) {
        for (const TextPolygon& polygon : glyph.polygons) {
            const int corners = polygon.mode == kModeTriangles ? 3 : polygon.mode == kModeQuads ? 4 : 2;
            gl::glBegin(static_cast<GLenum>(polygon.mode));
            for (std::size_t i = 0; i + corners <= polygon.positions.size(); i += corners) {
                const math::TVec3f* p = &polygon.positions[i];
                const float ux = p[1].x - p[0].x, uy = p[1].y - p[0].y, uz = p[1].z - p[0].z;
                const float vx = p[corners - 1].x - p[0].x, vy = p[corners - 1].y - p[0].y,
                            vz = p[corners - 1].z - p[0].z;
                const float nx = uy * vz - uz * vy, ny = uz * vx - ux * vz, nz = ux * vy - uy * vx;
                const float length = std::sqrt(nx * nx + ny * ny + nz * nz);
                const float light = length > 0 ? 0.35f + 0.65f * std::fabs(0.3f * nx + 0.5f * ny + 0.8f * nz) / length : 1;
                gl::glColor3f(light, light, light);
                for (int k = 0; k < corners; ++k) gl::glVertex3f(p[k].x, p[k].y, p[k].z);
            }
            gl::glEnd();
        }
    }
}

TEST_F(TextRenderTest, FrontViewShowsTheLettersAndTheirHoles) {
    if (!std::filesystem::exists(kDejaVuSans)) GTEST_SKIP() << "fonts-dejavu-core is not installed";
    kx::testing::GLTestWindow window(320, 120);
    ASSERT_TRUE(window.ok()) << window.error();
    window.makeCurrent();
    TextParameters parameters;
    parameters.font = kDejaVuSans;
    const auto glyphs = buildTextGlyphs(parameters, "Quilm");
    gl::glClearColor(0, 0, 0.4f, 1);
    gl::glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    gl::glMatrixMode(GL_PROJECTION);
    gl::glLoadIdentity();
    gl::glOrtho(-0.1, 3.2333, -0.35, 0.9, -10, 10);  // 96 pixels per em
    gl::glMatrixMode(GL_MODELVIEW);
    gl::glLoadIdentity();
    gl::glEnable(GL_DEPTH_TEST);
    gl::glEnable(GL_CULL_FACE);  // only the front faces wound towards the viewer remain
    drawGlyphs(glyphs);
    const kx::testing::Image image = window.readBack();
    kx::testing::writePng(kx::testing::testOutputPath("front"), image);
    const auto px = [](double x) { return static_cast<int>((x + 0.1) * 96); };
    const auto py = [](double y) { return static_cast<int>((0.9 - y) * 96); };
    const Rgba face{0xDE, 0xDE, 0xDE}, background{0, 0, 0x66};
    // DejaVu Sans: 'Q' 0.787 em wide with its bowl round (0.39, 0.36); the stem of 'l' in the
    // middle of its ink, which starts where the pen put it.
    float stemLeft = INFINITY, stemRight = -INFINITY;
    for (const math::TVec3f& v : glyphs[3].polygons[0].positions) {
        stemLeft = std::min(stemLeft, v.x);
        stemRight = std::max(stemRight, v.x);
    }
    const double stem = (stemLeft + stemRight) / 2;
    EXPECT_TRUE(pixelNear(image, px(0.39), py(0.36), background, 8)) << "the hole of Q";
    EXPECT_TRUE(pixelNear(image, px(0.08), py(0.36), face, 8)) << "the left of Q's bowl";
    EXPECT_TRUE(pixelNear(image, px(stem), py(0.4), face, 8)) << "the stem of l";
    EXPECT_TRUE(pixelNear(image, px(stem), py(0.7), face, 8)) << "the top of l";
    EXPECT_TRUE(pixelNear(image, px(stemLeft - 0.05), py(0.4), background, 8)) << "between i and l";
    EXPECT_TRUE(pixelNear(image, px(1.6), py(-0.1), background, 8)) << "below the base line";
    window.swap();
}

TEST_F(TextRenderTest, TurnedViewShowsTheWallsOfTheExtrusion) {
    if (!std::filesystem::exists(kDejaVuSans)) GTEST_SKIP() << "fonts-dejavu-core is not installed";
    kx::testing::GLTestWindow window(320, 160);
    ASSERT_TRUE(window.ok()) << window.error();
    window.makeCurrent();
    TextParameters parameters;
    parameters.font = kDejaVuSans;
    parameters.extrusion = 0.5f;
    const auto glyphs = buildTextGlyphs(parameters, "Quilm");
    gl::glClearColor(0, 0, 0.4f, 1);
    gl::glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    gl::glMatrixMode(GL_PROJECTION);
    gl::glLoadIdentity();
    gl::gluPerspective(40, 2, 0.5, 20);
    gl::glMatrixMode(GL_MODELVIEW);
    gl::glLoadIdentity();
    gl::glTranslatef(-1.3f, -0.3f, -3);
    gl::glRotatef(35, 0, 1, 0);
    gl::glRotatef(20, 1, 0, 0);
    gl::glEnable(GL_DEPTH_TEST);
    gl::glEnable(GL_CULL_FACE);
    drawGlyphs(glyphs);
    const kx::testing::Image image = window.readBack();
    const std::string path = kx::testing::testOutputPath("turned");
    kx::testing::writePng(path, image);
    // The picture holds the bright fronts and the darker walls: at least three shades of grey.
    int shades[256] = {};
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            if (image.at(x, y).b != 0x66) ++shades[image.at(x, y).r];
    int distinct = 0;
    for (int count : shades) distinct += count > 100;
    EXPECT_GE(distinct, 3) << path;
    window.swap();
}

}  // namespace
}  // namespace kx::scene
