// Evaluator spheres in a window: every triangle is drawn, from display lists or directly, and
// groups outside the view volume are left out.
#include <gtest/gtest.h>

#include "math/vector.h"
#include "mesh/evaluator_sphere.h"
#include "scene/gl_scene_fixture.h"
#include "scene/renderer_state.h"
#include "support/image.h"

namespace kx::mesh {
namespace {

class SphereGLTest : public scene::testing::GLSceneTest {
  protected:
    // A sphere of radius 10 at the origin, seen from 40 units away along `from`, with back faces
    // culled so that a missing triangle shows the background. The renderer's view volume is the
    // camera's turned by `yaw` degrees to the right.
    kx::testing::Image draw(TEvaluatorSphere& sphere, const TVec3f& from, float yaw = 0) {
        sphere.Radius = 10;
        sphere.BuildEvaluatorSphere();
        sphere.Compile();
        scene::UpdateGlobalMatrix(sphere);
        const TVec3f eye = math::VectorScale(math::VectorNormalizeVec(from), 40);
        gl::glMatrixMode(GL_MODELVIEW);
        gl::glLoadIdentity();
        gl::gluLookAt(eye.x, eye.y, eye.z, 0, 0, 0, 0, 1, 0);
        TMat4f& view = scene::rendererState().viewMatrix;
        gl::glGetFloatv(GL_MODELVIEW_MATRIX, view.m);
        gl::glLoadIdentity();
        gl::glRotatef(yaw, 0, 1, 0);
        gl::glMultMatrixf(view.m);
        scene::FrustumCalculate();
        clear();
        gl::glEnable(GL_CULL_FACE);
        gl::glColor3f(1, 1, 1);
        sphere.Display();
        gl::glDisable(GL_CULL_FACE);
        return window->readBack();
    }
};

TEST_F(SphereGLTest, TrianglesLeftOverByTheGroupsAreDrawnToo) {
    for (bool useLists : {false, true}) {
        SCOPED_TRACE(useLists);
        // 20 triangles in 3 groups of 6: the last two, faces 18 and 19, are the leftovers, and the
        // centre of face 19 lies towards (-1, -1, -1).
        TEvaluatorSphere sphere(3, useLists);
        sphere.BuildGeoSphere(0, false);
        EXPECT_EQ(sphere.GroupListBase() != 0, useLists);
        const kx::testing::Image image = draw(sphere, {-1, -1, -1});
        EXPECT_TRUE(pixelNear(image, kSize / 2, kSize / 2, {255, 255, 255}));
        EXPECT_TRUE(pixelNear(image, kSize / 2 + 10, kSize / 2 - 8, {255, 255, 255}));
        EXPECT_TRUE(pixelNear(image, 5, 5, {0, 0, 0}));
        kx::testing::saveIfFailed(image, useLists ? "lists" : "direct");
    }
}

TEST_F(SphereGLTest, GroupsOutsideTheViewVolumeAreNotDrawn) {
    for (bool useLists : {false, true}) {
        SCOPED_TRACE(useLists);
        TEvaluatorSphere sphere(320, useLists);  // one group per triangle
        sphere.BuildGeoSphere(2, false);
        // The view volume turned 30 degrees right keeps only what lies right of about 7 degrees.
        const kx::testing::Image image = draw(sphere, {0, 0, 1}, 30);
        EXPECT_TRUE(pixelNear(image, 94, kSize / 2, {255, 255, 255}));
        EXPECT_TRUE(pixelNear(image, 37, kSize / 2, {0, 0, 0}));
        const kx::testing::Image whole = draw(sphere, {0, 0, 1});
        EXPECT_TRUE(pixelNear(whole, 37, kSize / 2, {255, 255, 255}));
        kx::testing::saveIfFailed(image, useLists ? "culled lists" : "culled direct");
    }
}

}  // namespace
}  // namespace kx::mesh
