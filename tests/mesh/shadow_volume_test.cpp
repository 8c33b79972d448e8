// Stencil shadow volumes of a cube, drawn and counted as the renderer's shadow pass does, checked
// pixel by pixel against where the shadow falls geometrically.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "mesh/mesh.h"
#include "mesh/mesh_fixtures.h"
#include "scene/gl_scene_fixture.h"
#include "support/image.h"

namespace kx::mesh {
namespace {

using kx::testing::Image;
using kx::testing::Rgba;

const float kHalfTan = std::tan(22.5f * 3.14159265f / 180);

// How the eye sees a pixel: what it shows, and how far (in pixels) from a boundary it lies.
enum class Seen { Lit, Shadowed, Caster };
struct Expectation {
    Seen seen;
    float margin;
};

constexpr int kSize = scene::testing::GLSceneTest::kSize;

// How far inside the square |x|, |y| < half at depth z the pixel's ray meets it, in pixels
// (negative outside); x, y are the ray's slopes.
float marginInside(float x, float y, float half, float z) {
    const float pixelsPerUnit = kSize / 2.0f / (kHalfTan * z);
    return (half - std::max(std::fabs(x * z), std::fabs(y * z))) * pixelsPerUnit;
}

class ShadowVolumeTest : public scene::testing::GLSceneTest {
  protected:
    static void square(float half, float z) {
        gl::glBegin(GL_QUADS);
        gl::glVertex3f(-half, -half, z);
        gl::glVertex3f(half, -half, z);
        gl::glVertex3f(half, half, z);
        gl::glVertex3f(-half, half, z);
        gl::glEnd();
    }

    // The receiver (white, facing the eye), the cube at z = -10 (red), then the volume of the
    // cube toward the light and the darkening where the stencil is not 0.
    Image render(float receiverZ, const std::function<void(TMesh&)>& cast) {
        clear();
        const TMat4f moved = {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, -10, 1}};
        auto caster = testing::cube(1, &moved);
        gl::glLoadIdentity();
        gl::glColor3f(1, 1, 1);
        square(15, receiverZ);
        gl::glLoadMatrixf(moved.m);
        gl::glColor3f(1, 0, 0);
        gl::glEnableClientState(GL_VERTEX_ARRAY);
        gl::glVertexPointer(3, GL_FLOAT, 0, caster->vertices().data());
        gl::glDrawElements(GL_TRIANGLES, 36, GL_UNSIGNED_INT, caster->triangles().data());
        gl::glDisableClientState(GL_VERTEX_ARRAY);

        gl::glPushAttrib(GL_COLOR_BUFFER_BIT | GL_ENABLE_BIT | GL_STENCIL_BUFFER_BIT | GL_DEPTH_BUFFER_BIT |
                         GL_POLYGON_BIT);
        gl::glDepthMask(GL_FALSE);
        gl::glDepthFunc(GL_LESS);
        gl::glEnable(GL_STENCIL_TEST);
        gl::glStencilFunc(GL_ALWAYS, 128, ~0u);
        gl::glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
        gl::glClear(GL_STENCIL_BUFFER_BIT);
        gl::glLoadMatrixf(moved.m);  // view (identity) times the caster's global matrix
        cast(*caster);
        gl::glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        gl::glColor4f(0, 0, 0, 0.5f);
        gl::glEnable(GL_BLEND);
        gl::glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        gl::glStencilFunc(GL_NOTEQUAL, 0, ~0u);
        gl::glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
        gl::glLoadIdentity();
        gl::glDisable(GL_DEPTH_TEST);
        square(4, -1);
        gl::glPopAttrib();
        return window->readBack();
    }

    // Every pixel farther than 1.5 pixels from a boundary shows what `expect` says.
    static void check(const Image& image, const std::function<Expectation(float x, float y)>& expect) {
        int checked = 0;
        for (int py = 0; py < kSize; ++py)
            for (int px = 0; px < kSize; ++px) {
                // The pixel's ray through the plane z = -1, in eye coordinates.
                const float x = ((static_cast<float>(px) + 0.5f) / (kSize / 2.0f) - 1) * kHalfTan;
                const float y = (1 - (static_cast<float>(py) + 0.5f) / (kSize / 2.0f)) * kHalfTan;
                const Expectation e = expect(x, y);
                if (e.margin < 1.5f) continue;
                const Rgba want = e.seen == Seen::Lit        ? Rgba{255, 255, 255, 255}
                                  : e.seen == Seen::Shadowed ? Rgba{128, 128, 128, 255}
                                                             : Rgba{255, 0, 0, 255};
                ++checked;
                ASSERT_TRUE(kx::testing::pixelNear(image, px, py, want, 3)) << "pixel " << px << ", " << py;
            }
        EXPECT_GT(checked, kSize * kSize * 3 / 4);
    }
};

// Light between the eye and the cube: the cube's near face (z = -9, half size 1) shadows the
// receiver at z = -20 out to 1 * (20 - 5) / (9 - 5) = 3.75.
Expectation eyeOutsideTheVolume(float x, float y) {
    const float onCube = marginInside(x, y, 1, 9);
    if (onCube > -1.5f) return {Seen::Caster, std::fabs(onCube)};
    const float inShadow = marginInside(x, y, 3.75f, 20);
    return {inShadow > 0 ? Seen::Shadowed : Seen::Lit, std::min(std::fabs(inShadow), std::fabs(onCube))};
}

TEST_F(ShadowVolumeTest, DepthPassAndDepthFailDarkenTheShadowOnTheReceiver) {
    // The light at (0, 0, -5) in eye coordinates: (0, 0, 5) from the cube.
    const TVec3f light = {0, 0, -5};
    for (const bool depthFail : {false, true}) {
        SCOPED_TRACE(depthFail ? "depth fail" : "depth pass");
        const Image image = render(-20, [&](TMesh& mesh) {
            if (depthFail)
                mesh.CastShadow(light, 1);
            else
                mesh.CastFastShadow(light, 1);
        });
        kx::testing::saveIfFailed(image, depthFail ? "depth_fail" : "depth_pass");
        check(image, eyeOutsideTheVolume);
    }
}

// Light behind the cube: the volume reaches past the eye, so the eye is inside it. The receiver at
// z = -5 hides the cube; the shadow on it reaches 1 * (30 - 5) / (30 - 11) = 25 / 19.
Expectation eyeInsideTheVolume(float x, float y) {
    const float inShadow = marginInside(x, y, 25.0f / 19, 5);
    return {inShadow > 0 ? Seen::Shadowed : Seen::Lit, std::fabs(inShadow)};
}

TEST_F(ShadowVolumeTest, DepthFailStaysRightWithTheEyeInsideTheVolume) {
    const TVec3f light = {0, 0, -30};
    const Image image = render(-5, [&](TMesh& mesh) { mesh.CastShadow(light, 1); });
    kx::testing::saveIfFailed(image, "eye_inside");
    check(image, eyeInsideTheVolume);
}

}  // namespace
}  // namespace kx::mesh
