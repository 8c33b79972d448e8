// Animated meshes drawn under Xvfb: a skinned arm bending at its elbow and a frame-animated
// square sliding between its frames, before and after the step.
#include <gtest/gtest.h>

#include "mesh/animated_mesh_fixtures.h"
#include "mesh/tri_mesh_fixtures.h"
#include "scene/gl_scene_fixture.h"
#include "support/image.h"

namespace kx::mesh {
namespace {

using kx::testing::Image;
using kx::testing::pixelNear;
using kx::testing::Rgba;

constexpr Rgba kRed{255, 0, 0}, kGreen{0, 255, 0}, kBlack{0, 0, 0};

class AnimatedMeshGLTest : public scene::testing::GLSceneTest {
  protected:
    // The mesh moved by (dx, dy) at z = -5, where a unit spans about 31 pixels.
    Image draw(TTriMesh& mesh, float dx, float dy, const std::string& name) {
        clear();
        gl::glLoadIdentity();
        gl::glTranslatef(dx, dy, -5);
        mesh.DrawObj();
        Image image = window->readBack();
        kx::testing::saveIfFailed(image, name);
        return image;
    }
};

// The screen pixel of a point at z = -5.
int px(float x) {
    return 64 + static_cast<int>(x * 30.9f);
}
int py(float y) {
    return 64 - static_cast<int>(y * 30.9f);
}

TEST_F(AnimatedMeshGLTest, TheSkinnedArmBendsItsForearmUp) {
    auto m = testing::arm(8);
    // The upper arm red, the forearm green.
    for (const std::int32_t joint : m->SkinVerts.Joints) {
        const bool forearm = joint == 1;
        m->arrays.Colors.insert(m->arrays.Colors.end(), {forearm ? 0.0f : 1.0f, forearm ? 1.0f : 0.0f, 0});
    }
    m->Animate(0, 0);
    Image straight = draw(*m, -1, -0.5f, "straight");
    EXPECT_TRUE(pixelNear(straight, px(-0.5f), py(-0.5f), kRed));   // (0.5, 0) of the arm
    EXPECT_TRUE(pixelNear(straight, px(0.5f), py(-0.5f), kGreen));  // (1.5, 0)
    EXPECT_TRUE(pixelNear(straight, px(0), py(0), kBlack));          // (1, 0.5)

    m->Animate(0, 10);
    Image bent = draw(*m, -1, -0.5f, "bent");
    EXPECT_TRUE(pixelNear(bent, px(-0.5f), py(-0.5f), kRed));
    EXPECT_TRUE(pixelNear(bent, px(0.5f), py(-0.5f), kBlack));
    EXPECT_TRUE(pixelNear(bent, px(0), py(0), kGreen));
    EXPECT_TRUE(pixelNear(bent, px(0), py(0.4f), kGreen));  // (1, 0.9)
}

TEST_F(AnimatedMeshGLTest, TheFrameAnimatedSquareSlidesBetweenItsFrames) {
    TAniMesh m;
    testing::buildSquare(m, 0.5f);
    testing::paint(m, 1, 0, 0);
    for (const float dx : {-1.5f, 1.5f}) {
        TVertexFrame frame;
        for (const TVec3f& v : m.GetMesh()->vertices())
            frame.Verts.push_back({v.x + dx, v.y, v.z});
        m.Frames.push_back(frame);
    }
    m.SetMinMax();
    m.CreateAnimations(1);
    m.CreateFrameAnimationData(0, 2, false);
    m.SetAnimationFrame(0, 0, 0, 0);
    m.SetAnimationFrame(0, 1, 1, 10);
    m.SetupAnimations();
    for (const auto& [time, x] : {std::pair{0, -1.5f}, std::pair{5, 0.0f}, std::pair{10, 1.5f}}) {
        m.ResetAnimation(0);
        m.Animate(0, time);
        const Image image = draw(m, 0, 0, "slide_" + std::to_string(time));
        EXPECT_TRUE(pixelNear(image, px(x), py(0), kRed)) << time;
        for (const float other : {-1.5f, 0.0f, 1.5f}) {
            if (other == x) continue;
            EXPECT_TRUE(pixelNear(image, px(other), py(0), kBlack)) << time << " " << other;
        }
        // The bounds cover both frames of the step.
        EXPECT_LE(m.Min.x, x - 0.5f) << time;
        EXPECT_GE(m.Max.x, x + 0.5f) << time;
    }
}

}  // namespace
}  // namespace kx::mesh
