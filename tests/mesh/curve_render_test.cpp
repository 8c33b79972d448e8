// Curves and animators in a window: the drawn line follows the evaluated curve whatever lighting
// and texturing were on, and an animator leaves the GLU look-at matrix of its frame current.
#include <gtest/gtest.h>

#include <cmath>

#include "mesh/ev1d_animator.h"
#include "mesh/evaluator_1d.h"
#include "render/render_settings.h"
#include "scene/applied_state.h"
#include "scene/gl_scene_fixture.h"
#include "support/image.h"

namespace kx::mesh {
namespace {

class CurveGLTest : public scene::testing::GLSceneTest {
  protected:
    // The pixel (from the top left) showing an eye-space point, for the fixture's projection.
    static std::pair<int, int> pixelOf(const TVec3f& p) {
        const float scale = -p.z * std::tan(22.5f * 3.14159265f / 180);
        const auto toPixel = [](float ndc) { return static_cast<int>((ndc + 1) / 2 * kSize); };
        return {toPixel(p.x / scale), kSize - 1 - toPixel(p.y / scale)};
    }
};

TEST_F(CurveGLTest, DrawnLineFollowsTheCurveUnlitAndUntextured) {
    TEvaluator1D curve;
    for (const TVec3f& p : {TVec3f{-3, -2, -10}, TVec3f{0, 3, -10}, TVec3f{3, -2, -10}, TVec3f{3.5f, 3, -10}})
        curve.AddPoint(p.x, p.y, p.z);
    curve.RecomputeSegments();
    curve.LineWidth = 3;
    curve.Color = {1, 1, 0, 1};
    clear();
    // States an earlier object may have left: both would darken or hide the line if kept.
    gl::glEnable(GL_LIGHTING);
    gl::glEnable(GL_TEXTURE_2D);
    gl::glLoadIdentity();
    curve.DrawObj();
    const kx::testing::Image image = window->readBack();
    for (int i = 1; i < 20; ++i) {  // the ends may fall just off the last pixel drawn
        TVec3f p;
        curve.Evaluate(static_cast<float>(i) / 20, p);
        const auto [x, y] = pixelOf(p);
        SCOPED_TRACE(i);
        EXPECT_TRUE(pixelNear(image, x, y, {255, 255, 0}, 8));
    }
    EXPECT_TRUE(pixelNear(image, 5, 5, {0, 0, 0}));
    EXPECT_TRUE(pixelNear(image, kSize / 2, kSize - 10, {0, 0, 0}));
    EXPECT_FALSE(gl::glIsEnabled(GL_LIGHTING));
    kx::testing::saveIfFailed(image, "curve");
}

TEST_F(CurveGLTest, RenderSettingsInEffectApplyAgainAfterACurve) {
    // The curve changes colour, lighting and line width behind the settings' back.
    render::TRenderSettings red;
    red.SetColor(1, 1, 0, 0, 1);
    TEvaluator1D curve;
    for (const TVec3f& p : {TVec3f{0, 0, -5}, TVec3f{1, 0, -5}, TVec3f{2, 1, -5}})
        curve.AddPoint(p.x, p.y, p.z);
    scene::invalidateShaderUpdate();
    red.Display();
    curve.DrawObj();
    red.Display();
    clear();
    gl::glLoadIdentity();
    gl::glBegin(GL_QUADS);
    for (const auto& [x, y] : {std::pair{-1.0f, -1.0f}, {1.0f, -1.0f}, {1.0f, 1.0f}, {-1.0f, 1.0f}})
        gl::glVertex3f(x, y, -5);
    gl::glEnd();
    EXPECT_TRUE(pixelNear(window->readBack(), kSize / 2, kSize / 2, {255, 0, 0}));
}

TEST_F(CurveGLTest, AnimatorLeavesTheLookAtMatrixOfItsFrame) {
    TEvaluator1D curve;
    for (const TVec3f& p : {TVec3f{1, 2, 3}, TVec3f{4, -1, 0}, TVec3f{0, 5, -6}})
        curve.AddPoint(p.x, p.y, p.z);
    curve.RecomputeSegments();
    TEv1DAnimator animator(&curve, 1000);
    animator.Up = {0.2f, 1, 0.1f};
    TMat4f frame;
    animator.Run(300, frame);

    TVec3f p, q;
    curve.EvaluateDirection(animator.Phase, p, q);
    gl::glMatrixMode(GL_MODELVIEW);
    TMat4f current, glu;
    gl::glGetFloatv(GL_MODELVIEW_MATRIX, current.m);
    gl::glLoadIdentity();
    gl::gluLookAt(p.x, p.y, p.z, q.x, q.y, q.z, 0.2, 1, 0.1);
    gl::glGetFloatv(GL_MODELVIEW_MATRIX, glu.m);
    for (int k = 0; k < 16; ++k)
        EXPECT_NEAR(current[k], glu[k], 1e-5f) << k;
}

}  // namespace
}  // namespace kx::mesh
